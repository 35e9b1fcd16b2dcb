/*
 * Checks that the updater takes a recipe only when its signature fits the configured public key,
 * and that the publisher's signer agrees with openssl. The parameterised test makes fresh keys,
 * lets a local HTTP server offer a recipe and perhaps a signature, and fetches the recipe through
 * TClientRest. It then compares the message, the data kept and the addresses requested. The
 * remaining tests use TRecipeSignature and TRecipeSigner directly, without a server. Several steps
 * run the openssl program, which must be on the path.
 */
#include "LocalHttpServer.h"
#include "RecipeKey.h"
#include "RecipeSigner.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "distribution/ClientRest.h"

#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <vector>

namespace {

// Signatures cover these exact bytes, so spaces and line breaks count too. The product and version
// match what the test requests, BREVANT 1.2. The hashes are in upper case, whereas the result is
// expected to hold the SHA-256 in lower case.
const QByteArray recipeOf12 = R"({
  "produtoID": "BREVANT", "produtoNome": "Imbriq ERP", "versaoProduto": "1.2",
  "schemaName": "ERP", "versaoBanco": "77",
  "artefatos": [
    {"nome": "brevant", "extensao": "exe", "versao": "1.2", "fileUri": "APP/brevant.exe",
     "sha1": "A9993E364706816ABA3E25717850C26C9CD0D89D", "filesize": 3,
     "sha256": "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"}
  ]}
)";

QString keysFolder()
{
    return QString::fromStdString(makeTestFolder("keys").string());
}

// What the site serves at the recipe's address and beside it, and what the updater's setting
// holds. Every field is made from the two keys of the test.
struct Served {
    QByteArray recipe;
    // Empty: the site has no signature (404).
    QByteArray signature;
    // The updater's setting. Empty means that no signature is asked for or checked.
    QString publicKey;
};

struct Keys {
    RecipeKey vendor;
    RecipeKey other;
};

struct SignedCase {
    const char* name;
    // A function rather than a value, because the keys are made anew inside each test and do not
    // exist yet when the cases are listed.
    std::function<Served(const Keys&)> site;
    // Empty: the recipe is taken. "{sig}" stands for the signature's address.
    QString refusal;
    // Whether the updater asks for the signature at all.
    bool asksForTheSignature = true;
};

class SignedRecipe : public testing::TestWithParam<SignedCase> {};

