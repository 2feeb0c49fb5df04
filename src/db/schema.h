// The database schema compiled into the program: the table list, the column list,
// the index list and the upgrade statements. Every table is created, checked and
// restructured from these lists alone.
#pragma once

#include <span>

namespace velaris::db {

// The schema version this program writes and expects.
constexpr int SchemaVersion = 2045;

enum class ColumnKind {
    Integer = 1,  // 32-bit signed integer
    SmallInt = 2, // 16-bit signed integer
    Number = 3,   // floating point (money, lengths, coordinates)
    Char = 4,     // fixed-width string of `size` characters
    Blob = 5,     // binary large object
    DateTime = 6, // date and time
};

// The values an integer column holds; a number outside them cannot be written.
struct IntegerRange {
    long long min, max;
    bool contains(long long v) const { return v >= min && v <= max; }
};
constexpr IntegerRange integerRange(ColumnKind kind)
{
    return kind == ColumnKind::SmallInt ? IntegerRange{-32768, 32767} : IntegerRange{-2147483648LL, 2147483647};
}
// Department, invoice and product numbers: positive (invoice 0 holds the standard schemes).
constexpr IntegerRange DepartmentRange{1, integerRange(ColumnKind::SmallInt).max};
constexpr IntegerRange InvoiceRange{0, integerRange(ColumnKind::Integer).max};
constexpr IntegerRange ProductRange{1, integerRange(ColumnKind::SmallInt).max};

struct TableDef {
    int no;           // position in the table list, from 1
    const char* name; // e.g. "InvSpec"
};

struct ColumnDef {
    int tableNo;
    const char* name;
    ColumnKind kind;
    int size;            // characters, for ColumnKind::Char; 0 otherwise
    double defaultValue; // used when a table is restructured; 0 where none
    bool key;            // part of the primary key (in list order)
};

struct IndexDef {
    int tableNo;
    const char* name;
    const char* columns; // comma-separated, in order
};

struct UpgradeStatement {
    const char* sql;
    int tag; // -1: always; otherwise runs when tag >= the stored version
};

std::span<const TableDef> tables();
std::span<const ColumnDef> columns();
std::span<const IndexDef> indexes();
std::span<const UpgradeStatement> upgradeStatements();

// Look-ups over the lists; nullptr / empty where absent. Table names compare
// case-insensitively, as the engine does.
const TableDef* findTable(const char* name);
std::span<const ColumnDef> columnsOf(int tableNo);
const ColumnDef* findColumn(int tableNo, const char* name); // case-insensitive

} // namespace velaris::db
