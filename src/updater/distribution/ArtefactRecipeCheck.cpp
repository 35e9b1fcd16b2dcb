/*
 * Tests only the form of the recipe's values, in a fixed order, and the first failing test
 * supplies the reason.
 */
#include "ArtefactRecipeCheck.h"

#include <algorithm>

namespace {

bool isHexadecimal(const QString& text, qsizetype digits)
{
    // The length is compared first, so an empty text fails. Explicit ranges admit ASCII only,
    // whereas QChar::isDigit would also take digits of other scripts.
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

} // namespace

QString artefactRecipeProblem(const TSQLArtefato& artefato, bool sha256Required)
{
    constexpr qsizetype sha1Digits = 40;
    constexpr qsizetype sha256Digits = 64;
    // Required even when a SHA-256 is present.
    if (!isHexadecimal(artefato.sha1, sha1Digits)) {
        return QStringLiteral("la receta no trae un SHA-1 válido");
    }
    if (artefato.sha256.isEmpty() && sha256Required) {
        return QStringLiteral("la receta no trae el SHA-256 que exige la clave de recetas");
    }
    if (!artefato.sha256.isEmpty() && !isHexadecimal(artefato.sha256, sha256Digits)) {
        return QStringLiteral("la receta no trae un SHA-256 válido");
    }
    // A size of 0 passes.
    if (artefato.filesize < 0) {
        return QStringLiteral("la receta no trae un tamaño válido");
    }
    return QString();
}
