// velaris: the desktop program.
#include "platform/qt_diagnostics.h"
#include "app/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    velaris::filterQtDiagnostics();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervol"));
    QApplication::setApplicationName(QStringLiteral("Velaris2.0"));

    // Russian texts on Qt's own buttons and dialogs ("Да", "Нет", "Отмена"), and Russian
    // number and date formats on screen.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    return velaris::app::runDesktop(QApplication::arguments().mid(1));
}