TEST_P(SignedRecipe, IsTakenOnlyWithTheVendorsSignatureOfExactlyItsBytes)
{
    const QString folder = keysFolder();
    const Keys keys{makeRecipeKey(folder, QStringLiteral("vendor")),
                    makeRecipeKey(folder, QStringLiteral("other"))};
    const Served served = GetParam().site(keys);

    LocalHttpServer server;
    // The handler runs on the server's side while the test goes on, so paths is touched only under
    // this mutex.
    std::mutex seen;
    std::vector<std::string> paths;
    const std::string recipePath = "/rest/voltariinterno/receita/BREVANT/1.2";
    // One route catches every GET, so that an unexpected request is recorded as well and answered
    // with 404. It is registered before the server starts.
    server.routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            const std::lock_guard lock(seen);
            paths.push_back(request.path);
        }
        if (request.path == recipePath) {
            response.set_content(served.recipe.toStdString(), "application/json");
        } else if (request.path == recipePath + ".sig" && !served.signature.isEmpty()) {
            // An empty signature never gets here and falls through to the 404, which is how a case
            // says that the site has none.
            response.set_content(served.signature.toStdString(), "text/plain");
        } else {
            response.status = 404;
            response.set_content("<html>404</html>", "text/html");
        }
    });
    server.start();
    // The client appends "voltariinterno/receita/BREVANT/1.2" to this base, which gives the
    // recipePath the handler compares with.
    const QString base = QString::fromStdString(server.baseUrl()) + QStringLiteral("rest/");
    TClientRest client(base, nullptr, TTransportSettings::fromSettings(),
                       TRecipeSignature(served.publicKey));

    const TReceitaRestResult result =
        client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("1.2"));
    // The server's address is known only now, so the placeholder in the expected message is filled
    // in here.
    QString refusal = GetParam().refusal;
    refusal.replace(QStringLiteral("{sig}"),
                    base + QStringLiteral("voltariinterno/receita/BREVANT/1.2.sig"));
    // A refusal arrives as a message in the result, not as an exception. For a recipe that is
    // taken the message must be empty.
    EXPECT_EQ(result.MensagemErroServidor, refusal);
    if (refusal.isEmpty()) {
        ASSERT_EQ(result.artefatos.size(), 1);
        EXPECT_EQ(result.artefatos[0].fileUri, QStringLiteral("APP/brevant.exe"));
        EXPECT_EQ(
            result.artefatos[0].sha256,
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // Only a signed recipe brings its bytes along, for the store to check again later.
        const bool checked = !served.publicKey.isEmpty();
        EXPECT_EQ(result.receita.corpo, checked ? served.recipe : QByteArray());
        // The served signature ends in a line break, added by signedBy, and the result holds it
        // without that.
        EXPECT_EQ(result.receita.assinatura,
                  checked ? QString::fromLatin1(served.signature.trimmed()) : QString());
    } else {
        // A refused recipe must leave nothing behind that a caller could go on to install.
        EXPECT_TRUE(result.artefatos.isEmpty());
        EXPECT_TRUE(result.receita.corpo.isEmpty());
    }
    // The server is still running at this point, so reading the list needs the lock as well.
    const std::lock_guard lock(seen);
    const bool askedForTheSignature =
        std::find(paths.begin(), paths.end(), recipePath + ".sig") != paths.end();
    EXPECT_EQ(askedForTheSignature, GetParam().asksForTheSignature);
}

// Returns the signature as Base64 text with a line break at the end, as a text file would hold it,
// so the valid cases also show that the client tolerates surrounding white space.
QByteArray signedBy(const RecipeKey& key, const QByteArray& body)
{
    return TRecipeSigner(key.privateKeyFile).sign(body) + '\n';
}

// The public key as a PEM block, as openssl writes it from the private key.
QString pemPublicKey(const RecipeKey& key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"),
                                              key.privateKeyFile, QStringLiteral("-pubout")});
    // EXPECT, not ASSERT: the ASSERT macros return without a value, so they do not compile in a
    // function that returns one.
    EXPECT_TRUE(openssl.waitForFinished());
    return QString::fromLatin1(openssl.readAllStandardOutput());
}

// A PEM public key of the same size that is no signing key: an X25519 one.
QString x25519PublicKey()
{
    QProcess generate;
    QProcess publicPart;
    // Pipes the new private key straight into the second openssl, so it never reaches the disk.
    // The pipe has to be set up before either process starts.
    generate.setStandardOutputProcess(&publicPart);
    generate.start(
        QStringLiteral("openssl"),
        {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("x25519")});
    publicPart.start(QStringLiteral("openssl"),
                     {QStringLiteral("pkey"), QStringLiteral("-pubout")});
    EXPECT_TRUE(generate.waitForFinished());
    EXPECT_TRUE(publicPart.waitForFinished());
    const QString pem = QString::fromLatin1(publicPart.readAllStandardOutput());
    // If openssl failed, the text would be empty, and an empty key means no check at all. This
    // line makes such a failure visible here.
    EXPECT_TRUE(pem.startsWith(QStringLiteral("-----BEGIN PUBLIC KEY-----"))) << pem.toStdString();
    return pem;
}

// Compared word for word. A foreign key, a changed recipe and a signature that is not Base64 all
// give this same message.
const QString badSignature = QStringLiteral("La firma de la receta no es válida");
const QString badKey = QStringLiteral("La clave pública de recetas (RecipePublicKey) no es válida");

