// Publishes a release folder as an update site.
//   voltari-publish RELEASE_FOLDER SITE_FOLDER PRODUCT VERSION [PRODUCT_NAME SCHEMA DB_VERSION]
// Every file below RELEASE_FOLDER becomes an artefact whose fileUri is its relative path.
#include "ReleasePublisher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() < 5) {
        err << "usage: voltari-publish RELEASE_FOLDER SITE_FOLDER PRODUCT VERSION"
               " [PRODUCT_NAME SCHEMA DB_VERSION]\n";
        return 2;
    }
    TReleasePublisher publisher;
    publisher.productId = arguments[3];
    publisher.version = arguments[4];
    publisher.productName = arguments.value(5, arguments[3]);
    publisher.schemaName = arguments.value(6);
    publisher.databaseVersion = arguments.value(7);
    try {
        publisher.publish(arguments[1], arguments[2]);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return 1;
    }
    return 0;
}
