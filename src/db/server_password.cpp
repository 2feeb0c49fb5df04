// The server password in PostgreSQL's password file.
#include "db/server_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QtGlobal>

namespace velaris::db {

namespace {

// Fields of one line: host, port, database, user, password.
using Fields = QStringList;

QString escape(const QString& field)
{
    QString out;
    for (QChar c : field) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

Fields split(const QString& line)
{
    Fields fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size())
            fields.last().append(line.at(++i));
        else if (c == QLatin1Char(':') && fields.size() < 5)
            fields.append(QString());
        else
            fields.last().append(c);
    }
    return fields;
}

Fields accountFields(const ServerAccount& account)
{
    return {account.host, QString::number(account.port), account.database, account.user};
}

bool isEntry(const QString& line) { return !line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')); }

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Writes the whole file readable by its owner only, replacing the old one at once.
// QSaveFile writes a fresh temporary file of an unguessable name, so no link planted
// beside the file can redirect the password.
bool writePrivateFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Before the content: the password is never in a file others can read.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString passwordFilePath()
{
    const QString file = qEnvironmentVariable("PGPASSFILE");
    return file.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : file;
}

bool storeServerPassword(const ServerAccount& account, const QString& password)
{
    // A line break would split the entry and leave half of it readable as another.
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        return false;
    const QString path = passwordFilePath();
    const Fields wanted = accountFields(account);
    QStringList kept;
    for (const QString& line : readLines(path)) {
        if (isEntry(line) && split(line).mid(0, 4) == wanted)
            continue;
        kept.append(line);
    }
    if (!password.isEmpty()) {
        QStringList fields;
        for (const QString& field : wanted)
            fields.append(escape(field));
        fields.append(escape(password));
        kept.append(fields.join(QLatin1Char(':')));
    }
    QByteArray content = kept.join(QLatin1Char('\n')).toUtf8();
    if (!content.isEmpty())
        content.append('\n');
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (writePrivateFile(path, content))
        return true;
    qWarning("server password: cannot write %s", qUtf8Printable(path));
    return false;
}

QString readServerPassword(const ServerAccount& account)
{
    const Fields wanted = accountFields(account);
    for (const QString& line : readLines(passwordFilePath())) {
        if (!isEntry(line))
            continue;
        const Fields fields = split(line);
        if (fields.size() != 5)
            continue;
        bool match = true;
        for (int i = 0; i < 4 && match; ++i)
            match = fields.at(i) == QLatin1String("*") || fields.at(i) == wanted.at(i);
        if (match)
            return fields.at(4);
    }
    return {};
}

} // namespace velaris::db