// The two cases with an unusable key expect no request for the signature, because the key is
// judged first. A missing signature is reported with its address and status, apart from one that
// does not verify.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignedRecipe,
    testing::Values(
        SignedCase{
            "ValidSignature",
            [](const Keys& k) {
                return Served{recipeOf12, signedBy(k.vendor, recipeOf12), k.vendor.publicKey};
            },
            QString()},
        SignedCase{
            "ValidSignatureWithAPemKey",
            [](const Keys& k) {
                return Served{recipeOf12, signedBy(k.vendor, recipeOf12), pemPublicKey(k.vendor)};
            },
            QString()},
        SignedCase{"NoKeyAsksForNoSignature",
                   [](const Keys&) {
                       return Served{recipeOf12, QByteArray(), QString()};
                   },
                   QString(), false},
        SignedCase{"MissingSignature",
                   [](const Keys& k) {
                       return Served{recipeOf12, QByteArray(), k.vendor.publicKey};
                   },
                   QStringLiteral("La receta no tiene firma ({sig}: HTTP 404)")},
        SignedCase{"SignedByAnotherKey",
                   [](const Keys& k) {
                       return Served{recipeOf12, signedBy(k.other, recipeOf12), k.vendor.publicKey};
                   },
                   badSignature},
        SignedCase{"RecipeChangedAfterSigning",
                   [](const Keys& k) {
                       QByteArray changed = recipeOf12;
                       // One letter changes and the length stays the same, while the signature is
                       // still that of the original bytes.
                       changed.replace("APP/brevant.exe", "APP/bravant.exe");
                       return Served{changed, signedBy(k.vendor, recipeOf12), k.vendor.publicKey};
                   },
                   badSignature},
        SignedCase{"SignatureThatIsNoBase64",
                   [](const Keys& k) {
                       return Served{recipeOf12, "<html>firma</html>", k.vendor.publicKey};
                   },
                   badSignature},
        SignedCase{"ValidlySignedRecipeOfAnotherVersion",
                   [](const Keys& k) {
                       QByteArray other = recipeOf12;
                       // Changes only the recipe's own version, since the artefact's member is
                       // called "versao". The signature is made over the changed bytes and is
                       // valid, so the refusal can come only from comparing the recipe with the
                       // version requested. This keeps an older, genuinely signed recipe from
                       // being served as a newer one.
                       other.replace("\"versaoProduto\": \"1.2\"", "\"versaoProduto\": \"1.1\"");
                       return Served{other, signedBy(k.vendor, other), k.vendor.publicKey};
                   },
                   QStringLiteral("La receta firmada es de BREVANT 1.1, no de la versión pedida "
                                  "BREVANT 1.2")},
        SignedCase{"UnreadableKey",
                   [](const Keys& k) {
                       // Twenty Base64 characters decode to 15 bytes, fewer than the 32 of an
                       // Ed25519 key.
                       return Served{recipeOf12, signedBy(k.vendor, recipeOf12),
                                     k.vendor.publicKey.left(20)};
                   },
                   badKey, false},
        SignedCase{"KeyOfAnotherAlgorithm",
                   [](const Keys& k) {
                       return Served{recipeOf12, signedBy(k.vendor, recipeOf12), x25519PublicKey()};
                   },
                   badKey, false}),
    [](const testing::TestParamInfo<SignedCase>& info) { return info.param.name; });

