// Stock movement notes (MoveWhs) and their lines (SpcMvWh): numbering, hand-entered
// lines, the products taken into issue notes with their material, replacements from
// ArtChn and the deletion of a note. Posting and the balances are in posting.h.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

// The table numbers the exchange knows the stock tables by.
inline constexpr int StockTableNo = 31;

// Whether this installation keeps the stock: "Склад: отдел №" is its own department.
// Only that installation creates, changes, posts and unposts notes.
bool installationKeepsStock(db::Engine& engine);
// Throws UserError when this installation does not keep the stock.
void requireStockInstallation(db::Engine& engine);

struct Note {
    int MoveNo = 0;
    int WhsNo = 1;
    int NaklNo = 0;
    QString Employer;
    QDate MovDate;
    bool receipt = false; // Prihod above 0
    bool posted = false;  // Proved above 0
    QString Note;
    QDateTime DateUpd;
};

// An invoice product, as note lines refer to it (InvNo 0: a hand-entered line).
struct NoteProduct {
    int InvNo = 0;
    int DepNo = 0;
    int OrdNo = 0;
    bool operator==(const NoteProduct&) const = default;
};

struct NoteLine {
    NoteProduct product;
    int shownInvoice = 0; // the invoice's number as shown (InvN, else InvNo)
    QString Artikl;
    QString Artikl1; // the article actually moved
    double QtyIn = 0;
    double QtyOut = 0;
    bool posted = false;
    // Read with the line for the grid.
    QString Name;
    QString Unit;
    bool replaced() const { return !Artikl1.isEmpty() && Artikl1 != Artikl; }
};

// "Приходная накладная №" / "Расходная накладная №" + NaklNo.
QString noteCaption(const Note& note);

// Stores a new note of the kind for `employee` in stock 1, dated today, with the next
// internal number and the next shown number of its kind. Returns it.
Note createNote(db::Engine& engine, bool receipt, const QString& employee);
// Throws UserError "Накладная не найдена" when there is none.
Note readNote(db::Engine& engine, int moveNo);
// The notes of one kind, optionally only the unposted ones, in number order.
std::vector<Note> listNotes(db::Engine& engine, bool receipts, bool unpostedOnly);

// Stores the editable fields (NaklNo, MovDate, WhsNo, Note) with the employee and the
// time. A number another note of the kind has is refused with "Накладная с таким
// номером уже есть"; a new stock number moves every line of the note with it.
void storeNote(db::Engine& engine, const Note& note, const QString& employee);

std::vector<NoteLine> noteLines(db::Engine& engine, int moveNo);

// Stores a hand-entered line (`old` empty: a new one; else the article it had).
// Refusals: a posted note, an article not in the catalogue ("Вы неправильно ввели
// артикул"), no quantity ("Укажите количество!"), a product's line ("Нельзя изменять
// спецификацию изделий"). An empty replacement becomes the article itself.
void storeHandLine(db::Engine& engine, int moveNo, const QString& old, const NoteLine& line);
// Deletes a hand-entered line; a product's line is refused ("Нельзя изменять строки
// из спецификации изделий").
void deleteLine(db::Engine& engine, int moveNo, const NoteProduct& product, const QString& artikl);

// The articles that may be issued in place of `artikl` (ArtChn rows whose Artikl1 is it).
QStringList replacementsFor(db::Engine& engine, const QString& artikl);
// Sets the article actually moved by a line of an issue note; an empty one or the
// article itself means "без замены". Refused on posted notes and receipts.
void setReplacement(db::Engine& engine, int moveNo, const NoteProduct& product, const QString& artikl,
                    const QString& replacement);

// --- Products of issue notes.

struct AvailableProduct {
    NoteProduct key;
    int shownNumber = 0; // Invoices.InvN
    double Qty = 0;
};
// "shown invoice/department/product", as the note's grids name a product.
QString productText(int shownInvoice, const NoteProduct& product);
// Products not yet in a note (Made at most 1) of permanent invoices in production.
std::vector<AvailableProduct> availableProducts(db::Engine& engine);
// The distinct products with lines in the note (shownNumber and Qty as above).
std::vector<AvailableProduct> noteProducts(db::Engine& engine, int moveNo);

// Takes the product into the unposted issue note: one line per article of its
// specification with the waste norm of the article's element type, Made 2, the
// invoice in production. A product already taken by a note (Made above 1) is not
// taken again: returns false and writes nothing.
bool addProduct(db::Engine& engine, int moveNo, const NoteProduct& product);
// Gives the product back (Made 1) and deletes its lines from the note.
void removeProduct(db::Engine& engine, int moveNo, const NoteProduct& product);

// Deletes an unposted note with its lines, logs the deletion and gives its products
// back (Made 1); the deletion log names `department`. A posted note is refused:
// "Нельзя удалить проведенную накладную".
void deleteNote(db::Engine& engine, int moveNo, int department);

} // namespace velaris::warehouse
