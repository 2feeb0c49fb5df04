// The scripted SMTP + IMAP server of tests/support/mail_server.py, started on free
// loopback ports for one test. Its mailboxes are folders under root():
// <user>/<folder>/<uid>.eml.
#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velaris::test {

class ScriptedMailServer {
public:
    // `users` as "name:password"; each gets a mailbox. `options`: "--no-move", "--tls=CERT,KEY".
    explicit ScriptedMailServer(const QStringList& users, const QStringList& options = {})
        : tls_(!options.filter(QStringLiteral("--tls=")).isEmpty())
    {
        for (const QString& user : users)
            QDir(root_.path()).mkpath(user.section(QLatin1Char(':'), 0, 0));
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments(
            QStringList{QStringLiteral(VELARIS_SOURCE_DIR "/tests/support/mail_server.py"), root_.path()} + users +
            options);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
            return;
        const QStringList words = QString::fromLatin1(process_.readLine()).split(QLatin1Char(' '));
        if (words.size() == 4) {
            smtpPort_ = words[1].toInt();
            imapPort_ = words[3].trimmed().toInt();
        }
    }
    ~ScriptedMailServer()
    {
        process_.closeWriteChannel(); // the script ends when its input does
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }

    bool running() const { return smtpPort_ > 0 && imapPort_ > 0; }
    QString imapUrl() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "imaps" : "imap").arg(imapPort_); }
    QString smtpUrl() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "smtps" : "smtp").arg(smtpPort_); }
    QString root() const { return root_.path(); }
    // The message files of a user's folder.
    QStringList messages(const QString& user, const QString& folder = QStringLiteral("INBOX")) const
    {
        return QDir(root_.filePath(user + QLatin1Char('/') + folder)).entryList({QStringLiteral("*.eml")}, QDir::Files);
    }

private:
    bool tls_;
    QTemporaryDir root_;
    QProcess process_;
    int smtpPort_ = 0;
    int imapPort_ = 0;
};

} // namespace velaris::test
