// The yardsticks of the start-up benchmark: about the least a Qt Widgets program does before a
// dialog is on screen (an application object and a small dialog with a few controls), and, with
// --logon, the same after a logon to the database with the updater's driver and one row read,
// one after the other. It stays until it is ended.
// Usage: bare-dialog [--logon HOST PORT DATABASE]   (the account in VOLTARI_ORACLE_USER and
//                                                   VOLTARI_ORACLE_PASSWORD)
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The row read after the logon, or nothing when the logon or the query failed.
QString readOneRow(const QStringList& arguments)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    database.setHostName(arguments.value(0));
    database.setPort(arguments.value(1).toInt());
    database.setDatabaseName(arguments.value(2));
    database.setUserName(qEnvironmentVariable("VOLTARI_ORACLE_USER"));
    database.setPassword(qEnvironmentVariable("VOLTARI_ORACLE_PASSWORD"));
    if (!database.open()) {
        std::fprintf(stderr, "bare-dialog: %s\n", qPrintable(database.lastError().text()));
        return {};
    }
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT version()")) || !query.next()) {
        std::fprintf(stderr, "bare-dialog: %s\n", qPrintable(query.lastError().text()));
        return {};
    }
    return query.value(0).toString().section(u' ', 0, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString version = QStringLiteral("10.2.0.1");
    if (arguments.value(0) == u"--logon") {
        version = readOneRow(arguments.mid(1));
        if (version.isEmpty()) {
            return 1;
        }
    }
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bench yardstick"));
    auto* layout = new QFormLayout(&dialog);
    auto* servers = new QComboBox(&dialog);
    servers->addItems({QStringLiteral("STANDIN"), QStringLiteral("OTHER")});
    auto* schemas = new QComboBox(&dialog);
    schemas->addItems({QStringLiteral("EMPRESA1"), QStringLiteral("EMPRESA2")});
    layout->addRow(QStringLiteral("Server"), servers);
    layout->addRow(QStringLiteral("Schema"), schemas);
    layout->addRow(new QLabel(version, &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.show();
    return app.exec();
}
