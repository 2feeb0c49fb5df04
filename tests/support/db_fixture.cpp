// Fresh databases for the two-driver test fixture.
#include "support/db_fixture.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>
#include <QCoreApplication>
#include <QRandomGenerator>

#include "db/bootstrap.h"
#include "db/schema.h"
#include "platform/messages.h"

namespace velaris::test {

namespace {
// Gives every test a database of its own and removes it afterwards. SetUp() makes an empty one and
// opens the engine; createSchema() then replaces it with a copy of a seeded template, which is
// built only if no template with the same key exists. Templates are shared between test programs,
// as a file in the temporary directory or as a database on the server, and a lock lets one program
// build while the others wait. Connections have to be closed before a database is replaced,
// renamed or dropped, which sets the order of most steps here.
QAtomicInt databaseCounter;
}

db::ConnectionTarget testServerTarget()
{
    const QString url = qEnvironmentVariable("VELARIS_TEST_PG");
    if (url.isEmpty())
        return {};
    return db::ConnectionTarget::parse(url);
}

db::ConnectionTarget createServerDatabase()
{
    db::ConnectionTarget admin = testServerTarget();
    // The process id separates programs running at once, the counter separates databases within
    // one program, and the random part helps when a process id comes round again. A name looks
    // like velaris_t_4711_0_52; dropStaleServerDatabases() reads the process id from its third
    // part, so the layout must stay in step.
    const QString name = QStringLiteral("velaris_t_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(databaseCounter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(1000000));
    db::Engine engine(admin);
    engine.open();
    engine.exec(QStringLiteral("CREATE DATABASE ") + name);
    // Copies the admin target and changes only the path, so the new target keeps the same user and
    // server.
    db::ConnectionTarget t = admin;
    t.path = admin.host() + QLatin1Char(':') + QString::number(admin.port()) + QLatin1Char('/') + name;
    return t;
}

void dropServerDatabase(const db::ConnectionTarget& target)
{
    // Connects through the admin target, because PostgreSQL does not drop the database a session
    // is connected to.
    db::Engine engine(testServerTarget());
    engine.open();
    // FORCE ends sessions a failed test may have left behind.
    engine.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + target.databaseName() +
                   QStringLiteral(" WITH (FORCE)"));
}

std::string driverTestName(const ::testing::TestParamInfo<db::Driver>& info)
{
    return info.param == db::Driver::Local ? "Local" : "Server";
}

void DbTest::SetUp()
{
    if (isLocal()) {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        target_ = db::ConnectionTarget::parse(dir_->path());
    } else {
        if (qEnvironmentVariableIsEmpty("VELARIS_TEST_PG")) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << "VELARIS_TEST_PG is not set (run the tests through scripts/with-postgres)";
            // Leaves SetUp() with engine_ still null, so a derived fixture has to test IsSkipped()
            // before it uses engine().
            GTEST_SKIP() << "VELARIS_TEST_PG is not set: no PostgreSQL server for this run";
        }
        try {
            target_ = createServerDatabase();
        } catch (const db::DbError& e) {
            FAIL() << "cannot create a test database: " << e.text().toStdString();
        }
        // Set only once the database exists. TearDown() goes by this name, so it drops nothing
        // after a skip or a failed creation, but still cleans up when only the opening below
        // fails.
        serverDatabase_ = target_.databaseName();
    }
    engine_ = std::make_unique<db::Engine>(target_);
    try {
        engine_->open();
    } catch (const db::DbError& e) {
        FAIL() << "cannot open the test database: " << e.text().toStdString();
    }
}

void DbTest::TearDown()
{
    // The engine goes first, so that its connection is closed before the server database is
    // dropped or the local directory is deleted.
    engine_.reset();
    if (!serverDatabase_.isEmpty()) {
        try {
            dropServerDatabase(target_);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << "cannot drop the test database: " << e.text().toStdString();
        }
    }
    dir_.reset();
}

QString DbTest::databaseArgument() const
{
    if (isLocal())
        return target_.path;
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(target_.user, target_.host())
        .arg(target_.port())
        .arg(target_.databaseName());
}

std::unique_ptr<db::Engine> DbTest::openSecondEngine() const
{
    auto e = std::make_unique<db::Engine>(target_);
    e->open();
    return e;
}

