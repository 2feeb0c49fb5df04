// The demo data of a new firm: loaded once, offered only to an empty catalogue, and
// reachable through "velaris-cli init --demo".
#include "app/demo_data.h"

#include "db/engine.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

#include <QCoreApplication>
#include <QProcess>

using namespace velaris;
using velaris::test::DbTest;

namespace {

using DemoDataTest = DbTest;

int count(db::Engine& e, const QString& sql) { return e.scalar(sql).toInt(); }

// The schemes that loadDemoData writes for department 1 are stored under invoice number 0.
const QString Schemes = QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND Department=1");

VELARIS_DB_TEST_P(DemoDataTest, LoadsCatalogueAndSchemesOnce)
{
    createSchema();
    ASSERT_TRUE(app::catalogueIsEmpty(engine()));

    const app::DemoLoad first = app::loadDemoData(engine(), 1);
    EXPECT_GT(first.catalogueRows, 0);
    EXPECT_EQ(first.schemes, 6);
    EXPECT_FALSE(app::catalogueIsEmpty(engine()));
    EXPECT_EQ(count(engine(), Schemes), 6);
    // Counted before the second load, so that duplicated articles show up even if that load
    // reports zero rows.
    const int articles = count(engine(), QStringLiteral("SELECT COUNT(*) FROM TypeProf"));

    const app::DemoLoad again = app::loadDemoData(engine(), 1);
    EXPECT_EQ(again.catalogueRows, 0);
    EXPECT_EQ(again.schemes, 0);
    EXPECT_EQ(count(engine(), Schemes), 6);
    EXPECT_EQ(count(engine(), QStringLiteral("SELECT COUNT(*) FROM TypeProf")), articles);
}

VELARIS_DB_TEST_P(DemoDataTest, OfferedOnlyToAnEmptyCatalogueAndOnlyOnYes)
{
    createSchema();
    // Answers no and records the questions: one is asked, and nothing is loaded.
    RecordingMessages no(false);
    app::offerDemoData(engine(), 1, no);
    EXPECT_EQ(no.asked.size(), 1);
    EXPECT_TRUE(app::catalogueIsEmpty(engine()));

    RecordingMessages yes(true);
    app::offerDemoData(engine(), 1, yes);
    // A successful load shows no message; if one comes, its text is printed with the failure.
    EXPECT_TRUE(yes.shown.isEmpty()) << yes.shown.join('\n').toStdString();
    EXPECT_EQ(count(engine(), Schemes), 6);

    RecordingMessages later(true);
    app::offerDemoData(engine(), 1, later);
    EXPECT_TRUE(later.asked.isEmpty()); // a firm with a catalogue is never asked
}

// This test does not call createSchema(): the init command has to create the tables itself.
VELARIS_DB_TEST_P(DemoDataTest, CommandLineInitWithDemo)
{
    const db::ConnectionTarget& t = target();
    // The server form is built in steps: the two-argument arg() fills %1 and %2, the next fills %3
    // and the last %4. User u, host h, port 5432 and database d give u@h:5432/d after the scheme.
    const QString db =
        isLocal()
            ? t.path
            : QStringLiteral("postgresql://%1@%2:%3/%4").arg(t.user, t.host()).arg(t.port()).arg(t.databaseName());
    engine().close();
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velaris-cli"),
            {QStringLiteral("init"), QStringLiteral("--db"), db, QStringLiteral("--employee"), QStringLiteral("Петров"),
             QStringLiteral("--demo")});
    // Two minutes instead of the 30 seconds that waitForFinished allows by default, since creating
    // the schema and loading the demo data happen in this one run.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Типовых схем записано: 6")));
    engine().open();
    EXPECT_EQ(count(engine(), Schemes), 6);
}

INSTANTIATE_DB_SUITE(DemoDataTest);

} // namespace
