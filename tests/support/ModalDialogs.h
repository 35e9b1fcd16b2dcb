#pragma once

#include <QWidget>
#include <functional>

// Acts on the next modal dialog once it is shown and `ready` says so: `act` receives it while
// its own event loop runs (never from inside a wait of the dialog's own work). Fails the
// running test when that does not happen within thirty seconds.
void whenModalShown(const std::function<void(QWidget* dialog)>& act,
                    const std::function<bool(QWidget* dialog)>& ready = {});
