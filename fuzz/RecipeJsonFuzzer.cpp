// The recipe conversion on any JSON document: a recipe or the conversion's own error.
#include "distribution/RecipeJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isObject()) {
        return 0;
    }
    try {
        TReceitaRestResult result;
        readRecipeJson(document.object(), result);
    } catch (const ERecipeConversionError&) {
    }
    return 0;
}
