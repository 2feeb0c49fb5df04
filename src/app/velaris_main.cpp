// velaris: the desktop program.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervol"));
    QApplication::setApplicationName(QStringLiteral("Velaris2.0"));
    QLabel placeholder(QStringLiteral("Velaris"));
    placeholder.show();
    return app.exec();
}
