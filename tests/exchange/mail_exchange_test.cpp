// The mail exchange between two installations over the shared-directory transport:
// packages of the partner applied and acknowledged, messages of strangers left
// alone, unusable messages put aside without stopping the others.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "departments.h"
#include "exchange/mail_exchange.h"

using namespace velaris;
using namespace velaris::exchange;
using velaris::test::DepartmentsTest;

namespace {

// Departments 1 and 2 exchange packages as message files in directories under one temporary root,
// where each department's mailbox is a subdirectory named dep1 or dep2. SetUp gives both their
// mail settings and mailboxes, mail(no) runs one full exchange for a department, and inbox and
// drop look into a mailbox or plant a message in it. A confirmation takes three runs: the
// sender's, the partner's, and the sender's again. Department 3 is left without mail settings for
// the test that needs them missing.
class MailTest : public DepartmentsTest {
protected:
    void SetUp() override
    {
        DepartmentsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the code below would use departments that were not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int no : {1, 2}) {
            // Gives the partner's number: 2 for department 1 and 1 for department 2.
            const int other = 3 - no;
            // Both settings are named after the partner but hold different things. Department 1
            // has "dep1", its own mailbox, under the first name ending in 2, and "dep2", the
            // partner's address, under the second.
            db::writeSettingText(*dep(no).engine, "Конфигурация MsMail" + QString::number(other),
                                 "dep" + QString::number(no));
            db::writeSettingText(*dep(no).engine, "Почтовый адрес" + QString::number(other),
                                 "dep" + QString::number(other));
            QDir().mkpath(QDir(root_.path()).filePath("dep" + QString::number(no)));
        }
    }

    MailReport mail(int no)
    {
        Installation inst = dep(no).installation();
        auto transport = makeDirectoryTransport(root_.path(), "dep" + QString::number(no));
        return runMailExchange(inst, 3 - no, *transport);
    }

    // The sub path is appended as it stands, so it needs its leading slash, as in "/failed". A
    // directory that does not exist gives an empty list, and names come back sorted.
    QStringList inbox(int no, const QString& sub = {})
    {
        return QDir(QDir(root_.path()).filePath("dep" + QString::number(no) + sub)).entryList({"*.msg"}, QDir::Files);
    }

    // A message written by hand into department 1's inbox.
    void drop(const QString& name, const QByteArray& from, const QList<QByteArray>& attachments)
    {
        // Header lines, an empty line, then the attachments one after another with nothing between
        // them; the sizes in the header tell where each ends. For "one" and "two" there are two
        // Attachment lines of size 3 and the body "onetwo".
        QByteArray text = "VELARIS-MAIL 1\nFrom: " + from + "\nSubject: " + MailSubject.toUtf8() +
                          "\nDate: 2026-12-01T08:00:00.000\n";
        for (const QByteArray& a : attachments)
            text += "Attachment: " + QByteArray::number(a.size()) + " Velarix.vx\n";
        text += "\n";
        for (const QByteArray& a : attachments)
            text += a;
        QFile f(QDir(root_.path()).filePath("dep1/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir root_;
};

} // namespace

VELARIS_DB_TEST_P(MailTest, PackagesTravelBothWaysAndAreAcknowledged)
{
    addInvoice(*dep(2).engine, 5, 2, QDateTime(QDate(2026, 11, 30), QTime(12, 0)));

    const MailReport first = mail(2);
    EXPECT_TRUE(first.ok()) << first.mailError.toStdString();
    EXPECT_EQ(first.received, 0);
    // Fatal on purpose: without the message in department 1's mailbox the following runs would
    // have nothing to show.
    ASSERT_EQ(inbox(1).size(), 1);

    const MailReport second = mail(1);
    EXPECT_TRUE(second.ok()) << second.mailError.toStdString();
    EXPECT_EQ(second.received, 1);
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
    EXPECT_TRUE(inbox(1).isEmpty()) << "an applied message is deleted";
    ASSERT_EQ(inbox(2).size(), 1);

    // The acknowledgement came in the package department 1 sent during its own run, so the invoice
    // is confirmed on department 2's second run.
    const MailReport third = mail(2);
    EXPECT_EQ(third.exchange.read.confirmed, 1);
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=1 AND Podt=1 AND Typ=1"), 1);
}

VELARIS_DB_TEST_P(MailTest, OnlyUsableMessagesOfThePartnerAreApplied)
{
    addInvoice(*dep(2).engine, 5, 2, QDateTime(QDate(2026, 11, 30), QTime(12, 0)));
    mail(2); // the good package, sent now: later than the hand-made ones
    drop("a-stranger.msg", "evil", {"whatever"});
    // A package message must carry exactly one attachment to be usable; this one has the right
    // sender but two.
    drop("b-two.msg", "dep2", {"one", "two"});
    drop("c-damaged.msg", "dep2", {QByteArray(300, 'x')});

    // Four messages are waiting: one is applied, two are put aside and the stranger's is neither,
    // so it is missing from both counts.
    const MailReport report = mail(1);
    EXPECT_EQ(report.received, 1);
    EXPECT_EQ(report.putAside, 2);
    // The error is reported although the run carried on, so a put-aside message does not go
    // unnoticed.
    EXPECT_EQ(report.mailError, "Не удалось принять сообщение!");
    EXPECT_TRUE(report.sent) << "a bad message does not stop the exchange";
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
    EXPECT_EQ(inbox(1), QStringList{"a-stranger.msg"}) << "a stranger's message is not ours to judge";
    EXPECT_EQ(inbox(1, "/failed"), QStringList({"b-two.msg", "c-damaged.msg"}));
}

VELARIS_DB_TEST_P(MailTest, MissingMailSettingsAreCreatedAndNamed)
{
    db::Engine& e3 = *dep(3).engine;
    Installation inst = dep(3).installation();
    auto transport = makeDirectoryTransport(root_.path(), "dep3");
    try {
        // SetUp prepares departments 1 and 2, so department 3 has neither setting. The missing
        // ones are reported one at a time, and each is created on the way so that the user finds
        // it there to fill in.
        runMailExchange(inst, 1, *transport);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "В системной информации отсутствует название конфигурации для работы с MSMail.");
    }
    EXPECT_TRUE(db::readSetting(e3, "Конфигурация MsMail1").exists);
    // Filling in the first setting lets the second run get as far as the missing address.
    db::writeSettingText(e3, "Конфигурация MsMail1", "dep3");
    try {
        runMailExchange(inst, 1, *transport);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "В системной информации отсутствует почтовый адрес отдела.");
    }
    EXPECT_TRUE(db::readSetting(e3, "Почтовый адрес1").exists);
}

INSTANTIATE_DB_SUITE(MailTest);
