// The yardstick of the start-up benchmark: about the least a Qt Widgets program does before a
// dialog is on screen (an application object and a small dialog with a few controls). It
// stays until it is ended.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bench yardstick"));
    auto* layout = new QFormLayout(&dialog);
    auto* servers = new QComboBox(&dialog);
    servers->addItems({QStringLiteral("STANDIN"), QStringLiteral("OTHER")});
    auto* schemas = new QComboBox(&dialog);
    schemas->addItems({QStringLiteral("EMPRESA1"), QStringLiteral("EMPRESA2")});
    layout->addRow(QStringLiteral("Server"), servers);
    layout->addRow(QStringLiteral("Schema"), schemas);
    layout->addRow(new QLabel(QStringLiteral("10.2.0.1"), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.show();
    return app.exec();
}
