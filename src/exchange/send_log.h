// The send log ChnInf and the pair settings DepChng: what a department sends to
// another, what was sent to it and which of that it has confirmed.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::exchange {

// Kinds of ChnInf rows.
namespace sent_kind {
inline constexpr int Invoice = 1;
inline constexpr int Product = 2;
inline constexpr int StockNote = 6;
inline constexpr int Client = 8;
inline constexpr int Table = 9;
inline constexpr int Document = 10;
} // namespace sent_kind

// A record kind as the log keys it: the table, the columns giving InvNo, DepNo and
// OrdNo (a column of alias r, or a constant), and the change time column.
struct RecordKind {
    int typ;
    const char* table;
    const char* invNo;
    const char* depNo;
    const char* ordNo;
    const char* changed;
};

extern const RecordKind InvoiceRecords;
extern const RecordKind ProductRecords;
extern const RecordKind ClientRecords;
extern const RecordKind DocumentRecords;
extern const RecordKind StockNoteRecords;

// SQL condition on the row alias r: the record is due for :ToDep, i.e. the log has
// no confirmed row for it whose DateUpd is at least its change time.
QString dueCondition(const RecordKind& kind);
// SQL condition on the row alias r: the record is logged for :ToDep and not confirmed.
QString unconfirmedCondition(const RecordKind& kind);

// Logs every due record of `kind` that meets `where` (a condition on alias r) as sent
// to `toDep` by the run at `runTime`: a confirmed or older log row becomes
// unconfirmed with the record's change time and the run time; a record without a
// row gets a new one. Returns the records logged anew.
int logSent(db::Engine& engine, const RecordKind& kind, const QString& where, int toDep, const QDateTime& runTime);
// Logs a reference table sent whole (kind 9), its change time being the run time.
void logTableSent(db::Engine& engine, int tableNo, int toDep, const QDateTime& runTime);
bool isTableConfirmed(db::Engine& engine, int tableNo, int toDep);

// Confirms what was sent to `toDep` by runs at or before `acknowledged`. Returns the
// rows confirmed.
int confirmSent(db::Engine& engine, int toDep, const QDateTime& acknowledged);

// The five flags of a pair of departments.
struct PairSettings {
    bool sysOut = false;    // "Сист.инф-я": reference data
    bool invOut = false;    // "Счета": invoices
    bool whsOut = false;    // "Склад": stock balances
    bool whSpOut = false;   // "Скл.накл.": stock notes
    bool finInvOut = false; // "Выпол.счета": invoices whose products reached the warehouse
};

std::optional<PairSettings> readPairSettings(db::Engine& engine, int fromDep, int toDep);

// One row of the pair settings window.
struct PairRow {
    int fromDep = 0; // "От отдела"
    int toDep = 0;   // "К отделу"
    PairSettings flags;
};

std::vector<PairRow> readPairs(db::Engine& engine);
// Replaces the pair settings by `rows` in one transaction and marks the table changed,
// so the central department sends it again. Throws UserError "Введите номера
// отделов" for a row without both departments and "Такая строка уже есть" for a pair
// given twice; nothing is stored then.
void storePairs(db::Engine& engine, const std::vector<PairRow>& rows);

// A flag as the pair window shows it, and the value typed text gives: empty or
// starting with "Н" (either case) is 0, anything else 1.
QString flagText(int value);
int flagValue(const QString& text);

} // namespace velaris::exchange