namespace {

// The name every template is seeded with; createSchema() changes it in the copy when a test asks
// for another.
const QString TemplateEmployee = QStringLiteral("Администратор");

void bootstrapInto(db::Engine& engine, const QString& employee)
{
    RecordingMessages messages;
    db::BootstrapOptions options;
    options.employee = employee;
    options.department = 1;
    const auto result = db::Bootstrap(engine, messages).run(options);
    // The bootstrap reports failure by its result and by messages. Turning both into a DbError
    // lets createSchema() catch it and fail the test with the reason.
    if (result != db::BootstrapResult::Done)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("bootstrap failed: ") + messages.shown.join('\n'));
}

// Databases of earlier test runs whose process is gone (a crash leaves them behind).
void dropStaleServerDatabases(db::Engine& admin)
{
    // An underscore matches any character in LIKE, hence the escapes. Templates, named
    // velaris_tpl_ and a key, do not match and are left alone.
    QSqlQuery q = admin.query(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'velaris\\_t\\_%'"));
    QStringList stale;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // For velaris_t_4711_0_52 the parts counted from 0 are velaris, t, 4711, 0 and 52, so part
        // 2 is the process id. While /proc has an entry for it, the database may be in use and is
        // kept.
        const QString pid = name.section(QLatin1Char('_'), 2, 2);
        if (!pid.isEmpty() && !QFileInfo::exists(QStringLiteral("/proc/") + pid))
            stale << name;
    }
    for (const QString& name : stale)
        admin.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

// Names the schema and the bootstrap a template was built by: the schema lists, and
// the build of the database library, so that a changed bootstrap builds a new one.
QString templateKey()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    // The closing separator keeps neighbouring texts apart: without it "ab" then "c" would hash
    // the same as "a" then "bc".
    auto add = [&](const QString& text) { h.addData(text.toUtf8() + '\x1f'); };
    for (const db::TableDef& t : db::tables())
        add(QString::fromLatin1(t.name));
    for (const db::ColumnDef& c : db::columns())
        add(QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(c.tableNo)
                .arg(QLatin1String(c.name))
                .arg(int(c.kind))
                .arg(c.size)
                .arg(c.defaultValue)
                .arg(c.key));
    for (const db::IndexDef& i : db::indexes())
        add(QStringLiteral("%1 %2 %3").arg(i.tableNo).arg(QLatin1String(i.name), QLatin1String(i.columns)));
    for (const db::UpgradeStatement& u : db::upgradeStatements())
        add(QString::fromUtf8(u.sql) + QString::number(u.tag));
    add(QString::number(db::SchemaVersion) + QString::number(db::currentLayoutStamp()));
    // The schema lists do not show a change in the bootstrap code itself; the library's
    // modification time does.
    const QFileInfo library(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/libvelaris_db.a"));
    if (library.exists())
        add(QString::number(library.lastModified().toMSecsSinceEpoch()));
    // Sixteen hex digits keep names short: with the prefix velaris_tpl_ that is 28 characters,
    // well within PostgreSQL's limit of 63.
    return QString::fromLatin1(h.result().toHex().left(16));
}

// One seeded database per schema and driver, built by the bootstrap the first time
// and copied for every later test, also by the other test programs of the run: the
// copy is many times faster than creating 47 tables again.
struct SchemaTemplate {
    // Both names stay empty until the first request; after that this program returns them without
    // hashing or locking again.
    QString localPath;
    QString serverName;

    QString localFile()
    {
        if (!localPath.isEmpty())
            return localPath;
        const QString key = templateKey();
        QDir dir(QDir::temp().filePath(QStringLiteral("velaris-test-templates")));
        dir.mkpath(QStringLiteral("."));
        const QString file = dir.filePath(QStringLiteral("WinData-%1.db").arg(key));
        // One test program builds it, the others wait for it.
        QLockFile lock(file + QStringLiteral(".lock"));
        // A lock file older than 60 seconds counts as left behind and may be taken over, so a
        // build has to finish well within that time.
        lock.setStaleLockTime(60000);
        lock.lock();
        // Checked only after the lock is held, since another program may have built the file while
        // this one waited.
        if (!QFileInfo::exists(file)) {
            // Built aside and renamed into place, so a test never copies half a file.
            QTemporaryDir build(dir.filePath(QStringLiteral("build-XXXXXX")));
            {
                db::Engine engine(db::ConnectionTarget::parse(build.path()));
                engine.open();
                bootstrapInto(engine, TemplateEmployee);
            } // the last connection folds the WAL back into the file
            QFile::rename(QDir(build.path()).filePath(QStringLiteral("WinData.db")), file);
            // Templates of other builds older than a day are of no more use.
            for (const QFileInfo& old : dir.entryInfoList({QStringLiteral("WinData-*.db")}, QDir::Files))
                if (old.fileName() != QFileInfo(file).fileName() &&
                    old.lastModified() < QDateTime::currentDateTime().addDays(-1))
                    QFile::remove(old.filePath());
        }
        localPath = file;
        return localPath;
    }

    QString server()
    {
        if (!serverName.isEmpty())
            return serverName;
        const QString name = QStringLiteral("velaris_tpl_") + templateKey();
        // The advisory lock taken below belongs to this session, so this connection must stay open
        // until the build is over. If the build throws, the lock ends with the connection.
        db::Engine admin(testServerTarget());
        admin.open();
        // One test program builds the template; the others wait for it.
        admin.scalar(QStringLiteral("SELECT pg_advisory_lock(74616)"));
        if (admin
                .scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = :n"),
                        {{QStringLiteral("n"), name}})
                .toInt() == 0) {
            dropStaleServerDatabases(admin);
            // Built under a throw-away name and renamed when complete, so the template name never
            // stands for a half-built database. What a crash leaves behind still matches the
            // pattern for stale databases and can be dropped later.
            const db::ConnectionTarget t = createServerDatabase();
            {
                // The inner block closes this engine before the rename, which PostgreSQL refuses
                // while sessions are connected to the database.
                db::Engine engine(t);
                engine.open();
                bootstrapInto(engine, TemplateEmployee);
            }
            admin.exec(QStringLiteral("ALTER DATABASE ") + t.databaseName() + QStringLiteral(" RENAME TO ") + name);
        }
        admin.scalar(QStringLiteral("SELECT pg_advisory_unlock(74616)"));
        serverName = name;
        return serverName;
    }
};

