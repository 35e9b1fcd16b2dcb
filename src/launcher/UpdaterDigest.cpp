/*
 * Finds the digest expected of the updater, from one of two sources. When the settings require a
 * signature, the stored recipes are read newest first and the first one that verifies and lists
 * the file decides; otherwise a .sha1 file beside the repository's copy does. The two paths are
 * never combined: a failure in one doesn't lead to the other. Both report through the same pair, a
 * digest on success or a reason on failure, and neither reads the updater's own bytes.
 */
#include "UpdaterDigest.h"

#include "distribution/RecipeSignature.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// The length is part of the test, so an empty text, or a digest with a blank or a file name after
// it, is refused.
bool isHex(const QString& text, qsizetype length)
{
    return text.size() == length && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

// The digest a recipe gives an artefact: its SHA-256 when it has one, else its SHA-1; nothing
// when that is not a digest at all.
std::optional<TFileDigest> digestOf(const TSQLArtefato& artefato)
{
    // A SHA-256 that is present but malformed yields nothing; it doesn't fall back to the SHA-1,
    // even if that one is well formed.
    if (!artefato.sha256.isEmpty()) {
        return isHex(artefato.sha256, 64)
                   ? std::optional(TFileDigest{QCryptographicHash::Sha256,
                                               artefato.sha256.toLower().toLatin1()})
                   : std::nullopt;
    }
    return isHex(artefato.sha1, 40) ? std::optional(TFileDigest{QCryptographicHash::Sha1,
                                                                artefato.sha1.toLower().toLatin1()})
                                    : std::nullopt;
}

// A read-only connection to the store, known to Qt by its own name while it lives.
class StoreReader final {
public:
    explicit StoreReader(const QString& fileName)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName);
        database.setDatabaseName(fileName);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        // A missing or unopenable store isn't an error here: it leaves the recipe list empty, and
        // signedDigest then answers that no stored recipe lists the file.
        fOpen = QFile::exists(fileName) && database.open();
    }
    // Qt wants no handle or query left on a connection when it is removed. The ones used here are
    // locals of the constructor and of recipesNewestFirst, so they are gone by now.
    ~StoreReader() { QSqlDatabase::removeDatabase(fName); }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    // The stored recipes with their bodies and signatures, the one whose artefacts were stored
    // last first: a recipe stored again keeps its row, but its artefacts get new ones.
    QList<TReceitaRestResult> recipesNewestFirst() const
    {
        QList<TReceitaRestResult> recipes;
        if (!fOpen) {
            return recipes;
        }
        // The false stops Qt from opening the connection again if it is closed.
        QSqlQuery query(QSqlDatabase::database(fName, false));
        // Recipe 1 with artefacts up to 42 comes before recipe 2 with artefacts up to 25. A recipe
        // without artefacts has a NULL maximum, which SQLite sorts last in descending order.
        if (!query.exec(QStringLiteral(
                "SELECT ID, produtoID, versaoProduto, corpo, assinatura FROM Receita ORDER BY "
                "(SELECT MAX(ID) FROM ArtefatosDaReceita WHERE Source = Receita.ID) DESC, "
                "ID DESC"))) {
            return recipes;
        }
        while (query.next()) {
            TReceitaRestResult stored;
            stored.receita.ID = query.value(0).toLongLong();
            stored.receita.produtoID = query.value(1).toString();
            stored.receita.versaoProduto = query.value(2).toString();
            stored.receita.corpo = query.value(3).toByteArray();
            stored.receita.assinatura = query.value(4).toString();
            recipes.append(stored);
        }
        return recipes;
    }

private:
    QString fName = QStringLiteral("voltari-launcher-digest");
    bool fOpen = false;
};

