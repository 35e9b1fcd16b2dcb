// Publishes a release folder as an update site.
//   voltari-publish [--sign-key KEY.pem] RELEASE_FOLDER SITE_FOLDER PRODUCT VERSION
//                   [PRODUCT_NAME SCHEMA DB_VERSION]
//   voltari-publish --public-key KEY.pem
// Every file below RELEASE_FOLDER becomes an artefact whose fileUri is its relative path.
#include "RecipeSigner.h"
#include "ReleasePublisher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <exception>

// Runs in one of two modes, printing a public key or publishing a folder, and reports the outcome
// as the exit code: 0 when done, 1 when an exception was caught, 2 when positional arguments are
// too few.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption signKey(
        QStringLiteral("sign-key"),
        QStringLiteral("Signs the recipe with this Ed25519 private key (PEM) into RECIPE.sig."),
        QStringLiteral("KEY.pem"));
    const QCommandLineOption publicKey(
        QStringLiteral("public-key"),
        QStringLiteral("Prints the public key of this private key as the updater's setting "
                       "RecipePublicKey takes it, and ends."),
        QStringLiteral("KEY.pem"));
    parser.addOption(signKey);
    parser.addOption(publicKey);
    // An unknown option or a missing option value ends the process inside this call, so the code
    // below sees only a well-formed command line.
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // Tested before the argument count because this mode needs no positional arguments; it
        // also wins when --sign-key is given too.
        if (parser.isSet(publicKey)) {
            out << TRecipeSigner(parser.value(publicKey)).publicKey() << '\n';
            return 0;
        }
        if (arguments.size() < 4) {
            err << "usage: voltari-publish [--sign-key KEY.pem] RELEASE_FOLDER SITE_FOLDER "
                   "PRODUCT VERSION [PRODUCT_NAME SCHEMA DB_VERSION]\n"
                   "       voltari-publish --public-key KEY.pem\n";
            return 2;
        }
        TReleasePublisher publisher;
        publisher.productId = arguments[2];
        publisher.version = arguments[3];
        // Only an absent argument falls back to the product id; an explicit "" stays empty. With
        // five arguments the name is set, while schema and database version are empty.
        publisher.productName = arguments.value(4, arguments[2]);
        publisher.schemaName = arguments.value(5);
        publisher.databaseVersion = arguments.value(6);
        // Empty without --sign-key, which publishes unsigned.
        publisher.signingKeyFile = parser.value(signKey);
        publisher.publish(arguments[0], arguments[1]);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return 1;
    }
    return 0;
}
