// The SMTP/IMAP mail transport against a scripted mail server on loopback: a package
// sent, listed by subject with its sender, fetched byte for byte and within the size
// cap, deleted and put aside; the failures with their messages; TLS; the password file.
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/mail_internet.h"
#include "support/mail_server.h"

using namespace velaris;
using velaris::test::ScriptedMailServer;

namespace {

const QString MailSubject = "Velarix Special Message";
const QString Password1 = "secret one";
const QString Password2 = "secret:two";

QStringList users() { return {"dep1:" + Password1, "dep2:" + Password2}; }

InternetMailAccount account(const ScriptedMailServer& server, const QString& user, const QString& password)
{
    return {server.imapUrl(), server.smtpUrl(), user, password, user + "@velaris.test", {}, DefaultAsideFolder};
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(size);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

class MailInternetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.running()); }

    std::unique_ptr<MailTransport> transport(const QString& user, const QString& password)
    {
        return makeInternetTransport(account(server_, user, password));
    }
    void sendFromDep2(const QString& subject, const QByteArray& bytes)
    {
        auto dep2 = transport("dep2", Password2);
        dep2->send("dep1@velaris.test", subject, writeFile(files_, "Velarix.vx", bytes));
    }

    QTemporaryDir files_;
    ScriptedMailServer server_{users()};
};

} // namespace

TEST_F(MailInternetTest, PackageTravelsByteForByteWithinTheCap)
{
    // Not a multiple of three, every byte value, many base64 lines.
    const QByteArray package = randomBytes(100003);
    sendFromDep2(MailSubject, package);
    sendFromDep2("Другая тема", "other");

    auto dep1 = transport("dep1", Password1);
    dep1->logOn();
    const auto messages = dep1->list(MailSubject);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].subject, MailSubject);
    EXPECT_EQ(messages[0].sender, "dep2@velaris.test");
    EXPECT_TRUE(messages[0].sent.isValid());
    ASSERT_EQ(messages[0].attachments.size(), 1u);
    EXPECT_EQ(messages[0].attachments[0].name, "Velarix.vx");
    EXPECT_NEAR(double(messages[0].attachments[0].size), double(package.size()), package.size() / 100.0);

    const QString target = files_.filePath("in.vx");
    EXPECT_EQ(errorOf([&] { dep1->fetch(messages[0], 0, target, package.size() - 1); }),
              "Не удалось принять сообщение!");
    EXPECT_FALSE(QFile::exists(target)) << "nothing of a refused attachment is left";
    EXPECT_EQ(errorOf([&] { dep1->fetch(messages[0], 1, target, package.size()); }), "Не удалось принять сообщение!");
    dep1->fetch(messages[0], 0, target, package.size());
    EXPECT_EQ(readAll(target), package);

    // A subject beyond ASCII is found by its decoded text.
    const auto other = dep1->list("Другая тема");
    ASSERT_EQ(other.size(), 1u);
    dep1->fetch(other[0], 0, target, 100);
    EXPECT_EQ(readAll(target), "other");

    dep1->remove(messages[0]);
    EXPECT_TRUE(dep1->list(MailSubject).empty());
    EXPECT_EQ(server_.messages("dep1").size(), 1) << "only the removed message is gone";
    dep1->logOff();
}

