#pragma once

#include "RecipeRecords.h"

#include <QList>
#include <vector>

// Which artefacts of a recipe may be placed, in recipe order: their repository path and their name
// in the version folder pass TFileManager::isSafeRelativePath, and neither differs from another
// artefact's only in letter case. A Windows disk takes such names for one file, so the two
// artefacts would overwrite each other there while both stay on other systems.
std::vector<bool> placeableArtefacts(const QList<TSQLArtefato>& artefatos);