// Keys with no secret behind them, and encodings that name a point a second time: each refuses
// every recipe, also one "signed" with R = identity, S = 0, which the identity key accepts.
TEST(RecipePublicKey, DegenerateKeysRefuseEveryRecipe)
{
    // An Ed25519 key is the y coordinate with the sign of x in the top bit, so one point can have
    // several encodings, and each has to be refused. The two blank strings at the end show that a
    // setting of white space counts as an unusable key, not as no key.
    const char* const keys[] = {
        "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", // the identity
        "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIA=", // the identity, negative zero x
        "7P///////////////////////////////////////38=", // order 2
        "7P////////////////////////////////////////8=", // order 2, negative zero x
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", // order 4
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIA=", // order 4, the other sign
        "JuiVj8KyJ7BFw/SJ8u+Y8NXfrAXTxjM5sTgCiG1T/AU=", // order 8
        "JuiVj8KyJ7BFw/SJ8u+Y8NXfrAXTxjM5sTgCiG1T/IU=", // order 8
        "xxdqcD1N2E+6PAt2DRBnDyogU/osOczGTsf9d5KsA3o=", // order 8
        "xxdqcD1N2E+6PAt2DRBnDyogU/osOczGTsf9d5KsA/o=", // order 8
        "7f///////////////////////////////////////38=", // y = p, order 4 again
        "7v///////////////////////////////////////38=", // y = p + 1, the identity again
        "7v////////////////////////////////////////8=", // y = p + 1, negative zero x
        "/////////////////////////////////////////38=", // y = 2^255 - 1
        " ",
        "\t  \n",
    };
    // R is the first 32 bytes and S the last 32. Verification compares S·B with R + k·A. With S =
    // 0 and both R and A the identity, the two sides are equal whatever the message, so no private
    // key is needed.
    const QByteArray forged = (QByteArray(1, '\x01') + QByteArray(63, '\0')).toBase64();
    for (const char* key : keys) {
        const TRecipeSignature signature{QString::fromLatin1(key)};
        // A bad key still demands a signature. Otherwise a mistyped setting would silently turn
        // the check off.
        EXPECT_TRUE(signature.isRequired()) << key;
        EXPECT_EQ(signature.keyProblem(), badKey) << key;
        // The problem with the key is reported before the signature is judged.
        EXPECT_EQ(signature.verify(recipeOf12, forged), badKey) << key;
    }
}

// The publisher's signatures and public key are the standard ones: openssl itself verifies them.
TEST(RecipeSigner, SignsAndPrintsTheKeyAsOpensslDoes)
{
    const QString folder = keysFolder();
    const RecipeKey key = makeRecipeKey(folder, QStringLiteral("vendor"));
    writeTestFile(folder + QStringLiteral("/recipe"), recipeOf12);
    // The signer returns Base64, while openssl expects the raw signature bytes in the file, hence
    // the decoding.
    writeTestFile(folder + QStringLiteral("/recipe.sig"),
                  QByteArray::fromBase64(TRecipeSigner(key.privateKeyFile).sign(recipeOf12)));
    writeTestFile(folder + QStringLiteral("/public.pem"), pemPublicKey(key).toLatin1());
    // openssl exits with 0 only if the signature verifies. The -rawin option passes the recipe
    // itself instead of a digest, as Ed25519 signs the whole message.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("pkeyutl"), QStringLiteral("-verify"),
                           QStringLiteral("-pubin"), QStringLiteral("-inkey"),
                           folder + QStringLiteral("/public.pem"), QStringLiteral("-rawin"),
                           QStringLiteral("-in"), folder + QStringLiteral("/recipe"),
                           QStringLiteral("-sigfile"), folder + QStringLiteral("/recipe.sig")}),
        0);

    // The DER form of an Ed25519 public key ends in its 32 raw bytes.
    QProcess der;
    der.start(QStringLiteral("openssl"),
              {QStringLiteral("pkey"), QStringLiteral("-in"), key.privateKeyFile,
               QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("DER")});
    ASSERT_TRUE(der.waitForFinished());
    const QString expected = QString::fromLatin1(der.readAllStandardOutput().right(32).toBase64());
    EXPECT_EQ(key.publicKey, expected);
    // 32 bytes make 11 groups of three, the last one padded, and each group gives 4 characters:
    // 44.
    EXPECT_EQ(key.publicKey.size(), 44);

    // The file exists but holds the recipe's JSON, so the constructor must throw because of its
    // content and not because it is absent.
    EXPECT_THROW(TRecipeSigner(folder + QStringLiteral("/recipe")), std::runtime_error);
}

} // namespace
