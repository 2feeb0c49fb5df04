/*
 * Turns the options a command declares into checked values and runs the command with them. Static
 * CliRegistrar objects fill one registry before main() starts; runCommand() then builds a CliArgs,
 * whose constructor does the parsing and checking, and calls the command's function only if that
 * succeeds and no help was asked for. The checks report a fault by throwing UsageError, and
 * runCommand() is where exceptions become text on stderr and an exit code.
 */
#include "app/cli/cli.h"

#include <QCommandLineParser>
#include <cstdio>

namespace velaris::cli {

namespace {

// The list is a local static, created on the first call. Registrars in other source files run
// during static initialization in no fixed order between files, and a plain global vector might
// not be constructed yet when the first of them adds its command.
std::vector<CliCommand>& registry()
{
    static std::vector<CliCommand> list;
    return list;
}

QString dashed(const QString& name) { return QStringLiteral("--") + name; }

// The result points into `options` and is valid only while that vector lives unchanged; null means
// the name is not declared.
const CliOption* findOption(const std::vector<CliOption>& options, const QString& name)
{
    for (const CliOption& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

// QCommandLineParser's own texts are English; this names the fault in Russian.
QString parseFailure(const QCommandLineParser& parser, const QStringList& args, const std::vector<CliOption>& options)
{
    // An unknown option is named first. The parser reads a single dash as a row of one-letter
    // options, so "-abc" is reported as "-a", while a longer name gets its two dashes back.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("Неизвестный параметр ") +
               (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1String("--")))
            continue;
        const qsizetype assign = a.indexOf(QLatin1Char('='));
        // A length of -1 takes the rest of the word. For "--kerf=3" the sign is at index 6, so
        // four characters from index 2 give "kerf".
        const CliOption* o = findOption(options, a.mid(2, assign < 0 ? -1 : assign - 2));
        if (o && o->kind == CliOption::Kind::Flag && assign >= 0)
            return QStringLiteral("Параметр ") + dashed(o->name) + QStringLiteral(" не принимает значения");
        // A value can be absolutely absent only at the end of the line; elsewhere the parser takes
        // the following word as the value, a case the constructor catches by its leading dashes.
        if (o && o->kind != CliOption::Kind::Flag && assign < 0 && a == args.last())
            return QStringLiteral("Не задано значение параметра ") + dashed(o->name);
    }
    return QStringLiteral("Неверная командная строка: ") + parser.errorText();
}

QString optionHelp(const CliOption& o)
{
    const QString need = o.required ? QStringLiteral(", обязательный") : QString();
    switch (o.kind) {
    case CliOption::Kind::Flag:
        return dashed(o.name);
    case CliOption::Kind::Text:
        return dashed(o.name) + QStringLiteral(" ТЕКСТ") + (o.required ? QStringLiteral(" (обязательный)") : QString());
    case CliOption::Kind::Number:
        return dashed(o.name) + QStringLiteral(" ЧИСЛО (от %1 до %2%3)").arg(o.min).arg(o.max).arg(need);
    }
    return {};
}

void printCommandHelp(const CliCommand& c)
{
    out(QStringLiteral("Использование: velaris-cli ") + c.usage);
    out(c.summary);
    out(QStringLiteral("Параметры:"));
    for (const CliOption& o : c.options)
        out(QStringLiteral("  ") + optionHelp(o));
    out(QStringLiteral("  --help"));
}

} // namespace

CliArgs::CliArgs(const QStringList& args, const std::vector<CliOption>& options)
{
    // Help is looked for before parsing, so it works on a line that lacks required options.
    // values_ stays empty then, which is why runCommand() tests helpRequested() before it runs
    // anything.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        help_ = true;
        return;
    }
    QCommandLineParser parser;
    // Options after a stray word are still read as options, which leaves just the stray words
    // among the positional arguments checked at the end.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CliOption& o : options) {
        if (o.kind == CliOption::Kind::Flag)
            parser.addOption(QCommandLineOption(o.name));
        else
            parser.addOption(QCommandLineOption(o.name, QString(), QStringLiteral("value")));
    }
    // The parser expects the program name first.
    if (!parser.parse(QStringList{QStringLiteral("velaris-cli")} + args))
        throw UsageError(parseFailure(parser, args, options));
    const QStringList seen = parser.optionNames();
    for (const CliOption& o : options) {
        // optionNames() has an entry for each occurrence. Without this check value() would quietly
        // use the last one given.
        if (seen.count(o.name) > 1)
            throw UsageError(QStringLiteral("Параметр ") + dashed(o.name) +
                             QStringLiteral(" задан больше одного раза"));
        // An optional option that was not given gets no entry in values_, and that absence is what
        // has() reports.
        if (!parser.isSet(o.name)) {
            if (o.required)
                throw UsageError(QStringLiteral("Не задан параметр ") + dashed(o.name));
            continue;
        }
        // A flag has no value of its own; "1" is stored so that its entry exists and is not empty.
        const QString v = o.kind == CliOption::Kind::Flag ? QStringLiteral("1") : parser.value(o.name);
        // "--db --invoice 1" would otherwise take "--invoice" as the directory.
        if (v.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("Не задано значение параметра ") + dashed(o.name));
        if (o.kind == CliOption::Kind::Number) {
            bool ok = false;
            // Parsing as 64 bits lets a number beyond int, such as 3000000000, be refused for its
            // range and not as "not a number". Both bounds are allowed values: with 0 to 5, 5
            // passes and 6 is refused.
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                throw UsageError(QStringLiteral("Параметр ") + dashed(o.name) +
                                 QStringLiteral(" должен быть целым числом: ") + v);
            if (n < o.min || n > o.max)
                throw UsageError(QStringLiteral("Параметр %1 должен быть от %2 до %3: %4")
                                     .arg(dashed(o.name))
                                     .arg(o.min)
                                     .arg(o.max)
                                     .arg(v));
        }
        values_[o.name] = v;
    }
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("Лишнее слово в командной строке: ") + parser.positionalArguments().first());
}

QString CliArgs::value(const QString& name, const QString& fallback) const
{
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

// Stricter than the `required` mark of an option, which only asks that it be present: "--to="
// passes the constructor with an empty value and is refused here.
QString CliArgs::required(const QString& name) const
{
    auto it = values_.find(name);
    if (it == values_.end() || it->second.isEmpty())
        throw UsageError(QStringLiteral("Не задан параметр ") + dashed(name));
    return it->second;
}

// The fallback is returned as it is, without a range check. The stored text is converted again,
// and a value that doesn't fit an int throws even if its declared range allowed it.
int CliArgs::intValue(const QString& name, int fallback) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    const int v = value(name).toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("Параметр ") + dashed(name) + QStringLiteral(" должен быть целым числом"));
    return v;
}

int CliArgs::requiredInt(const QString& name) const
{
    // Called for its exception alone. Once it returns, the option is present, so the fallback of 0
    // below is never used.
    required(name);
    return intValue(name, 0);
}

const std::vector<CliCommand>& commands() { return registry(); }

CliRegistrar::CliRegistrar(CliCommand command) { registry().push_back(std::move(command)); }

int runCommand(const CliCommand& command, const QStringList& args)
{
    try {
        const CliArgs parsed(args, command.options);
        if (parsed.helpRequested()) {
            printCommandHelp(command);
            return 0;
        }
        return command.run(parsed);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s\n(velaris-cli %s --help)\n", e.text().toUtf8().constData(),
                     command.name.toUtf8().constData());
        return 2;
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Ошибка: %s\n", e.what());
        return 1;
    }
}

void out(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace velaris::cli
