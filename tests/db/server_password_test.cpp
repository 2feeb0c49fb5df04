// The server password in the password file: private mode, escapes, other entries kept.
#include "db/server_password.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velaris::db;

namespace {

// Each test points PGPASSFILE at a path inside its own temporary directory, so storing and reading
// a password work on that file and not on the user's. The tests write through storeServerPassword,
// then check both the raw bytes of the file and what readServerPassword returns, because either
// side alone could hide an escaping mistake that the other one undoes.
class ServerPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("PGPASSFILE");
        // The folder "sub" is not created here, so the first store in a test also has to create
        // the parent folder.
        path = dir.filePath(QStringLiteral("sub/pgpass"));
        qputenv("PGPASSFILE", path.toUtf8());
    }
    void TearDown() override
    {
        if (saved.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", saved);
    }
    // A missing file and an empty one both give an empty array, so an empty result also means that
    // nothing was written.
    QByteArray content()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QByteArray saved;
    QString path;
};

const ServerAccount Office{QStringLiteral("db.office"), 5433, QStringLiteral("windata"), QStringLiteral("sales")};

TEST_F(ServerPasswordTest, StoresInAPrivateFileAndReadsBack)
{
    EXPECT_EQ(passwordFilePath(), path);
    EXPECT_TRUE(readServerPassword(Office).isEmpty());
    // The password is the six characters p:a\ss, holding both characters that have a meaning in
    // the file format: the colon separates fields and the backslash escapes.
    ASSERT_TRUE(storeServerPassword(Office, QStringLiteral("p:a\\ss")));
    EXPECT_EQ(content(), QByteArray("db.office:5433:windata:sales:p\\:a\\\\ss\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits. libpq ignores a password file that group or others can
    // access, so the mode must be 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readServerPassword(Office), QStringLiteral("p:a\\ss"));
}

TEST_F(ServerPasswordTest, ReplacesOnlyItsOwnLine)
{
    // This test writes the file itself before any store, so it needs the folder first.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# other programs' entries\nother:5432:*:bob:bobpw\n");
    f.close();

    ASSERT_TRUE(storeServerPassword(Office, QStringLiteral("one")));
    // The second store must replace the line of the first; otherwise "one" would remain in the
    // file and could be found first.
    ASSERT_TRUE(storeServerPassword(Office, QStringLiteral("пароль")));
    EXPECT_EQ(content(), QByteArray("# other programs' entries\nother:5432:*:bob:bobpw\n") +
                             QByteArray("db.office:5433:windata:sales:") + QStringLiteral("пароль").toUtf8() + "\n");
    EXPECT_EQ(readServerPassword(Office), QStringLiteral("пароль"));
    // The database field of the entry is *, so "any" matches, while the user field still has to be
    // bob.
    EXPECT_EQ(readServerPassword({QStringLiteral("other"), 5432, QStringLiteral("any"), QStringLiteral("bob")}),
              QStringLiteral("bobpw"));
    EXPECT_TRUE(
        readServerPassword({QStringLiteral("other"), 5432, QStringLiteral("any"), QStringLiteral("eve")}).isEmpty());

    // An empty password removes the entry.
    ASSERT_TRUE(storeServerPassword(Office, QString()));
    EXPECT_TRUE(readServerPassword(Office).isEmpty());
    EXPECT_TRUE(content().contains("bobpw"));
}

TEST_F(ServerPasswordTest, RefusesALineBreakInThePassword)
{
    // Written as it stands, the text after the line break would become an entry of its own for the
    // host "other".
    EXPECT_FALSE(storeServerPassword(Office, QStringLiteral("a\nother:5432:*:*:x")));
    EXPECT_TRUE(content().isEmpty());
}

// A link planted where a predictable temporary file would go must not carry the
// password elsewhere, nor truncate what it points to.
TEST_F(ServerPasswordTest, PlantedLinkBesideTheFileIsNotFollowed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me\n");
    v.close();
    // The links are sub/pgpass.velaris-tmp and sub/pgpass.tmp, both leading to the victim file.
    for (const char* suffix : {".velaris-tmp", ".tmp"})
        ASSERT_TRUE(QFile::link(victim, path + QLatin1String(suffix)));
    ASSERT_TRUE(storeServerPassword(Office, QStringLiteral("секрет")));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep me\n"));
    // Renaming a planted link over the target would leave a link here instead of a regular file.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    // Qt reports the current user's rights in the User bits besides the Owner bits, so those are
    // masked out; a right for group or others would still show.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readServerPassword(Office), QStringLiteral("секрет"));
}

} // namespace
