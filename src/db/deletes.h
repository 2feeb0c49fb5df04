// Deletion of products and invoices with all their dependent rows, the deletion log
// DelDocs and the "reference table changed" mark in ChnInf, all read by the exchange.
#pragma once

namespace velaris::db {

class Engine;

// Kinds of DelDocs rows.
namespace deleted_kind {
inline constexpr int Invoice = 1;   // OrdNo -1
inline constexpr int Product = 2;   // OrdNo = the product (0 with invoice 0: a typical scheme)
inline constexpr int StockNote = 6; // InvNo = the note
} // namespace deleted_kind

// Deletes the InvSpec row of the product and, if there was one, its rows in OrdGl,
// OrdSpec, OrdCons, Ords and OrdCnstr. All or nothing: one transaction, a failure
// rolls back and throws DbError. Returns whether the product existed.
// `engine` is the working database or the archive.
bool deleteProduct(Engine& engine, int invoice, int department, int product);

// Deletes the Invoices row and, if there was one, its products (when `withProducts`),
// additional works, attached documents with their parameters and payments.
// All or nothing, as above. Returns whether the invoice existed.
bool deleteInvoice(Engine& engine, int invoice, int department, bool withProducts);

// Logs a deletion for the exchange; a deletion logged before stays logged once.
// Failures are logged and ignored.
void logDeletion(Engine& engine, int kind, int invoice, int product, int department);

// Makes the exchange send the whole reference table `tableNo` (its number in the
// table list) to every department again. Failures are logged and ignored.
void markTableChanged(Engine& engine, int tableNo);

// Gives every client without a Clientch row the next accounting number.
// Returns how many clients were numbered.
int completeClientNumbering(Engine& engine);

} // namespace velaris::db
