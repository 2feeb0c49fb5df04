// Record locks in TblUss: which employee edits which invoice, order, note, client or
// document, so that two workstations never edit one record at the same time.
#pragma once

#include <QString>
#include <map>
#include <tuple>

namespace velaris {
class Messages;
}

namespace velaris::db {

class Engine;

// Lock kinds (TblUss.Typ); any other value is a document.
namespace lock_kind {
inline constexpr int Invoice = 1;
inline constexpr int Order = 3;
inline constexpr int StockNote = 6;
inline constexpr int Client = 8;
} // namespace lock_kind

enum class LockResult {
    Refused = 0,     // another employee holds it; the refusal was shown
    Taken = 1,       // this call wrote the lock row
    AlreadyHeld = 2, // held by this employee already (another window or another run)
};

// "Этот счет", "Этот заказ", "Эта накладная", "Этот клиент", "Этот документ".
QString lockWords(int kind);
// "<words> редактирует <name>!" or "<words> редактируется другим пользователем!".
QString lockRefusal(int kind, const QString& holder);

// The locks of one running program. Several windows of the program may open the
// same record: the lock row stays until the last of them releases it.
class RecordLocks {
public:
    // Takes the lock of (record, department, kind) for `employee`. The first taker
    // of a record in the database wins (the table's primary key decides).
    LockResult set(Engine& engine, Messages& messages, const QString& employee, int record, int department, int kind);
    // Releases one hold of this program; the row goes with the last one, and only
    // if this program wrote it.
    void clear(Engine& engine, const QString& employee, int record, int department, int kind);
    // Deletes every lock row of the employee, also those left by an interrupted run.
    void releaseAll(Engine& engine, const QString& employee);
    // Number of holds of this program on the record (0 when none).
    int holds(int record, int department, int kind) const;

private:
    using Key = std::tuple<int, int, int>; // record, department, kind
    struct Hold {
        int count = 0;
        bool wrote = false; // this program wrote the row
    };
    std::map<Key, Hold> holds_;
};

// Names of the employees holding locks, separated by ", ".
QString lockHolders(Engine& engine);

} // namespace velaris::db
