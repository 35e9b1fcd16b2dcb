/*
 * Copies a file on condition that its bytes have the expected digest. copyFileWithDigest hands a
 * DigestCheck to copyFileReplacing; the check gathers the bytes in read and gives its verdict,
 * with a reason on refusal, in accepts.
 */
#include "DigestCheckedCopy.h"

#include "FileCopy.h"

namespace {

// Accepts the bytes copied when they hash to the expected digest.
class DigestCheck final : public TCopyCheck {
public:
    DigestCheck(const QString& source, const TFileDigest& expected)
        : fSource(source)
        , fExpected(expected)
        , fHash(expected.algorithm)
    {}

    // Pieces add to one running hash, so their sizes do not affect the digest.
    void read(const char* data, qint64 size) override { fHash.addData({data, size}); }

    bool accepts(QString& reason) override
    {
        const QByteArray actual = fHash.result().toHex();
        // toHex gives lower case, so an expected digest in capitals matches too.
        const QByteArray expected = fExpected.hex.toLower();
        if (actual == expected) {
            return true;
        }
        reason = QStringLiteral("%1: su %2 es %3, no %4")
                     .arg(fSource, fExpected.algorithmName(), QString::fromLatin1(actual),
                          QString::fromLatin1(expected));
        return false;
    }

private:
    QString fSource;
    TFileDigest fExpected;
    QCryptographicHash fHash;
};

} // namespace

QString TFileDigest::algorithmName() const
{
    return algorithm == QCryptographicHash::Sha1 ? QStringLiteral("SHA-1")
                                                 : QStringLiteral("SHA-256");
}

bool copyFileWithDigest(const QString& source, const QString& target, const TFileDigest& expected,
                        QString* error)
{
    // A new check for each copy, since the hash must start empty.
    DigestCheck check(source, expected);
    return copyFileReplacing(source, target, error, TDurability::OnDisk, &check);
}
