// Employee passwords: Argon2id hashes from libsodium.
#include "db/password.h"

#include <sodium.h>

#include <stdexcept>

#include "db/engine.h"

namespace velaris::db {

namespace {

// Turns employee passwords into the hash strings kept in Employer.PKey and checks typed passwords
// against them. Storing and checking both go through passwordBytes(), so the cut and the encoding
// agree; changing them makes existing hashes of affected passwords stop matching.
void initSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot be initialised");
}

// The cut counts characters before the encoding: 20 Cyrillic letters become 40 bytes.
QByteArray passwordBytes(const QString& password) { return password.left(MaxPasswordLength).toUtf8(); }

} // namespace

QByteArray hashEmployeePassword(const QString& password)
{
    initSodium();
    const QByteArray bytes = passwordBytes(password);
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a log-on stays well under a second on an office machine.
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QByteArray(out);
}

bool verifyEmployeePassword(const QVariant& pkey, const QString& password)
{
    const QByteArray stored = pkey.isNull() ? QByteArray() : pkey.toByteArray();
    const QByteArray bytes = passwordBytes(password);
    // With no stored hash there is nothing to verify, so only an empty entry matches.
    if (stored.isEmpty())
        return bytes.isEmpty();
    initSodium();
    // The stored value must be one zero-terminated hash string.
    if (stored.size() >= crypto_pwhash_STRBYTES || stored.contains('\0'))
        return false;
    // Salt and cost limits are read from the stored string, so hashes made with other limits still
    // verify.
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

std::optional<QString> checkEmployeePassword(Engine& engine, const QString& name, const QString& password)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = engine.query(QStringLiteral("SELECT EmployName, PKey FROM Employer WHERE EmployName=:EmployName"),
                               {{QStringLiteral("EmployName"), name}});
    if (!q.next())
        return std::nullopt;
    if (!verifyEmployeePassword(q.value(1), password))
        return std::nullopt;
    // Returns the name as stored in the row, without padding, and not as typed.
    return q.value(0).toString().trimmed();
}

bool setEmployeePassword(Engine& engine, const QString& name, const QString& password)
{
    // An empty password is hashed too, so PKey is no longer NULL afterwards.
    return engine.exec(
               QStringLiteral("UPDATE Employer SET PKey=:PKey WHERE EmployName=:EmployName"),
               {{QStringLiteral("PKey"), hashEmployeePassword(password)}, {QStringLiteral("EmployName"), name}}) > 0;
}

} // namespace velaris::db
