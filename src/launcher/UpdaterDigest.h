#pragma once

#include "shared/DigestCheckedCopy.h"

#include <QString>

// The digest the repository's updater must have to be copied into boot/shared is found by a
// module of its own, beside the launcher, loaded only when the repository's updater differs
// from the copy in boot/shared: the local store and the signature check need the SQL and
// crypto libraries, which most starts (the copy already in place) never load.
//
// With a recipe key ("RecipePublicKey"): the digest of the updater's fileUri (SHA-256, else
// SHA-1) in the most recently stored recipe that lists it and whose stored signature holds
// for its stored body, read from that body. Without one: the SHA-1 of the updater's companion
// (NAME.EXT.sha1, else NAME.sha1).

// The module's one entry: true with `digest` set, else false with the reason in `why`.
using TTrustedUpdaterDigest = bool (*)(const QString& sharedPath, const QString& repositoryFile,
                                       const QString& fileUri, TFileDigest& digest, QString& why);
inline constexpr char trustedUpdaterDigestSymbol[] = "voltariTrustedUpdaterDigest";

// The module's file name without its platform's suffix, as QLibrary takes it.
inline const QString updaterDigestModule = QStringLiteral("voltari-launcher-digest");
