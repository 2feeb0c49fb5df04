/*
 * Turns the argument list into a StartSwitches value in one left-to-right pass, where a later
 * department number replaces an earlier one and unknown arguments are skipped.
 */
#include "app/start_switches.h"

namespace velaris::app {

namespace {

// "-X" or "/X" → "X" upper-cased; anything else → empty.
QString switchName(const QString& arg)
{
    if (arg.size() < 2 || (arg[0] != QLatin1Char('-') && arg[0] != QLatin1Char('/')))
        return {};
    return arg.mid(1).toUpper();
}

int positiveNumber(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt() accepts a leading plus sign, so "+2" is turned away here and gives 0.
    return ok && n > 0 && !text.startsWith(QLatin1Char('+')) ? n : 0;
}

} // namespace

StartSwitches parseStartSwitches(const QStringList& args)
{
    StartSwitches s;
    for (int i = 0; i < args.size(); ++i) {
        const QString name = switchName(args[i]);
        if (name == QLatin1String("B")) {
            s.backup = true;
        } else if (name == QLatin1String("FN")) {
            s.fineco = true;
        } else if (name == QLatin1String("M")) {
            // The next argument is consumed only when it is a positive number, so in "-M -B" the
            // "-B" is still read as a switch.
            if (i + 1 < args.size() && positiveNumber(args[i + 1]) > 0)
                s.mailDepartment = positiveNumber(args[++i]);
        } else if (name.startsWith(QLatin1Char('M'))) {
            if (int n = positiveNumber(name.mid(1)); n > 0)
                s.mailDepartment = n;
        }
    }
    return s;
}

} // namespace velaris::app
