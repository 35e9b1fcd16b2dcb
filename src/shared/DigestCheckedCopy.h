#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// The digest a file's bytes must have: lower-case hexadecimal of SHA-256 or SHA-1.
struct TFileDigest {
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
    QByteArray hex;

    // "SHA-256" or "SHA-1", for messages.
    QString algorithmName() const;
};

// Copies `source` over `target` only when the bytes copied hash to `expected`. The digest is
// computed over the very bytes written into the copy, so a file replaced while it is checked
// cannot take the target's place. The copy is made under a new name of its own beside the
// target and takes the target's place only once complete, checked and on the disk; a copied
// program is made runnable. On failure, a differing digest included, the target is as it was,
// the answer is false and `error` (when given) holds the reason.
bool copyFileWithDigest(const QString& source, const QString& target, const TFileDigest& expected,
                        QString* error = nullptr);
