// Fetches a recipe's artefacts into the repository of VOLTARI_PATH, as an update run does, so
// that a test can end the process in the middle of a transfer.
// Usage: voltari-fetch SERVICE_URL PRODUCT VERSION
#include "distribution/ClientRest.h"
#include "distribution/FileManager.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        return 2;
    }
    TClientRest client(arguments[1]);
    const TReceitaRestResult receita = client.getReceita(arguments[2], arguments[3]);
    TFileManager manager;
    const QStringList failed = client.downloadFileThread(receita, manager).failures;
    QTextStream(stdout) << failed.join(u'\n') << Qt::endl;
    return failed.isEmpty() ? 0 : 1;
}
