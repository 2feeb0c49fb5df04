// The mail exchange between two installations over the SMTP/IMAP transport the machine
// settings choose, against the scripted mail server on loopback.
#include <QFile>
#include <gtest/gtest.h>

#include "departments.h"
#include "exchange/mail_exchange.h"
#include "platform/mail_internet.h"
#include "platform/registry.h"
#include "support/mail_server.h"

using namespace velaris;
using namespace velaris::exchange;
using velaris::test::ScriptedMailServer;

namespace {

// Two departments share one scripted mail server and one set of machine settings, so the settings
// are rewritten for the department whose turn it is before its transport is opened. The passwords
// come from files that other users must not be able to read. One test follows an invoice to the
// partner and its confirmation back, and the other checks that a password file with open
// permissions stops the run before anything is sent.
const QString Password1 = "secret one";
// Contains the same colon that users() puts between name and password, so the entry
// "dep2:secret:two" works only if it is split at the first colon.
const QString Password2 = "secret:two";

QStringList users() { return {"dep1:" + Password1, "dep2:" + Password2}; }

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
// file is closed on return, so it can be read by its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// Gives the text of a UserError, or an empty string when nothing was thrown. Other exceptions pass
// through and fail the test.
template <typename F>
QString errorOf(F&& action)
{
    try {
        action();
    } catch (const UserError& e) {
        return e.text();
    }
    return {};
}

class MailInternetExchangeTest : public test::DepartmentsTest {
protected:
    void SetUp() override
    {
        DepartmentsTest::SetUp();
        // After a skip or fatal failure in the base SetUp the departments cannot be relied on, and
        // control still returns here, so this has to stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(server_.running());
        for (int no : {1, 2}) {
            const QString other = QString::number(3 - no);
            db::writeSettingText(*dep(no).engine, "Конфигурация MsMail" + other, "dep" + QString::number(no));
            db::writeSettingText(*dep(no).engine, "Почтовый адрес" + other, "dep" + other);
            // The file ends with a line break, as one made in an editor would, and the login must
            // still work with the password alone.
            passwordFiles_[no] =
                writeFile(files_, "password" + QString::number(no), (no == 1 ? Password1 : Password2).toUtf8() + "\n");
            // Access is narrowed to the owner, because a file readable by others is refused, as
            // the last test shows.
            QFile::setPermissions(passwordFiles_[no], QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    void TearDown() override
    {
        // The machine settings are kept outside the fixture and would otherwise stay behind for
        // later tests, pointing at a server that is gone.
        for (const char* key : {mailkey::ImapUrl, mailkey::SmtpUrl, mailkey::User, mailkey::PasswordFile})
            Registry().remove(Hive::Machine, QString::fromLatin1(key));
        DepartmentsTest::TearDown();
    }

    // Department `no`'s machine settings, then its mail exchange with the other one.
    MailReport mail(int no)
    {
        Registry registry;
        // All four values are written on each call, since the previous call may have left the
        // other department's user and password file in place.
        registry.writeText(Hive::Machine, mailkey::ImapUrl, server_.imapUrl());
        registry.writeText(Hive::Machine, mailkey::SmtpUrl, server_.smtpUrl());
        registry.writeText(Hive::Machine, mailkey::User, "dep" + QString::number(no));
        registry.writeText(Hive::Machine, mailkey::PasswordFile, passwordFiles_[no]);
        Installation inst = dep(no).installation();
        // The account is taken from the department's own database and the servers and login from
        // the registry, so both must be ready before the transport is opened.
        auto transport = openMailTransport(registry, mailAccount(inst.engine, 3 - no));
        return runMailExchange(inst, 3 - no, *transport);
    }

    ScriptedMailServer server_{users()};
    QTemporaryDir files_;
    std::map<int, QString> passwordFiles_;
};

} // namespace

VELARIS_DB_TEST_P(MailInternetExchangeTest, PackagesTravelBothWaysAndAreAcknowledged)
{
    addInvoice(*dep(2).engine, 5, 2, QDateTime(QDate(2026, 11, 30), QTime(12, 0)));

    const MailReport first = mail(2);
    EXPECT_TRUE(first.ok()) << first.mailError.toStdString() << " " << first.lastMessage.toStdString();
    // Department 2's package is waiting in the partner's mailbox on the server; the next run reads
    // it from there.
    ASSERT_EQ(server_.messages("dep1").size(), 1);

    const MailReport second = mail(1);
    EXPECT_TRUE(second.ok()) << second.mailError.toStdString() << " " << second.lastMessage.toStdString();
    EXPECT_EQ(second.received, 1);
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
    EXPECT_TRUE(server_.messages("dep1").isEmpty()) << "an applied message is deleted";
    ASSERT_EQ(server_.messages("dep2").size(), 1);

    // The third run picks up department 1's package, and the acknowledgement inside it sets Podt
    // for the invoice.
    const MailReport third = mail(2);
    EXPECT_EQ(third.received, 1);
    EXPECT_EQ(third.exchange.read.confirmed, 1);
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=1 AND Podt=1 AND Typ=1"), 1);
}

VELARIS_DB_TEST_P(MailInternetExchangeTest, AnOpenPasswordFileStopsTheRun)
{
    // Adds read access for other users to an otherwise correct file, so the permissions are the
    // one thing that differs from the run that succeeds.
    QFile::setPermissions(passwordFiles_[2], QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(errorOf([&] { mail(2); }).startsWith("Файл пароля почты доступен другим пользователям"));
    // The refusal must come before sending: no message may have reached the partner's mailbox.
    EXPECT_TRUE(server_.messages("dep1").isEmpty());
}

INSTANTIATE_DB_SUITE(MailInternetExchangeTest);
