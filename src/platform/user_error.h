// An action that cannot proceed: carries the Russian text shown to the user.
// Thrown by core code, caught and shown at the command boundary.
#pragma once

#include <QString>
#include <stdexcept>

namespace velaris {

class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace velaris
