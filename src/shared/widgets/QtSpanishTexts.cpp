#include "QtSpanishTexts.h"

#include <QCoreApplication>
#include <QTranslator>

void installQtSpanishTexts()
{
    // Lives as long as the application object, which owns it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/voltari/translations/qtbase_es.qm"))) {
        QCoreApplication::installTranslator(translator);
    }
}
