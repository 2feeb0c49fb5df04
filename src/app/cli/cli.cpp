#include "app/cli/cli.h"

#include "platform/user_error.h"

#include <cstdio>

namespace velaris::cli {

namespace {
std::vector<CliCommand>& registry()
{
    static std::vector<CliCommand> list;
    return list;
}
} // namespace

CliArgs::CliArgs(const QStringList& args, const QStringList& flags)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional_.append(a);
            continue;
        }
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            values_[name] = QStringLiteral("1");
        } else if (i + 1 < args.size()) {
            values_[name] = args[++i];
        } else {
            throw UserError(QStringLiteral("Не задано значение параметра --") + name);
        }
    }
}

QString CliArgs::value(const QString& name, const QString& fallback) const
{
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

QString CliArgs::required(const QString& name) const
{
    auto it = values_.find(name);
    if (it == values_.end() || it->second.isEmpty())
        throw UserError(QStringLiteral("Не задан параметр --") + name);
    return it->second;
}

int CliArgs::intValue(const QString& name, int fallback) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    int v = value(name).toInt(&ok);
    if (!ok)
        throw UserError(QStringLiteral("Параметр --") + name + QStringLiteral(" должен быть целым числом"));
    return v;
}

int CliArgs::requiredInt(const QString& name) const
{
    required(name);
    return intValue(name, 0);
}

const std::vector<CliCommand>& commands() { return registry(); }

CliRegistrar::CliRegistrar(CliCommand command) { registry().push_back(std::move(command)); }

void out(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace velaris::cli
