// The invoice archive: a second local database in a directory of its own holding
// the invoices moved out of the working database with all their rows, so that the
// working tables stay small. Whatever the working database's driver, the archive is
// a local database.
//
// A move never loses an invoice: the destination takes the whole copy in one
// transaction before the source deletes it in another; a copy left in the
// destination by an interrupted move is replaced by the next move, while another
// invoice of the same number there is never overwritten.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sales/invoice_list.h"

namespace velaris {
class Messages;
}

namespace velaris::db {
class BootstrapProgress;
class Engine;
} // namespace velaris::db

namespace velaris::sales {

// The tables holding an invoice's rows, in copy order.
inline constexpr std::array<const char*, 11> ArchiveTables = {"Invoices", "InvSpec",  "DopWork", "OrdCnstr",
                                                              "OrdCons",  "OrdGl",    "Ords",    "OrdSpec",
                                                              "InvDocs",  "InvParam", "Paymnt"};

// Opens the archive in `dir` (made when missing): refuses a directory holding a
// working database ("Это директорий не архивной базы данных!") or one it cannot
// open ("Не могу подключиться к архиву!"), then checks or creates the eleven tables
// (a missing one after the question of the table check) and runs the upgrade
// statements on it, failures ignored. Throws UserError.
std::unique_ptr<db::Engine> openInvoiceArchive(const QString& dir, Messages& messages,
                                               db::BootstrapProgress* progress = nullptr);

// Packs the archive on closing: each table of the list checked again, the status
// "Упаковывается " + its name, then the file compacted; the status cleared at the end.
void packInvoiceArchive(db::Engine& archive, Messages& messages, db::BootstrapProgress* progress = nullptr);

// Every invoice of a database (the working one or the archive), the client names
// read from the working database.
std::vector<InvoiceListRow> allInvoices(db::Engine& database, db::Engine& working);

// The largest invoice number of the department in the working database (0 when none).
int newestInvoice(db::Engine& working, int department);

// The bounds of "Выделить счета"; an unset bound admits every value.
struct ArchiveSelection {
    std::optional<int> numberFrom, numberTo;
    std::optional<int> departmentFrom, departmentTo;
    QDate dateFrom, dateTo;        // inclusive days
    std::optional<bool> paid;      // Paid 1 / 0
    std::optional<bool> cancelled; // InvState 1 / 0
    bool matches(const InvoiceListRow& row) const;
};

// Moves one invoice from `source` to `destination` (the working database and the
// archive in either order; `working` is the one holding the locks). Returns whether
// it moved; an invoice that is being edited, or whose number the destination holds
// for another invoice, is skipped with a message naming it. Engine errors throw
// DbError with the invoice whole in the source.
bool moveInvoice(db::Engine& working, db::Engine& source, db::Engine& destination, int invNum, int department,
                 Messages& messages);

using InvoiceKey = std::pair<int, int>; // invoice, department

// Moves each invoice of `keys` but `keep` (the newest invoice of the current
// department, when archiving), checked one by one as moveInvoice does and moved in
// batches of a few hundred, each batch one transaction on either side (between two
// local databases each table's rows in one INSERT ... SELECT). An engine error
// throws DbError with the batch whole in the source; earlier batches stay moved.
// Returns how many moved.
int moveInvoices(db::Engine& working, db::Engine& source, db::Engine& destination, const std::vector<InvoiceKey>& keys,
                 std::optional<InvoiceKey> keep, Messages& messages);

} // namespace velaris::sales
