#pragma once

#include "RetornoExecucao.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the update agent and the programs that ask it say over the agent's local socket: one
// JSON object per line. A program sends one request; the agent answers with the lines its
// splash shows, a sign of life every few seconds while it works, and one result, after which
// it closes the connection.
namespace agentProtocol {

// A longer line is no line of the conversation: the connection is dropped.
inline constexpr qint64 longestLine = 64 * 1024;

struct VersionRequest {
    QString product;
    QString version;
    // Only for the texts of the result.
    QString schema;

    // The requests that one run of the agent answers together.
    QString key() const { return product + u'\n' + version; }
};

struct SplashLine {
    QString text;
    bool newLine = true;
    int position = 0;
    int maximum = 0;
};

struct Result {
    TTPExecucao outcome = TTPExecucao::tpeOk;
    QString message;
    // The version folder's name under boot, on success.
    QString versionFolder;
};

QByteArray line(const QJsonObject& message);
// One line without its end; nothing when it is no JSON object.
std::optional<QJsonObject> parse(const QByteArray& line);

QJsonObject request(const VersionRequest& request);
std::optional<VersionRequest> readRequest(const QJsonObject& message);

QJsonObject splash(const SplashLine& splash);
QJsonObject alive();
QJsonObject result(const Result& result);

// What an answer line of the agent says.
struct Answer {
    enum class Kind { Splash, Alive, Result, Unknown } kind = Kind::Unknown;
    SplashLine splash;
    Result result;
};
Answer readAnswer(const QJsonObject& message);

} // namespace agentProtocol
