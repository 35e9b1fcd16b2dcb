#include "shared/ProgramGuard.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    bindWidgetMessageBoxes();
    return runGuarded(QStringLiteral("Voltari.bootstrap"), [] { return 0; });
}
