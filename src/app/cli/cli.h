// The headless tool's commands. Each command lives in a file of its own in this
// folder and registers itself with a static CliRegistrar; main() dispatches on the
// first argument. Commands never open a window and never wait for input.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace velaris::cli {

// "--name value" options and "--flag" switches after the command name.
class CliArgs {
public:
    // Options that take no value; everything else after "--" takes the next argument.
    CliArgs(const QStringList& args, const QStringList& flags);

    bool has(const QString& name) const { return values_.count(name) > 0; }
    QString value(const QString& name, const QString& fallback = {}) const;
    // Throws UserError when missing.
    QString required(const QString& name) const;
    // Integer option; throws UserError when present but not a number.
    int intValue(const QString& name, int fallback) const;
    int requiredInt(const QString& name) const;
    const QStringList& positional() const { return positional_; }

private:
    std::map<QString, QString> values_;
    QStringList positional_;
};

struct CliCommand {
    QString name;
    QString usage;   // one line: "init --db DIR|URL [--department N] ..."
    QString summary; // what it does, in Russian
    QStringList flags; // options without a value
    std::function<int(const CliArgs&)> run; // exit code
};

const std::vector<CliCommand>& commands();

struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
};

// Writes a line to stdout (UTF-8).
void out(const QString& line);

} // namespace velaris::cli
