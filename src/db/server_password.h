// The database server password, never stored in the clear: kept in PostgreSQL's own
// password file (~/.pgpass or $PGPASSFILE, mode 0600), which libpq also reads itself.
#pragma once

#include <QString>

namespace velaris::db {

// Whom a password belongs to: one line of the password file.
struct ServerAccount {
    QString host;
    int port = 5432;
    QString database;
    QString user;
};

// The password file in use: $PGPASSFILE, else ~/.pgpass.
QString passwordFilePath();

// Stores the password of the account, replacing an earlier line of the same account;
// an empty password removes the line. The file is created with mode 0600 and its
// other lines are kept. Returns false when the file cannot be written.
bool storeServerPassword(const ServerAccount& account, const QString& password);

// The password of the account as libpq would find it ("*" matches anything); empty
// when there is none.
QString readServerPassword(const ServerAccount& account);

} // namespace velaris::db
