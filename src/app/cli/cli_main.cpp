// velaris-cli: the headless tool over the Velaris core for administrators and scripts.
#include "app/cli/cli.h"
#include "db/engine.h"
#include "platform/qt_diagnostics.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

using namespace velaris;

namespace {

// Finds the command named by the first argument in the registry, runs it and returns its exit
// code. General help is printed for an empty line or a plain help request, and "help NAME" is
// rewritten to "NAME --help" so that both forms go through runCommand().
void printHelp()
{
    cli::out(QStringLiteral("velaris-cli — служебная программа Velaris без окон.\n"));
    cli::out(QStringLiteral("Использование: velaris-cli КОМАНДА [ПАРАМЕТРЫ]\n"));
    cli::out(QStringLiteral("--db принимает каталог локальной базы данных или адрес сервера "
                            "postgresql://ПОЛЬЗОВАТЕЛЬ@ХОСТ:ПОРТ/БАЗА."));
    cli::out(QStringLiteral("--stats у любой команды выводит в stderr число обращений к базе данных.\n"));
    // A copy, because commands() gives a const reference and the registration order must not be
    // changed by sorting.
    auto list = cli::commands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : list)
        cli::out(QStringLiteral("  velaris-cli ") + c.usage + QStringLiteral("\n      ") + c.summary);
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing commands need fonts and paint devices, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    filterQtDiagnostics();
    // The platform plugin is chosen while this object is constructed, so QT_QPA_PLATFORM has to be
    // set before it. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("help"))
        args = QStringList{args[1], QStringLiteral("--help")};
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
        args[0] == QLatin1String("help")) {
        printHelp();
        // Help that was asked for is a success; an empty command line shows the same text but
        // counts as a usage error.
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    // Every command takes --stats: the statements it sent to the database.
    const bool stats = args.removeAll(QStringLiteral("--stats")) > 0;
    for (const auto& c : cli::commands()) {
        if (c.name != name)
            continue;
        // By now args holds neither the command name nor --stats. CliArgs would refuse the first
        // as a stray word and the second as an option the command doesn't declare.
        const int status = cli::runCommand(c, args);
        // The count also follows a command that failed with an exception runCommand() handles, and
        // goes to stderr to keep stdout for the command's output.
        if (stats)
            std::fprintf(stderr, "Обращений к базе данных: %lld\n",
                         static_cast<long long>(db::Engine::totalRoundTrips()));
        return status;
    }
    std::fprintf(stderr, "Неизвестная команда: %s (velaris-cli --help)\n", name.toUtf8().constData());
    return 2;
}
