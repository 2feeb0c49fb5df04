// The headless tool's commands. Each command lives in a file of its own in this
// folder and registers itself with a static CliRegistrar; main() dispatches on the
// first argument. Commands never open a window and never wait for input.
//
// Each command declares its options with their kinds; the command line is parsed
// against that list before the command runs, and anything it does not understand
// (an unknown option, a stray word, a repeated option, a missing value, a value that
// is not a number or out of its range) is refused with exit code 2.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "platform/user_error.h"

namespace velaris::cli {

// A command line the command does not understand: exit code 2.
class UsageError : public UserError {
public:
    using UserError::UserError;
};

struct CliOption {
    enum class Kind { Flag, Text, Number };
    QString name; // without the leading "--"
    Kind kind = Kind::Text;
    qint64 min = std::numeric_limits<int>::min(); // Number only, inclusive
    qint64 max = std::numeric_limits<int>::max();
    bool required = false; // refused when missing
};

// The three kinds: "--flag", "--name text", "--name N" with min <= N <= max.
inline CliOption flag(const QString& name) { return {name, CliOption::Kind::Flag}; }
inline CliOption text(const QString& name) { return {name, CliOption::Kind::Text}; }
inline CliOption number(const QString& name, qint64 min, qint64 max)
{
    return {name, CliOption::Kind::Number, min, max};
}
// An option the command cannot do without: `required(text("to"))`.
inline CliOption required(CliOption option)
{
    option.required = true;
    return option;
}
template <typename Range>
CliOption number(const QString& name, const Range& range)
{
    return number(name, range.min, range.max);
}

// The parsed options of one command.
class CliArgs {
public:
    // Throws UsageError for anything not in `options`; "--help" is always understood.
    CliArgs(const QStringList& args, const std::vector<CliOption>& options);

    bool has(const QString& name) const { return values_.count(name) > 0; }
    bool helpRequested() const { return help_; }
    QString value(const QString& name, const QString& fallback = {}) const;
    // Throws UsageError when missing or empty.
    QString required(const QString& name) const;
    // Integer option, already checked against its declared range.
    int intValue(const QString& name, int fallback) const;
    int requiredInt(const QString& name) const;

private:
    std::map<QString, QString> values_;
    bool help_ = false;
};

struct CliCommand {
    QString name;
    QString usage;   // one line: "init --db DIR|URL [--department N] ..."
    QString summary; // what it does, in Russian
    std::vector<CliOption> options;
    std::function<int(const CliArgs&)> run; // exit code
};

const std::vector<CliCommand>& commands();

struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
};

// Parses `args` for `command` and runs it: Russian text on stderr and exit code 2
// for a command line it does not understand, 1 for a failure; "--help" prints its usage.
int runCommand(const CliCommand& command, const QStringList& args);

// Writes a line to stdout (UTF-8).
void out(const QString& line);

} // namespace velaris::cli