TEST_F(MailInternetTest, PutAsideMovesOrCopiesIntoTheFolder)
{
    for (const QStringList& options : {QStringList{}, QStringList{"--no-move"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        ScriptedMailServer server(users(), options);
        ASSERT_TRUE(server.running());
        auto dep2 = makeInternetTransport(account(server, "dep2", Password2));
        dep2->send("dep1@velaris.test", MailSubject, writeFile(files_, "Velarix.vx", "first"));
        dep2->send("dep1@velaris.test", MailSubject, writeFile(files_, "Velarix.vx", "second"));

        auto dep1 = makeInternetTransport(account(server, "dep1", Password1));
        dep1->logOn();
        auto messages = dep1->list(MailSubject);
        ASSERT_EQ(messages.size(), 2u);
        dep1->putAside(messages[0]);
        messages = dep1->list(MailSubject);
        ASSERT_EQ(messages.size(), 1u);
        dep1->fetch(messages[0], 0, files_.filePath("in.vx"), 100);
        EXPECT_EQ(readAll(files_.filePath("in.vx")), "second");
        EXPECT_EQ(server.messages("dep1").size(), 1);
        const QStringList aside = server.messages("dep1", DefaultAsideFolder);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(readAll(server.root() + "/dep1/" + DefaultAsideFolder + "/" + aside[0]).contains("Zmlyc3Q="))
            << "the first message, \"first\" in base64";
    }
}

TEST_F(MailInternetTest, FailuresGiveTheirMessages)
{
    const QString package = writeFile(files_, "Velarix.vx", "data");
    const QString connect = "Не могу подключиться к почтовому отделению";
    EXPECT_EQ(errorOf([&] { transport("dep1", "wrong")->logOn(); }), connect);
    EXPECT_EQ(errorOf([&] { transport("nobody", Password1)->logOn(); }), connect);
    InternetMailAccount closed = account(server_, "dep1", Password1);
    closed.imapUrl = "imap://127.0.0.1:1";
    EXPECT_EQ(errorOf([&] { makeInternetTransport(closed)->logOn(); }), connect);

    EXPECT_EQ(errorOf([&] { transport("dep2", Password2)->send("dep9@velaris.test", MailSubject, package); }),
              "Адрес получателя не найден!");
    EXPECT_EQ(errorOf([&] { transport("dep2", Password2)->send("dep1>\r\nRCPT TO:<dep2", MailSubject, package); }),
              "Адрес получателя не найден!");
    EXPECT_EQ(errorOf([&] { transport("dep2", "wrong")->send("dep1@velaris.test", MailSubject, package); }),
              "Не удалось отправить сообщение!");
    EXPECT_EQ(errorOf([&] { transport("dep2", Password2)->send("dep1@velaris.test", MailSubject, package + ".no"); }),
              "Не удалось отправить сообщение!");
    EXPECT_TRUE(server_.messages("dep1").isEmpty() && server_.messages("dep2").isEmpty());

    InternetMailAccount withPassword = account(server_, "dep1", Password1);
    withPassword.imapUrl = "imap://dep1:secret@127.0.0.1:1";
    EXPECT_TRUE(errorOf([&] { makeInternetTransport(withPassword); }).startsWith("Неверный адрес почтового сервера"));
}

TEST(MailTlsTest, ImapsAndSmtpsTrustOnlyAVerifiedServer)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-addext",
                              "subjectAltName=IP:127.0.0.1,DNS:localhost", "-days", "2", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().data();
    ScriptedMailServer server(users(), {"--tls=" + cert + "," + key});
    ASSERT_TRUE(server.running());
    const QString package = writeFile(dir, "Velarix.vx", "over tls");

    InternetMailAccount dep2 = account(server, "dep2", Password2);
    EXPECT_EQ(errorOf([&] { makeInternetTransport(dep2)->send("dep1@velaris.test", MailSubject, package); }),
              "Не удалось отправить сообщение!")
        << "a certificate nobody vouches for is refused";
    InternetMailAccount dep1 = account(server, "dep1", Password1);
    EXPECT_EQ(errorOf([&] { makeInternetTransport(dep1)->logOn(); }), "Не могу подключиться к почтовому отделению");

    dep2.caFile = dep1.caFile = cert;
    makeInternetTransport(dep2)->send("dep1@velaris.test", MailSubject, package);
    auto transport = makeInternetTransport(dep1);
    transport->logOn();
    const auto messages = transport->list(MailSubject);
    ASSERT_EQ(messages.size(), 1u);
    transport->fetch(messages[0], 0, dir.filePath("in.vx"), 100);
    EXPECT_EQ(readAll(dir.filePath("in.vx")), "over tls");
}

TEST(MailPasswordTest, OnlyAFileOfItsOwnerIsRead)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "password", "s3cret word\r\nignored\n");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readMailPassword(file), "s3cret word");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(errorOf([&] { readMailPassword(file); }).startsWith("Файл пароля почты доступен другим пользователям"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_TRUE(errorOf([&] { readMailPassword(file); }).startsWith("Файл пароля почты доступен другим пользователям"));
    EXPECT_TRUE(errorOf([&] { readMailPassword(dir.filePath("none")); }).startsWith("Не найден файл пароля почты"));
}
