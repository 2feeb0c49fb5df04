// velaris: the desktop program.
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervol"));
    QApplication::setApplicationName(QStringLiteral("Velaris2.0"));
    return velaris::app::runDesktop(QApplication::arguments().mid(1));
}
