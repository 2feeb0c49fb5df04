// Employee passwords (Employer.PKey): a salted, slow one-way hash (Argon2id), checked
// in constant time. A null PKey is the empty password.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace velaris::db {

class Engine;

// Passwords are at most this many characters; longer input is cut.
inline constexpr int MaxPasswordLength = 20;

// The stored form of a password (an Argon2id string; a fresh salt every time).
QByteArray hashEmployeePassword(const QString& password);

// Whether `password` matches the stored form; a null or empty `pkey` matches only
// the empty password.
bool verifyEmployeePassword(const QVariant& pkey, const QString& password);

// Checks the password of the employee `name`. Returns the employee's stored name on
// a match; none for a wrong password, a missing row or an empty name. The caller
// keeps the 3-second wait after a failure.
std::optional<QString> checkEmployeePassword(Engine& engine, const QString& name, const QString& password);

// Stores the new password of employee `name` (cut to 20 characters). Returns false
// when there is no such employee.
bool setEmployeePassword(Engine& engine, const QString& name, const QString& password);

} // namespace velaris::db