// Sets the digest only when it returns true and the reason only when it returns false. The key is
// checked before the store is opened, so a bad key is reported as such and not as a missing
// recipe.
bool signedDigest(const TRecipeSignature& signature, const QString& storeFile,
                  const QString& fileUri, TFileDigest& digest, QString& why)
{
    if (const QString problem = signature.keyProblem(); !problem.isEmpty()) {
        why = problem;
        return false;
    }
    const StoreReader store(storeFile);
    for (const TReceitaRestResult& stored : store.recipesNewestFirst()) {
        TReceitaRestResult verified;
        try {
            // The product and version come from the row itself, so this step doesn't restrict
            // which product's recipes are considered. The digest is later taken from the result of
            // this call, not from the row's columns.
            verified = signature.readStored(stored, stored.receita.produtoID,
                                            stored.receita.versaoProduto);
        } catch (const std::exception&) {
            // A recipe that can't be verified is passed over, and an older one may still supply
            // the digest.
            continue;
        }
        const auto listed =
            std::find_if(verified.artefatos.cbegin(), verified.artefatos.cend(),
                         [&](const TSQLArtefato& artefato) {
                             return artefato.fileUri.compare(fileUri, Qt::CaseInsensitive) == 0;
                         });
        if (!verified.MensagemErroServidor.isEmpty() || listed == verified.artefatos.cend()) {
            continue;
        }
        if (const std::optional<TFileDigest> found = digestOf(*listed)) {
            digest = *found;
            return true;
        }
        // The search ends here: once the newest verified recipe lists the file with an unusable
        // digest, an older recipe's digest is not used in its place.
        why = QStringLiteral("la receta firmada %1 %2 no da un resumen válido de %3")
                  .arg(verified.receita.produtoID, verified.receita.versaoProduto, fileUri);
        return false;
    }
    why = QStringLiteral("ninguna receta guardada con firma válida lista ") + fileUri;
    return false;
}

// The text of a companion in whatever encoding its bytes announce, else the local one.
QString companionText(const QByteArray& content)
{
    // Detection relies on a byte order mark, which the decoder also removes; left in, it would
    // make 41 characters of a 40-digit digest.
    if (const auto encoding = QStringConverter::encodingForData(content)) {
        return QStringDecoder(*encoding).decode(content);
    }
    return QString::fromLocal8Bit(content);
}

bool companionDigest(const QString& repositoryFile, TFileDigest& digest, QString& why)
{
    const qsizetype dot = repositoryFile.lastIndexOf(u'.');
    const qsizetype nameStart =
        std::max(repositoryFile.lastIndexOf(u'/'), repositoryFile.lastIndexOf(u'\\')) + 1;
    // A dot counts as an extension only after the last separator of either kind. "APP/Voltari.exe"
    // gives the stem "APP/Voltari", while in "repo.v2/Updater" the dot is at 4 and the name starts
    // at 8, so the whole path is kept.
    const QString stem = dot >= nameStart ? repositoryFile.left(dot) : repositoryFile;
    // The full name goes first: Voltari.exe.sha1, then Voltari.sha1. The first file that exists
    // decides, even if its content is bad.
    for (const QString& companion :
         {repositoryFile + QStringLiteral(".sha1"), stem + QStringLiteral(".sha1")}) {
        QFile file(companion);
        if (!file.exists()) {
            continue;
        }
        // A file that can't be opened gives an empty text, which then fails the length test like
        // any malformed content.
        const QString text =
            file.open(QIODevice::ReadOnly) ? companionText(file.readAll()).trimmed() : QString();
        if (!isHex(text, 40)) {
            why = companion + QStringLiteral(" no tiene un SHA-1");
            return false;
        }
        digest = {QCryptographicHash::Sha1, text.toLower().toLatin1()};
        return true;
    }
    why = QStringLiteral("no hay archivo .sha1 de ") + repositoryFile;
    return false;
}

} // namespace

// C linkage keeps the name unmangled, so that the launcher can resolve it by its text. Standard
// exceptions are turned into a false result and a reason here instead of leaving the module.
extern "C" Q_DECL_EXPORT bool voltariTrustedUpdaterDigest(const QString& sharedPath,
                                                          const QString& repositoryFile,
                                                          const QString& fileUri,
                                                          TFileDigest& digest, QString& why)
{
    try {
        const TRecipeSignature signature = TRecipeSignature::fromSettings();
        // The store's file name is the updater's (boot/shared/Voltari.db3).
        return signature.isRequired()
                   ? signedDigest(signature, sharedPath + QStringLiteral("Voltari.db3"), fileUri,
                                  digest, why)
                   : companionDigest(repositoryFile, digest, why);
    } catch (const std::exception& error) {
        why = QString::fromLocal8Bit(error.what());
        return false;
    }
}
