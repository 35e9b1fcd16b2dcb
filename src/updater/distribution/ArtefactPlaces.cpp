#include "ArtefactPlaces.h"

#include "FileManager.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace {

// Refuses every name that another name of the list equals once letter case is ignored, unless
// both are spelt the same.
void refuseCaseOnlyDuplicates(const QStringList& names, std::vector<bool>& placeable)
{
    // The first spelling of each name once case is folded; a recipe of thousands of artefacts
    // rarely has a clash, so the names are folded a second time only when there is one.
    QHash<QString, QString> spellings;
    spellings.reserve(names.size());
    QSet<QString> clashing;
    for (const QString& name : names) {
        const QString folded = name.toCaseFolded();
        const auto known = spellings.constFind(folded);
        if (known == spellings.constEnd()) {
            spellings.insert(folded, name);
        } else if (*known != name) {
            clashing.insert(folded);
        }
    }
    if (clashing.isEmpty()) {
        return;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (clashing.contains(names[i].toCaseFolded())) {
            placeable[static_cast<std::size_t>(i)] = false;
        }
    }
}

} // namespace

std::vector<bool> placeableArtefacts(const QList<TSQLArtefato>& artefatos)
{
    std::vector<bool> placeable(static_cast<std::size_t>(artefatos.size()), true);
    QStringList repositoryPaths;
    QStringList versionNames;
    for (qsizetype i = 0; i < artefatos.size(); ++i) {
        const TSQLArtefato& artefato = artefatos[i];
        const QString versionName = TFileManager::versionFileName(artefato.nome, artefato.extensao);
        if (!TFileManager::isSafeRelativePath(artefato.fileUri) ||
            !TFileManager::isSafeRelativePath(versionName)) {
            placeable[static_cast<std::size_t>(i)] = false;
        }
        // Both separators name the same folder in the repository.
        repositoryPaths.append(QString(artefato.fileUri).replace(u'\\', u'/'));
        versionNames.append(versionName);
    }
    refuseCaseOnlyDuplicates(repositoryPaths, placeable);
    refuseCaseOnlyDuplicates(versionNames, placeable);
    return placeable;
}
