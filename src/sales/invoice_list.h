// The invoice list: the temporary and the permanent invoices of the database, the
// search, and the changes the list makes to an invoice row (its kind, the marks of
// the permanent list, moving between temporary and permanent, deleting). Every
// change takes the invoice lock first and runs in one transaction.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
class TMainData;
} // namespace velaris::db

namespace velaris::sales {

// One invoice as the lists show it.
struct InvoiceListRow {
    int InvNum = 0;
    int Department = 0;
    int InvN = 0;
    QDate InvDate; // the lists show days only
    int ClNum = 0;
    QString clientName; // the client of (ClNum, Department)
    int TermPaym = 0;
    int InvState = 0;
    int Sp = 0;
    int Arch = 0;
    int Paid = 0;
    QDate FinDate;
    double Amount = 0;
    double Ratio = 1;
    QString works;       // the works' names joined with ",", at most 80 characters
    int paidShare = 0;   // per cent of the amount paid
    bool issued = false; // some product issued from the warehouse (Made 3 or more)

    // "Вр. 5" or the permanent number.
    QString shownNumber() const;
};

// InvN = 0, all departments, in key order.
std::vector<InvoiceListRow> temporaryInvoices(db::Engine& engine);
// InvN ≠ 0 and, unless `withArchived`, Arch = 0; ordered by shown number, invoice,
// department.
std::vector<InvoiceListRow> permanentInvoices(db::Engine& engine, bool withArchived);

// The search tab: empty texts give no condition; an unset box neither.
struct InvoiceSearch {
    QString number;
    QString department;
    QString client; // the beginning of the client's name, matched literally
    std::optional<bool> cancelled;
    std::optional<bool> paid;
    bool empty() const { return number.trimmed().isEmpty() && department.trimmed().isEmpty() && client.isEmpty(); }
};
// The matching invoices, or nothing when all three texts are empty. A number that
// is not an integer throws UserError.
std::vector<InvoiceListRow> searchInvoices(db::Engine& engine, const InvoiceSearch& search);
// An integer typed into an edit; UserError "'x' не является целым числом" otherwise.
int integerFromText(const QString& text);

// --- Text of the editable columns.
// "Расчет", "Без.нал.", "Замер" for TermPaym 0, 1, 2.
QString invoiceKindText(int termPaym);
// The kind of a typed text; nullopt for any other text (the value stays).
std::optional<int> invoiceKindFromText(const QString& text);
// "+" / "-" of a mark.
inline QString markText(bool on) { return on ? QStringLiteral("+") : QStringLiteral("-"); }
// "-" gives 0, "+" gives 1, anything else nullopt.
std::optional<int> markFromText(const QString& text);
// "В пр-во": "-" cancels production, any other text releases; nullopt while the
// invoice is in production already (InvState 2 or more), when typing changes nothing.
std::optional<bool> productionFromText(const QString& text, int invState);
// "Дата выпол.": "ddMMyy" or "dd.MM.yy"; an empty text clears it; nullopt when unreadable.
std::optional<QDateTime> finDateFromText(const QString& text);

// --- Changes made from the list. Each takes the invoice lock (only a lock this call
// takes allows the change; a refusal returns false, the lock service showed why),
// writes in one transaction with LastUpd = now and releases the lock.
bool setInvoiceKind(db::TMainData& data, int invNum, int department, int termPaym);
// Sp or Arch.
bool setInvoiceMark(db::TMainData& data, int invNum, int department, const char* column, int value);
bool setInvoiceFinDate(db::TMainData& data, int invNum, int department, const QDateTime& finDate);
// Sets InvState 2 (released, products Made 1) or 0 (products Made 0); refused while
// the invoice is in production.
bool setInvoiceProduction(db::TMainData& data, int invNum, int department, bool release);
// "В постоянные": the department's next shown number and today's date.
bool makePermanent(db::TMainData& data, int invNum, int department);
// "Во временные": InvN 0.
bool makeTemporary(db::TMainData& data, int invNum, int department);
// Deletes a temporary, unpaid invoice with its products; logs it for the exchange
// (the invoice and each product). Throws UserError for a permanent or paid invoice.
bool deleteListedInvoice(db::TMainData& data, int invNum, int department);

} // namespace velaris::sales
