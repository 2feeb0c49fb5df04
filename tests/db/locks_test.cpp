// Record locks on both drivers: the race between workstations, the same employee's
// second window, a crashed run's lock, the refusal messages.
#include "db/locks.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "db/engine.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Plays several workstations against the lock table TblUss and checks whether each attempt is
// Taken, AlreadyHeld or Refused. A RecordLocks object stands for one running program and an Engine
// for its database connection, so a test makes two of them to get two programs. State lives in two
// places: the rows, which the other connections see, and the count of holds that one RecordLocks
// keeps for itself. RecordingMessages collects the refusal texts in order. Each database test
// calls createSchema() before it touches a lock.
class LocksTest : public test::DbTest {
protected:
    int lockRows() { return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM TblUss")).toInt(); }
};

const QString Anna = QStringLiteral("Иванова А.А.");
const QString Boris = QStringLiteral("Петров Б.Б.");

VELARIS_DB_TEST_P(LocksTest, ExactlyOneOfTwoRacingWorkstationsTakesTheLock)
{
    createSchema();
    // Two programs on two connections, each in its own thread, try the same invoice.
    for (int record = 1; record <= 5; ++record) {
        // Fresh arrays for each record keep a result of the previous round from passing for one of
        // this round.
        std::array<LockResult, 2> results{};
        std::array<QString, 2> employees{Anna, Boris};
        std::array<QStringList, 2> shown;
        // The engine is built and opened inside the thread because a Qt SQL connection may be used
        // only by the thread that created it. Each thread writes only element i, and the arrays
        // are read after both joins, so they need no mutex.
        auto attempt = [&](int i) {
            Engine engine(target());
            engine.open();
            RecordLocks locks;
            RecordingMessages messages;
            results[i] = locks.set(engine, messages, employees[i], record, 1, lock_kind::Invoice);
            shown[i] = messages.shown;
        };
        std::thread a(attempt, 0), b(attempt, 1);
        a.join();
        b.join();
        // Anything but Taken in the first slot makes the second the supposed winner, and the
        // checks then prove it: two refusals fail on the winner, two successes fail on the loser.
        const int winner = results[0] == LockResult::Taken ? 0 : 1;
        EXPECT_EQ(results[winner], LockResult::Taken) << "record " << record;
        EXPECT_EQ(results[1 - winner], LockResult::Refused) << "record " << record;
        EXPECT_EQ(shown[1 - winner], QStringList{QStringLiteral("Этот счет редактирует ") + employees[winner] + "!"});
        EXPECT_TRUE(shown[winner].isEmpty());
    }
    // One row per record remains although the RecordLocks that wrote it has been destroyed: a lock
    // goes away by an explicit release, not with the object.
    EXPECT_EQ(lockRows(), 5);
}

VELARIS_DB_TEST_P(LocksTest, SameEmployeeOnAnotherConnectionGetsAlreadyHeld)
{
    createSchema();
    auto second = openSecondEngine();
    RecordLocks first, other;
    RecordingMessages messages;
    // The employee's name decides whether set() refuses, but the object that wrote the row decides
    // whether clear() deletes it. That is why the two programs use the same name here and separate
    // RecordLocks.
    ASSERT_EQ(first.set(engine(), messages, Anna, 10, 1, lock_kind::Client), LockResult::Taken);
    EXPECT_EQ(other.set(*second, messages, Anna, 10, 1, lock_kind::Client), LockResult::AlreadyHeld);
    // The other program did not write the row, so closing its window leaves it.
    other.clear(*second, Anna, 10, 1, lock_kind::Client);
    EXPECT_EQ(lockRows(), 1);
    first.clear(engine(), Anna, 10, 1, lock_kind::Client);
    EXPECT_EQ(lockRows(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

VELARIS_DB_TEST_P(LocksTest, TwoWindowsOfOneProgramKeepTheLockUntilTheLastCloses)
{
    createSchema();
    auto second = openSecondEngine();
    RecordLocks program;
    RecordingMessages messages;
    // Both windows share one RecordLocks. The second set() adds no row but raises the count of
    // holds to 2, and each clear() takes one off, so the row goes only when the count reaches 0.
    ASSERT_EQ(program.set(engine(), messages, Anna, 7, 2, lock_kind::Invoice), LockResult::Taken);
    EXPECT_EQ(program.set(engine(), messages, Anna, 7, 2, lock_kind::Invoice), LockResult::AlreadyHeld);
    EXPECT_EQ(lockRows(), 1);
    EXPECT_EQ(program.holds(7, 2, lock_kind::Invoice), 2);

    // The window that took the lock closes first: the other still holds it.
    program.clear(engine(), Anna, 7, 2, lock_kind::Invoice);
    EXPECT_EQ(lockRows(), 1);
    RecordLocks boris;
    EXPECT_EQ(boris.set(*second, messages, Boris, 7, 2, lock_kind::Invoice), LockResult::Refused);

    program.clear(engine(), Anna, 7, 2, lock_kind::Invoice);
    EXPECT_EQ(lockRows(), 0);
    EXPECT_EQ(boris.set(*second, messages, Boris, 7, 2, lock_kind::Invoice), LockResult::Taken);
}

VELARIS_DB_TEST_P(LocksTest, CrashedRunBlocksOthersUntilTheEmployeeLogsOnAgain)
{
    createSchema();
    RecordingMessages messages;
    {
        // Anna's program ends without releasing anything.
        auto crashed = openSecondEngine();
        // Both this object and its connection end with the block, without clear() or releaseAll(),
        // so the two rows stay behind as after a crash.
        RecordLocks locks;
        ASSERT_EQ(locks.set(*crashed, messages, Anna, 3, 1, lock_kind::Invoice), LockResult::Taken);
        ASSERT_EQ(locks.set(*crashed, messages, Anna, 4, 1, lock_kind::StockNote), LockResult::Taken);
    }
    RecordLocks boris;
    EXPECT_EQ(boris.set(engine(), messages, Boris, 3, 1, lock_kind::Invoice), LockResult::Refused);
    EXPECT_EQ(boris.set(engine(), messages, Boris, 4, 1, lock_kind::StockNote), LockResult::Refused);
    // Anna holds two rows here, yet her name is expected once.
    EXPECT_EQ(lockHolders(engine()), Anna);

    // Anna logs on again: her left-over locks go, Boris's stay.
    ASSERT_EQ(boris.set(engine(), messages, Boris, 9, 1, lock_kind::Order), LockResult::Taken);
    auto restarted = openSecondEngine();
    RecordLocks anna;
    // This RecordLocks has taken nothing itself, so the release has to find the rows by employee
    // name in the table and not by its own memory.
    anna.releaseAll(*restarted, Anna);
    EXPECT_EQ(lockHolders(engine()), Boris);
    EXPECT_EQ(boris.set(engine(), messages, Boris, 3, 1, lock_kind::Invoice), LockResult::Taken);
    // Five calls of set() shared this recorder, and only the two refusals left a text; the
    // successful ones are silent.
    EXPECT_EQ(messages.shown, (QStringList{QStringLiteral("Этот счет редактирует Иванова А.А.!"),
                                           QStringLiteral("Эта накладная редактирует Иванова А.А.!")}));
}

VELARIS_DB_TEST_P(LocksTest, LockWithoutHolderNameIsRefusedAnonymously)
{
    createSchema();
    // The row is written directly because its empty EmployName is the case under test. Typ 8 has
    // to match lock_kind::Client, or the set() below would not meet this row.
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (5, 1, 8, '')"));
    RecordLocks locks;
    RecordingMessages messages;
    EXPECT_EQ(locks.set(engine(), messages, Anna, 5, 1, lock_kind::Client), LockResult::Refused);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Этот клиент редактируется другим пользователем!")});
    // The same record number of another kind or department is another lock.
    EXPECT_EQ(locks.set(engine(), messages, Anna, 5, 1, lock_kind::Invoice), LockResult::Taken);
    EXPECT_EQ(locks.set(engine(), messages, Anna, 5, 2, lock_kind::Client), LockResult::Taken);
}

TEST(LockWords, NameTheRecordByKind)
{
    // Kinds 2 and 10 have no words of their own and fall back to the general "Этот документ".
    const std::pair<int, const char*> cases[] = {{1, "Этот счет"},   {3, "Этот заказ"},    {6, "Эта накладная"},
                                                 {8, "Этот клиент"}, {2, "Этот документ"}, {10, "Этот документ"}};
    for (const auto& [kind, words] : cases)
        EXPECT_EQ(lockWords(kind), QString::fromUtf8(words)) << kind;
    EXPECT_EQ(lockRefusal(6, QStringLiteral("Сидоров")), QStringLiteral("Эта накладная редактирует Сидоров!"));
    // An empty holder name selects the anonymous sentence, so the message never shows a gap where
    // a name belongs.
    EXPECT_EQ(lockRefusal(3, {}), QStringLiteral("Этот заказ редактируется другим пользователем!"));
}

} // namespace

INSTANTIATE_DB_SUITE(LocksTest);
