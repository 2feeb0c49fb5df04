// Numbers as users type and read them in the dialogs: the Russian decimal comma (a
// point is accepted too) and the shortest text of a real.
#pragma once

#include <QString>
#include <optional>

namespace velaris::ui {

// The typed number, none when the text is empty or not a number.
std::optional<double> ParseRuNumber(const QString& text);
// A whole number typed into a field, none when it is not one.
std::optional<int> ParseRuInt(const QString& text);
// The shortest text of the value to fifteen significant digits, with a decimal comma.
QString ShortNumber(double value);

} // namespace velaris::ui
