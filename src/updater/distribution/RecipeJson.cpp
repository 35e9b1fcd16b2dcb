#include "RecipeJson.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <cmath>
#include <optional>

namespace {

// The first member of that name that holds a value.
std::optional<QJsonValue> find(const QJsonObject& object, const QString& name)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && !it.value().isNull() &&
            !it.value().isUndefined()) {
            return it.value();
        }
    }
    return std::nullopt;
}

QJsonValue member(const QJsonObject& object, const QString& name)
{
    if (const std::optional<QJsonValue> value = find(object, name)) {
        return *value;
    }
    throw ERecipeConversionError("Recipe member \"" + name.toStdString() + "\" is missing or null");
}

QString text(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = member(object, name);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    throw ERecipeConversionError("Recipe member \"" + name.toStdString() + "\" is not text");
}

qint64 integer(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = member(object, name);
    bool ok = false;
    qint64 number = 0;
    if (value.isDouble()) {
        // JSON numbers arrive as doubles, which hold every whole number up to 2^53 exactly;
        // anything else is refused before the conversion, which would be undefined.
        constexpr double exactLimit = 9007199254740992.0;
        const double exact = value.toDouble();
        ok = std::abs(exact) <= exactLimit && std::trunc(exact) == exact;
        number = ok ? static_cast<qint64>(exact) : 0;
    } else if (value.isString()) {
        number = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok) {
        throw ERecipeConversionError("Recipe member \"" + name.toStdString() +
                                     "\" is not a whole number");
    }
    return number;
}

} // namespace

void readRecipeJson(const QJsonObject& document, TReceitaRestResult& result)
{
    result.receita.produtoID = text(document, QStringLiteral("produtoID"));
    result.receita.produtoNome = text(document, QStringLiteral("produtoNome"));
    result.receita.versaoProduto = text(document, QStringLiteral("versaoProduto"));
    result.receita.schemaName = text(document, QStringLiteral("schemaName"));
    result.receita.versaoBanco = text(document, QStringLiteral("versaoBanco"));
    const QJsonValue artefatos = member(document, QStringLiteral("artefatos"));
    if (!artefatos.isArray()) {
        throw ERecipeConversionError("Recipe member \"artefatos\" is not a list");
    }
    for (const QJsonValue& element : artefatos.toArray()) {
        const QJsonObject item = element.toObject();
        TSQLArtefato artefato;
        artefato.nome = text(item, QStringLiteral("nome"));
        artefato.extensao = text(item, QStringLiteral("extensao"));
        artefato.versao = text(item, QStringLiteral("versao"));
        artefato.fileUri = text(item, QStringLiteral("fileUri"));
        artefato.sha1 = text(item, QStringLiteral("sha1"));
        artefato.filesize = integer(item, QStringLiteral("filesize"));
        if (find(item, QStringLiteral("sha256"))) {
            artefato.sha256 = text(item, QStringLiteral("sha256")).toLower();
        }
        result.artefatos.append(artefato);
    }
}