SchemaTemplate& schemaTemplate()
{
    // Created at the first call and kept until the program ends, so all suites of one program
    // share the same template names.
    static SchemaTemplate instance;
    return instance;
}

} // namespace

void copySeededLocalDatabase(const QString& dir)
{
    // QFile::copy() does not overwrite, so an existing file has to go first.
    QFile::remove(QDir(dir).filePath(QStringLiteral("WinData.db")));
    if (!QFile::copy(schemaTemplate().localFile(), QDir(dir).filePath(QStringLiteral("WinData.db"))))
        throw std::runtime_error("cannot copy the seeded database");
    // The copy must be writable for its owner whatever permissions came over from the template.
    QFile(QDir(dir).filePath(QStringLiteral("WinData.db")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DbTest::createSchema(const QString& employee)
{
    try {
        // The database is about to be replaced under this engine. The object itself stays, so
        // references from engine() remain valid once it is opened again.
        engine_->close();
        if (isLocal()) {
            // Fetched before anything is deleted, so a failed template build leaves the test's own
            // database in place.
            const QString source = schemaTemplate().localFile();
            // The side files belong to the old database; a leftover -wal could be applied to the
            // new copy and damage it.
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(QDir(target_.path).filePath(QStringLiteral("WinData.db") + QLatin1String(suffix)));
            ASSERT_TRUE(QFile::copy(source, QDir(target_.path).filePath(QStringLiteral("WinData.db"))));
        } else {
            const QString source = schemaTemplate().server();
            // The new database takes the same name, so target_ and serverDatabase_ stay right, but
            // the name must be free first.
            dropServerDatabase(target_);
            db::Engine admin(testServerTarget());
            admin.open();
            // PostgreSQL copies a template only while nobody else is connected to it, which is why
            // server() closes its building engine.
            admin.exec(QStringLiteral("CREATE DATABASE ") + serverDatabase_ + QStringLiteral(" TEMPLATE ") + source);
        }
        engine_->open();
        // The template key does not include the employee, so one template serves every name and
        // only the copy is changed.
        if (employee != TemplateEmployee)
            engine_->exec(QStringLiteral("UPDATE Employer SET EmployName = :n"), {{QStringLiteral("n"), employee}});
    } catch (const db::DbError& e) {
        FAIL() << "cannot create the schema: " << e.text().toStdString();
    }
}

} // namespace velaris::test
