#pragma once

#include <QNetworkRequest>
#include <QUrl>

// A request of the updater's: TLS peers are verified against the system's certificates plus
// the configured CA file, and the agent names the running program.
QNetworkRequest serviceRequest(const QUrl& url);

// The agent name of the update's requests: the running program's file name.
QString userAgent();
