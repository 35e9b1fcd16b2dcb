/*
 * Turns the messages between the agent and its clients into JSON lines and back. The sender builds
 * an object with request, splash, alive or result and passes it to line; the receiver takes one
 * line from the socket, calls parse, and then readRequest or readAnswer. Fields that are missing
 * or of the wrong type become default values rather than errors, so what must be present is
 * checked after reading.
 */
#include "AgentProtocol.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace agentProtocol {
namespace {

// The outcomes a result may carry, by their names, which stay fixed whatever their order in
// the code.
std::optional<TTPExecucao> outcomeNamed(const QString& name)
{
    // The search relies on the outcomes being numbered from 0 without gaps and on tpeFalhaAgente
    // being the last: one added after it would never be found by its name.
    for (int value = 0; value <= static_cast<int>(TTPExecucao::tpeFalhaAgente); ++value) {
        const auto outcome = static_cast<TTPExecucao>(value);
        if (outcomeName(outcome) == name) {
            return outcome;
        }
    }
    return std::nullopt;
}

// Letters, digits, '.', '-' and '_', as product names and versions are; never "." or "..".
bool isPlainName(const QString& name)
{
    // An empty name fails here, and so does one of 65 characters. The pattern alone would let ".."
    // through, hence the two comparisons after it.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return plain.match(name).hasMatch() && name != QStringLiteral(".") &&
           name != QStringLiteral("..");
}

} // namespace

QByteArray line(const QJsonObject& message)
{
    // Compact output has no line breaks, and one inside a text is escaped, so the line feed added
    // here is the only one and marks the end of the message.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> parse(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

QJsonObject request(const VersionRequest& request)
{
    return {{QStringLiteral("request"), QStringLiteral("version")},
            {QStringLiteral("product"), request.product},
            {QStringLiteral("version"), request.version},
            {QStringLiteral("schema"), request.schema}};
}

std::optional<VersionRequest> readRequest(const QJsonObject& message)
{
    if (message.value(QStringLiteral("request")).toString() != QStringLiteral("version")) {
        return std::nullopt;
    }
    // toString() gives an empty text for a missing field and for a number: a version sent as 12
    // instead of "12" is refused below. The schema is not checked and may be empty.
    VersionRequest request{message.value(QStringLiteral("product")).toString(),
                           message.value(QStringLiteral("version")).toString(),
                           message.value(QStringLiteral("schema")).toString()};
    // Both become part of the update service's address and of the version folder's name: any
    // user may ask, so only plain names are taken.
    if (!isPlainName(request.product) || !isPlainName(request.version)) {
        return std::nullopt;
    }
    return request;
}

QJsonObject splash(const SplashLine& splash)
{
    return {{QStringLiteral("splash"), splash.text},
            {QStringLiteral("newLine"), splash.newLine},
            {QStringLiteral("position"), splash.position},
            {QStringLiteral("maximum"), splash.maximum}};
}

QJsonObject alive()
{
    return {{QStringLiteral("alive"), true}};
}

QJsonObject result(const Result& result)
{
    return {{QStringLiteral("result"), outcomeName(result.outcome)},
            {QStringLiteral("message"), result.message},
            {QStringLiteral("versionFolder"), result.versionFolder}};
}

Answer readAnswer(const QJsonObject& message)
{
    // The kind stays Unknown when no key fits or the result names no known outcome; the client
    // then goes on waiting instead of taking the line for an end.
    Answer answer;
    if (message.contains(QStringLiteral("splash"))) {
        answer.kind = Answer::Kind::Splash;
        answer.splash = {message.value(QStringLiteral("splash")).toString(),
                         message.value(QStringLiteral("newLine")).toBool(true),
                         message.value(QStringLiteral("position")).toInt(),
                         message.value(QStringLiteral("maximum")).toInt()};
    } else if (message.contains(QStringLiteral("alive"))) {
        answer.kind = Answer::Kind::Alive;
    } else if (const std::optional<TTPExecucao> outcome =
                   outcomeNamed(message.value(QStringLiteral("result")).toString())) {
        answer.kind = Answer::Kind::Result;
        answer.result = {*outcome, message.value(QStringLiteral("message")).toString(),
                         message.value(QStringLiteral("versionFolder")).toString()};
    }
    return answer;
}

} // namespace agentProtocol
