#pragma once

#include "RecipeRecords.h"

#include <QString>

// Why the recipe's entry of an artefact cannot vouch for the bytes that would be fetched for it
// (for the user, in a failed artefact's line); empty when it can. The SHA-1 must be 40
// hexadecimal digits, a SHA-256 64 of them (either in any letter case), and the size not
// negative; where recipes are signed (`sha256Required`) every artefact must carry its SHA-256.
QString artefactRecipeProblem(const TSQLArtefato& artefato, bool sha256Required);
