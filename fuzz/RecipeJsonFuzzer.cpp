// The recipe conversion on any JSON document: a recipe or the conversion's own error; then the
// check of every artefact's digests and size that the downloads make.
#include "distribution/ArtefactRecipeCheck.h"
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
        for (const TSQLArtefato& artefato : result.artefatos) {
            artefactRecipeProblem(artefato, true);
            artefactRecipeProblem(artefato, false);
        }
    } catch (const ERecipeConversionError&) {
    }
    return 0;
}
