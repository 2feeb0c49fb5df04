// The desktop program's batch switches: "-B" backup, "-M n" mail exchange with
// department n, "-FN" export to the second accounting program ("/" may replace "-").
#pragma once

#include <QStringList>

namespace velaris::app {

struct StartSwitches {
    bool backup = false;
    int mailDepartment = 0; // 0: no mail exchange
    bool fineco = false;

    bool any() const { return backup || mailDepartment > 0 || fineco; }
};

// Reads the switches from the program's arguments (without the program name). Each
// switch is a whole argument, compared without regard to case, so a file path that
// merely contains " -B" starts nothing. The department follows "-M" either in the
// same argument ("-M2") or in the next one ("-M 2"); a missing or non-positive
// number starts no exchange.
StartSwitches parseStartSwitches(const QStringList& args);

} // namespace velaris::app
