/*
 * Keeps one invoice open for editing: it holds the invoice lock from open to close, caches the
 * invoice row, and writes edits straight to the database. A typical setter checks that the session
 * is editable, validates the value and calls writeColumn, which updates one column and reloads the
 * cache. Changes that affect money then go through recomputeAmount, or through reprice when the
 * rate or currency changed. The changed_ flag marks writes made since the last recomputation, and
 * close settles them, offers to delete an unused invoice and gives the lock back.
 */
#include "sales/invoice_session.h"

#include <QDate>
#include <QSqlQuery>

#include "db/deletes.h"
#include "db/engine.h"
#include "db/locks.h"
#include "db/main_data.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

const QString PaidRefusal = QStringLiteral("Нельзя редактировать оплаченный счет");
const QString RateRefusal = QStringLiteral("Курс должен быть больше нуля");

QVariant now() { return db::sqlTimestamp(QDateTime::currentDateTime()); }

// The tables holding a product's construction and specification, renumbered with it.
const char* const ProductTables[] = {"OrdCnstr", "OrdCons", "OrdGl", "Ords", "OrdSpec"};

QString text(const QVariant& v) { return db::Engine::readString(v); }

// The positions follow the SELECT in accessories(), so the two must be changed together.
AccessoryRow readAccessory(const QSqlQuery& q)
{
    AccessoryRow a;
    a.OrdNo = q.value(0).toInt();
    a.ElemNo = q.value(1).toInt();
    a.ConsNo = q.value(2).toInt();
    a.Artikl = text(q.value(3));
    a.Qty = q.value(4).toDouble();
    a.Len = q.value(5).toDouble();
    a.Width = q.value(6).toDouble();
    a.Radius = q.value(7).toDouble();
    a.GlassNo = q.value(8).toInt();
    a.Alp1 = q.value(9).toDouble();
    a.Alp2 = q.value(10).toDouble();
    a.Dop = q.value(11).toInt();
    a.Price = q.value(12).toDouble();
    a.Sqr = q.value(13).toDouble();
    a.TotQty = q.value(14).toDouble();
    return a;
}

} // namespace

// Both ends are allowed. The three percentage setters and storeWork share this check.
void checkDiscountPercent(double percent)
{
    if (percent < 0 || percent > 100)
        throw UserError(QStringLiteral("Скидка должна быть от 0 до 100 %"));
}

// An unknown code still gives a usable row: the code itself, empty names and two decimals, so
// amounts can be rounded and shown.
CurrencyRow readCurrency(db::Engine& engine, int curency)
{
    CurrencyRow c;
    c.Curency = curency;
    QSqlQuery q = engine.query(QStringLiteral("SELECT CurName, CurShortName, Prec, CurRp, CurMnRp, CurRod "
                                              "FROM Curency WHERE Curency=:c"),
                               {{QStringLiteral("c"), curency}});
    if (q.next()) {
        c.CurName = text(q.value(0));
        c.CurShortName = text(q.value(1));
        // The NULL test separates a missing precision, taken as 2, from a stored 0, which means no
        // decimals.
        c.Prec = q.value(2).isNull() ? 2 : q.value(2).toInt();
        c.CurRp = text(q.value(3));
        c.CurMnRp = text(q.value(4));
        c.CurRod = q.value(5).toInt();
    }
    return c;
}

// --- Opening and closing.

InvoiceSession::InvoiceSession(db::TMainData& data, InvoiceWindows& windows, int invNum, int department)
    : data_(data), windows_(windows)
{
    // The constructor sets just the key. Taking the lock and loading the rest is the work of
    // open(), and the destructor needs the key to release the lock.
    row_.InvNum = invNum;
    row_.Department = department;
}

std::unique_ptr<InvoiceSession> InvoiceSession::open(db::TMainData& data, InvoiceWindows& windows, int invNum,
                                                     int department)
{
    // Returns nullptr for number 0, a refused lock or a missing invoice. Unlike the changes made
    // from the list, AlreadyHeld is accepted here: the session then owns a further hold on the
    // lock and gives back that one.
    if (invNum == 0)
        return nullptr;
    std::unique_ptr<InvoiceSession> s(new InvoiceSession(data, windows, invNum, department));
    if (data.setLock(invNum, department, db::lock_kind::Invoice) == db::LockResult::Refused)
        return nullptr;
    // The object exists before the lock is taken, so from this line on its destructor releases the
    // lock if a step below throws.
    s->lockTaken_ = true;
    const QVariant exists =
        s->engine().scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE InvNum=:i AND Department=:d"),
                           {{QStringLiteral("i"), invNum}, {QStringLiteral("d"), department}});
    if (!exists.isValid()) {
        data.messages().error(QStringLiteral("Счет не найден!"));
        // The lock is returned by hand here and the flag is dropped, otherwise the destructor
        // would release a second hold.
        s->closed_ = true;
        data.clearLock(invNum, department, db::lock_kind::Invoice);
        s->lockTaken_ = false;
        return nullptr;
    }
    // The steps below depend on readOnly_, which reload() works out from the row.
    s->reload();
    if (!s->readOnly_) {
        // Opening may repair data, and therefore write, but just for an invoice this user may
        // edit.
        s->adoptHolderRow();
        // The rate rule: the base currency always has rate 1.
        if (s->row_.Curency == BaseCurrency && s->row_.Ratio != 1) {
            // The stored product prices were made with the old rate, so resetting it has to be
            // followed by a repricing.
            s->writeColumn("Ratio", 1.0);
            s->reprice();
        }
    }
    return s;
}

// Covers a session dropped without close(), for instance by an exception. It releases the lock but
// does not recompute the amount. After close() or deleteInvoice() the flag is false and nothing
// happens.
InvoiceSession::~InvoiceSession()
{
    if (lockTaken_)
        data_.clearLock(row_.InvNum, row_.Department, db::lock_kind::Invoice);
}

bool InvoiceSession::close()
{
    // True is returned for an invoice that was closed and still exists; false means that it was
    // closed before or has just been deleted.
    if (closed_)
        return false;
    if (changed_) {
        // A database error is logged and closing goes on, since stopping here would keep the
        // invoice locked.
        try {
            recomputeAmount();
        } catch (const db::DbError& e) {
            qWarning("invoice amount on closing: %s", qPrintable(e.text()));
        }
    }
    // The test for an unused invoice needs the stored values, not what the cache held before.
    reload();
    // Unused means editable, temporary, without a client, payments or paid mark. Products do not
    // count, so an invoice that has some can be offered for deletion as well.
    const bool unused = !readOnly_ && isTemporary() && row_.ClNum == 0 && payments().empty() && row_.Paid == 0;
    // deleteInvoice() asks the user. If the answer is no, it returns false and the normal closing
    // below follows; if yes, it has already released the lock.
    if (unused && deleteInvoice())
        return false;
    closed_ = true;
    if (lockTaken_)
        data_.clearLock(row_.InvNum, row_.Department, db::lock_kind::Invoice);
    lockTaken_ = false;
    return true;
}

db::Engine& InvoiceSession::engine() const { return data_.engine(); }

Editor InvoiceSession::editor() const
{
    // The rights are collected anew for each call, so a changed right takes effect with the next
    // reload().
    return {data_.employee, data_.rights.otherInvoices, data_.rights.paidInvoices, data_.keepsStock()};
}

// Refreshes the cached row, its currency and the read-only flag. The key fields are kept, and if
// the row is not found the earlier values stay.
void InvoiceSession::reload()
{
    QSqlQuery q = engine().query(
        QStringLiteral("SELECT InvN, InvDate, ClNum, Curency, Amount, Paid, EmployName, ValidDays, DiscountPcnt, "
                       "DiscountAbs, Ratio, BlankNo, Note, ItemDiscount, DopDiscount, ContNo, FinDate, TermPaym, "
                       "InvState FROM Invoices WHERE InvNum=:i AND Department=:d"),
        {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
    if (q.next()) {
        row_.InvN = q.value(0).toInt();
        row_.InvDate = db::fromSqlTimestamp(q.value(1));
        row_.ClNum = q.value(2).toInt();
        // A NULL currency is the base currency and a NULL rate is 1; the plain conversion would
        // give 0 for both.
        row_.Curency = q.value(3).isNull() ? BaseCurrency : q.value(3).toInt();
        row_.Amount = q.value(4).toDouble();
        row_.Paid = q.value(5).toInt();
        row_.EmployName = text(q.value(6));
        row_.ValidDays = q.value(7).toDouble();
        row_.DiscountPcnt = q.value(8).toDouble();
        row_.DiscountAbs = q.value(9).toDouble();
        row_.Ratio = q.value(10).isNull() ? 1 : q.value(10).toDouble();
        row_.BlankNo = q.value(11).toInt();
        // The note is stored as UTF-8 bytes, the form setNote() writes, so it is decoded here and
        // not by the text helper used for the other columns.
        row_.Note = QString::fromUtf8(q.value(12).toByteArray());
        row_.ItemDiscount = q.value(13).toInt();
        row_.DopDiscount = q.value(14).toInt();
        row_.ContNo = text(q.value(15));
        row_.FinDate = db::fromSqlTimestamp(q.value(16));
        row_.TermPaym = q.value(17).toInt();
        row_.InvState = q.value(18).toInt();
    }
    // The order matters: the currency is looked up by the code just read, and the read-only rule
    // needs the new paid mark and employee.
    currency_ = readCurrency(engine(), row_.Curency);
    readOnly_ = invoiceReadOnly(row_, maxMade(), editor());
}

// MAX over no rows is NULL and reads as 0, so an invoice without products counts as not released.
// Row 0 just holds accessories and is left out.
int InvoiceSession::maxMade() const
{
    return engine()
        .scalar(QStringLiteral("SELECT MAX(Made) FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo<>0"),
                {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}})
        .toInt();
}

// The sales:: prefix is needed: inside the class the bare name finds this method, which hides the
// free function.
bool InvoiceSession::productionEnabled() const { return sales::productionEnabled(maxMade(), data_.keepsStock()); }

// Called first by guarded edits, so a read-only invoice throws before anything is written. It uses
// the flag from the last reload() and does not query again.
void InvoiceSession::requireEditable() const
{
    if (readOnly_)
        throw UserError(PaidRefusal);
}

// The column name is spliced into the SQL and must be a literal from the code; the value is bound.
// There is no read-only check here, so callers decide whether one applies. Two calls are two
// separate statements, not one transaction.
void InvoiceSession::writeColumn(const char* column, const QVariant& value)
{
    engine().exec(QStringLiteral("UPDATE Invoices SET %1=:v, LastUpd=:Now WHERE InvNum=:i AND Department=:d")
                      .arg(QLatin1String(column)),
                  {{QStringLiteral("v"), value},
                   {QStringLiteral("Now"), now()},
                   {QStringLiteral("i"), row_.InvNum},
                   {QStringLiteral("d"), row_.Department}});
    // Set for any column, even one without effect on money. A setter that recomputes afterwards
    // clears it again; for the others close() does the work.
    changed_ = true;
    // Reloading after each write keeps currency_ and readOnly_ in step with the row. Setting Paid
    // to 1, for example, makes the session read-only at once.
    reload();
}

// --- Money.

calc::InvoiceTotals InvoiceSession::totals() const
{
    return calc::invoiceTotals(engine(), row_.InvNum, row_.Department, currency_.Prec);
}

calc::InvoiceTotals InvoiceSession::recomputeAmount()
{
    // If this call throws, changed_ is still set and close() tries again. The reload afterwards
    // brings the new Amount into row_.
    calc::InvoiceAmount(engine(), row_.InvNum, row_.Department, currency_.Prec);
    changed_ = false;
    reload();
    return totals();
}

// Needed when the rate or the currency has changed, because product prices are kept in the invoice
// currency. It works from row_.Ratio and currency_.Prec, so the new values must be written and
// reloaded first. A read-only invoice is left alone without an error.
void InvoiceSession::reprice()
{
    if (readOnly_)
        return;
    calc::RepriceProducts(engine(), row_.InvNum, row_.Department, currency_.Prec, row_.Ratio);
    recomputeAmount();
}

// Rounds step by step. With P 1000 and a 10 % product discount, A 200 with 5 %, and W 300, the sum
// is 900 + 190 + 300 = 1390; a DiscountPcnt of 2.5 brings it to 1355.25. The works are added as
// they are, without a group discount here.
double InvoiceSession::totalBeforeAbsoluteDiscount() const
{
    const calc::InvoiceTotals t = totals();
    auto R = [this](double x) { return RoundTo(x, currency_.Prec); };
    // The group discounts are integers, so the divisor must be 100.0: with 100 a discount of 10
    // would divide to 0.
    double total = R(t.P * (1 - row_.ItemDiscount / 100.0)) + R(t.A * (1 - row_.DopDiscount / 100.0)) + t.W;
    if (row_.DiscountPcnt != 0)
        total = R(total * (1 - row_.DiscountPcnt / 100));
    return total;
}

// --- Invoice columns.

void InvoiceSession::setCurrency(int curency)
{
    requireEditable();
    // An unknown code is refused before the write, so the invoice keeps a currency whose name and
    // precision can be read.
    if (!engine()
             .scalar(QStringLiteral("SELECT Curency FROM Curency WHERE Curency=:c"), {{QStringLiteral("c"), curency}})
             .isValid())
        throw UserError(QStringLiteral("Нет такой валюты"));
    writeColumn("Curency", curency);
    // For a currency other than the base one the old rate stays in force until setRatio() is
    // called, and the repricing below uses it.
    if (curency == BaseCurrency)
        writeColumn("Ratio", 1.0);
    reprice();
}

void InvoiceSession::setRatio(double ratio)
{
    requireEditable();
    // Written as a negation so that NaN, which compares false with everything, is refused along
    // with 0 and negative rates.
    if (!(ratio > 0))
        throw UserError(RateRefusal);
    if (row_.Curency == BaseCurrency)
        ratio = 1;
    // An unchanged rate stops here and saves the repricing. In the base currency any positive
    // input has become 1 by now.
    if (ratio == row_.Ratio)
        return;
    writeColumn("Ratio", ratio);
    reprice();
}

// The discount applies to the sum of the products, not to their prices, so recomputing the amount
// is enough and no repricing is needed.
void InvoiceSession::setItemDiscount(int percent)
{
    requireEditable();
    checkDiscountPercent(percent);
    writeColumn("ItemDiscount", percent);
    recomputeAmount();
}

void InvoiceSession::setDopDiscount(int percent)
{
    requireEditable();
    checkDiscountPercent(percent);
    writeColumn("DopDiscount", percent);
    recomputeAmount();
}

void InvoiceSession::setDiscountPcnt(double percent)
{
    requireEditable();
    checkDiscountPercent(percent);
    writeColumn("DiscountPcnt", percent);
    recomputeAmount();
}

void InvoiceSession::setDiscountAbs(double amount)
{
    requireEditable();
    // The limit is the total after the percentage discounts. With 1355.25 left, a discount of
    // exactly 1355.25 is accepted and brings the invoice to zero.
    if (amount < 0 || amount > totalBeforeAbsoluteDiscount())
        throw UserError(QStringLiteral("Скидка не может быть больше суммы счета"));
    writeColumn("DiscountAbs", amount);
    recomputeAmount();
}

void InvoiceSession::setClient(int clNum)
{
    requireEditable();
    // The client must exist in the invoice's own department. An unknown number, or one of 0 or
    // less, is stored as 0, which means no client and lets close() treat the invoice as unused.
    const bool known = clNum > 0 && engine()
                                        .scalar(QStringLiteral("SELECT ClNum FROM Clients WHERE ClNum=:c AND ClDep=:d"),
                                                {{QStringLiteral("c"), clNum}, {QStringLiteral("d"), row_.Department}})
                                        .isValid();
    writeColumn("ClNum", known ? clNum : 0);
}

void InvoiceSession::setNote(const QString& note)
{
    requireEditable();
    writeColumn("Note", note.toUtf8());
}

void InvoiceSession::setValidDays(double days)
{
    requireEditable();
    writeColumn("ValidDays", days);
}

void InvoiceSession::setBlankNo(int blankNo)
{
    requireEditable();
    writeColumn("BlankNo", blankNo);
}

void InvoiceSession::setInvDate(const QDateTime& date)
{
    requireEditable();
    writeColumn("InvDate", db::sqlTimestamp(date));
}

// Has no editable check, so the date can also be set on a paid invoice or one in production. An
// invalid date clears the column.
void InvoiceSession::setFinDate(const QDateTime& date)
{
    writeColumn("FinDate", date.isValid() ? db::sqlTimestamp(date) : QVariant());
}

void InvoiceSession::setNonCash(bool on)
{
    requireEditable();
    // Switching off writes 0 whatever stood there before, so kind 2 becomes 0 as well.
    writeColumn("TermPaym", on ? 1 : 0);
}

void InvoiceSession::setCancelled(bool on)
{
    requireEditable();
    // An invoice in production keeps its state; the call is ignored without a message.
    if (row_.InvState >= 2)
        return;
    writeColumn("InvState", on ? 1 : 0);
}

void InvoiceSession::setContractNumber(const QString& contNo)
{
    // A number already used by another invoice gives a warning but is stored all the same. The
    // query leaves this invoice out by its full key, so saving its own number again does not warn.
    const QString value = contNo.trimmed().left(30);
    if (!value.isEmpty() &&
        engine()
            .scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE ContNo=:c AND NOT (InvNum=:i AND Department=:d)"),
                    {{QStringLiteral("c"), value},
                     {QStringLiteral("i"), row_.InvNum},
                     {QStringLiteral("d"), row_.Department}})
            .isValid())
        data_.messages().warn(QStringLiteral("Договор с таким номером уже существует!"));
    // An empty number is stored as NULL and not as an empty text.
    writeColumn("ContNo", value.isEmpty() ? QVariant() : QVariant(value));
}

// --- Products.

std::vector<ProductRow> InvoiceSession::products() const
{
    // The columns are selected in the order of ProductRow's fields, because the rows are built by
    // position. The sorting matters too: renumberProducts() takes the last row as the highest
    // number.
    std::vector<ProductRow> rows;
    QSqlQuery q = engine().query(QStringLiteral("SELECT OrdNo, Qty, Price, S, Made, Note, Scheme FROM InvSpec "
                                                "WHERE InvNum=:i AND Department=:d AND OrdNo<>0 ORDER BY OrdNo"),
                                 {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                        q.value(4).toInt(), QString::fromUtf8(q.value(5).toByteArray()), q.value(6).toByteArray()});
    return rows;
}

int InvoiceSession::newProduct()
{
    requireEditable();
    const QVariantMap inv{{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}};
    db::Transaction tx(engine());
    // Takes the number after the highest and does not fill gaps: products 1, 2 and 5 give 6. With
    // no rows, or with just the holder row 0, the result is 1.
    const int ordNo =
        engine()
            .scalar(QStringLiteral("SELECT MAX(OrdNo) FROM InvSpec WHERE InvNum=:i AND Department=:d"), inv)
            .toInt() +
        1;
    QVariantMap p = inv;
    p.insert(QStringLiteral("o"), ordNo);
    p.insert(QStringLiteral("Now"), now());
    engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, PriceDeal, Made, S, "
                                 "DateUpd) VALUES (:i, :d, :o, 1, 0, 0, 0, 0, :Now)"),
                  p);
    // Must follow the insert, since the accessories need a product to move to. It opens a
    // Transaction inside this one, so that class has to allow nesting.
    adoptHolderRow();
    tx.commit();
    // The amount is not recomputed here; the flag leaves that to a later change or to close().
    changed_ = true;
    return ordNo;
}

void InvoiceSession::setProductQty(int ordNo, double qty)
{
    requireEditable();
    // Quantities are whole pieces: 2.7 becomes 3, while 0.3 becomes 0 and is refused.
    const double whole = double(Round(qty));
    if (!(whole > 0))
        throw UserError(QStringLiteral("Введите количество"));
    engine().exec(
        QStringLiteral("UPDATE InvSpec SET Qty=:q, DateUpd=:Now WHERE InvNum=:i AND Department=:d AND OrdNo=:o"),
        {{QStringLiteral("q"), whole},
         {QStringLiteral("Now"), now()},
         {QStringLiteral("i"), row_.InvNum},
         {QStringLiteral("d"), row_.Department},
         {QStringLiteral("o"), ordNo}});
    recomputeAmount();
}

// A note does not affect money, so just the product's DateUpd is stamped and the amount is left
// alone.
void InvoiceSession::setProductNote(int ordNo, const QString& note)
{
    requireEditable();
    engine().exec(
        QStringLiteral("UPDATE InvSpec SET Note=:n, DateUpd=:Now WHERE InvNum=:i AND Department=:d AND OrdNo=:o"),
        {{QStringLiteral("n"), note.toUtf8()},
         {QStringLiteral("Now"), now()},
         {QStringLiteral("i"), row_.InvNum},
         {QStringLiteral("d"), row_.Department},
         {QStringLiteral("o"), ordNo}});
}

bool InvoiceSession::deleteProduct(int ordNo)
{
    requireEditable();
    if (windows_.editorOpen(row_.InvNum, row_.Department, ordNo))
        throw UserError(QStringLiteral("Вы редактируете это изделие, поэтому его нельзя удалить"));
    if (!data_.deleteProduct(row_.InvNum, row_.Department, ordNo))
        return false;
    // Logged after the deletion succeeded, so a deletion that was not carried out leaves no entry.
    data_.logDeletion(db::deleted_kind::Product, row_.InvNum, ordNo, row_.Department);
    // With -1 the question is about any product editor of this invoice. Renumbering would change a
    // product's number under an open editor, and renumberProducts() would throw, so the gap is
    // left for now.
    if (!windows_.editorOpen(row_.InvNum, row_.Department, -1))
        renumberProducts();
    recomputeAmount();
    return true;
}

bool InvoiceSession::renumberProducts()
{
    if (windows_.editorOpen(row_.InvNum, row_.Department, -1))
        throw UserError(QStringLiteral("Закройте окна редактора изделий этого счета"));
    const std::vector<ProductRow> rows = products();
    // The rows are sorted and their numbers start above 0, so the last number equals the count
    // just when there is no gap. Numbers 1, 2, 4 have count 3 and last number 4, so work is
    // needed.
    if (rows.empty() || rows.back().OrdNo == int(rows.size()))
        return false;
    db::Transaction tx(engine());
    const QVariant stamp = now();
    // Going upwards keeps the target number free: with 1, 3, 4 the product 3 becomes 2, and then 4
    // can take the vacated 3. The other direction would run into numbers still in use.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int wanted = int(i) + 1;
        if (rows[i].OrdNo == wanted)
            continue;
        const QVariantMap p{{QStringLiteral("i"), row_.InvNum},
                            {QStringLiteral("d"), row_.Department},
                            {QStringLiteral("old"), rows[i].OrdNo},
                            {QStringLiteral("new"), wanted}};
        // These tables name the invoice key InvNo and DepNo, while InvSpec uses InvNum and
        // Department, hence its separate update below.
        for (const char* table : ProductTables)
            engine().exec(QStringLiteral("UPDATE %1 SET OrdNo=:new WHERE InvNo=:i AND DepNo=:d AND OrdNo=:old")
                              .arg(QLatin1String(table)),
                          p);
        // The extra value is needed by the InvSpec statement. The time was taken before the loop,
        // so one renumbering gives a single DateUpd to the products it moves.
        QVariantMap q = p;
        q.insert(QStringLiteral("Now"), stamp);
        engine().exec(QStringLiteral("UPDATE InvSpec SET OrdNo=:new, DateUpd=:Now "
                                     "WHERE InvNum=:i AND Department=:d AND OrdNo=:old"),
                      q);
    }
    // The last number no longer exists: other departments drop it.
    data_.logDeletion(db::deleted_kind::Product, row_.InvNum, rows.back().OrdNo, row_.Department);
    tx.commit();
    return true;
}

// Accessory rows are written without a time of their own, so a change to them is recorded on the
// product they belong to.
void InvoiceSession::touchProduct(int ordNo)
{
    engine().exec(QStringLiteral("UPDATE InvSpec SET DateUpd=:Now WHERE InvNum=:i AND Department=:d AND OrdNo=:o"),
                  {{QStringLiteral("Now"), now()},
                   {QStringLiteral("i"), row_.InvNum},
                   {QStringLiteral("d"), row_.Department},
                   {QStringLiteral("o"), ordNo}});
}

// The holder row 0 keeps the accessories of an invoice without products; once a
// product exists they move to the first one and the holder goes.
void InvoiceSession::adoptHolderRow()
{
    const QVariantMap inv{{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}};
    if (!engine()
             .scalar(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo=0"), inv)
             .isValid())
        return;
    const QVariant first = engine().scalar(
        QStringLiteral("SELECT MIN(OrdNo) FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo>0"), inv);
    // MIN over no rows returns one row holding NULL, so the null test is what detects an invoice
    // without products.
    if (first.isNull() || !first.isValid())
        return;
    db::Transaction tx(engine());
    QVariantMap p = inv;
    p.insert(QStringLiteral("o"), first.toInt());
    // The accessories move before the holder is deleted, so they do not stay behind under a number
    // that no longer exists. The Dop>0 condition picks accessories from a table that also holds
    // specification rows.
    engine().exec(QStringLiteral("UPDATE OrdSpec SET OrdNo=:o WHERE InvNo=:i AND DepNo=:d AND OrdNo=0 AND Dop>0"), p);
    engine().exec(QStringLiteral("DELETE FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo=0"), inv);
    touchProduct(first.toInt());
    // The removed row 0 is logged as a product deletion, as renumberProducts() does for the number
    // it drops.
    data_.logDeletion(db::deleted_kind::Product, row_.InvNum, 0, row_.Department);
    tx.commit();
    changed_ = true;
}

// Called within the caller's transaction after an accessory has left row 0. The holder goes when
// no accessory is left on it.
void InvoiceSession::dropEmptyHolderRow()
{
    const QVariantMap inv{{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}};
    const int left =
        engine()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM OrdSpec WHERE InvNo=:i AND DepNo=:d AND OrdNo=0 AND Dop>0"),
                    inv)
            .toInt();
    // The result of exec is used as the number of rows removed, so nothing is logged when there
    // was no holder.
    if (left == 0 &&
        engine().exec(QStringLiteral("DELETE FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo=0"), inv) > 0)
        data_.logDeletion(db::deleted_kind::Product, row_.InvNum, 0, row_.Department);
}

// --- Accessories.

std::vector<AccessoryRow> InvoiceSession::accessories() const
{
    std::vector<AccessoryRow> rows;
    QSqlQuery q = engine().query(
        QStringLiteral("SELECT OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, GlassNo, Alp1, Alp2, Dop, "
                       "Price, Sqr, TotQty FROM OrdSpec WHERE InvNo=:i AND DepNo=:d AND Dop>0 "
                       "ORDER BY OrdNo, Artikl, ElemNo, ConsNo"),
        {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
    while (q.next())
        rows.push_back(readAccessory(q));
    return rows;
}

// The result selects how quantity is measured: 2 by area, 1 by length, 0 by count. An article that
// is unknown or has no unit gives 0 and is treated as counted.
int InvoiceSession::articleDimension(const QString& artikl) const
{
    return engine()
        .scalar(QStringLiteral("SELECT Unit.Dimen FROM TypeProf LEFT JOIN Unit ON (Unit.Unit=TypeProf.Unit) "
                               "WHERE TypeProf.Artikl=:a"),
                {{QStringLiteral("a"), artikl}})
        .toInt();
}

double InvoiceSession::articlePrice(const QString& artikl) const
{
    return engine()
        .scalar(QStringLiteral("SELECT Price FROM TypeProf WHERE Artikl=:a"), {{QStringLiteral("a"), artikl}})
        .toDouble();
}

AccessoryRow InvoiceSession::newAccessory(int ordNo) const
{
    AccessoryRow a;
    a.OrdNo = ordNo;
    return a;
}

// Adds an accessory, or replaces the one given by old. The caller's row is updated in place:
// article, Sqr, TotQty and Dop are normalised, and OrdNo may change to the product that really
// takes the row.
void InvoiceSession::storeAccessory(AccessoryRow& a, const AccessoryRow* old)
{
    requireEditable();
    a.Artikl = a.Artikl.trimmed().left(20);
    if (a.Artikl.isEmpty())
        throw UserError(QStringLiteral("Введите артикул"));
    const int d = articleDimension(a.Artikl);
    // Example: Qty 3, Len 1.5 and Width 2 by area give Sqr 3 and TotQty 9; by length the same row
    // gives TotQty 4.5 and Sqr 0.
    a.Sqr = d == 2 ? a.Len * a.Width : 0;
    if (d == 2 && a.Width == 0)
        throw UserError(QStringLiteral("Введите ширину"));
    if (d > 0 && a.Len == 0)
        throw UserError(QStringLiteral("Введите длину"));
    a.TotQty = d == 1 ? a.Qty * a.Len : (d == 2 ? a.Qty * a.Sqr : a.Qty);
    // A Dop above 0 is what marks a row as an accessory. With 0 it would be stored but not found
    // by accessories().
    if (a.Dop <= 0)
        a.Dop = 1;

    const QVariantMap inv{{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}};
    db::Transaction tx(engine());
    QVariantMap own = inv;
    own.insert(QStringLiteral("o"), a.OrdNo);
    // The product named in the row may not exist. The row then goes to the first product, or to
    // holder row 0 when the invoice has none.
    if (!engine()
             .scalar(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo=:o"), own)
             .isValid()) {
        const QVariant first = engine().scalar(
            QStringLiteral("SELECT MIN(OrdNo) FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo>0"), inv);
        if (first.isValid() && !first.isNull()) {
            a.OrdNo = first.toInt();
        } else {
            a.OrdNo = 0;
            QVariantMap holder = inv;
            holder.insert(QStringLiteral("Now"), now());
            // The holder is created once, with the first accessory of an invoice without products.
            if (!engine()
                     .scalar(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE InvNum=:i AND Department=:d AND OrdNo=0"),
                             inv)
                     .isValid())
                engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, PriceDeal, "
                                             "Made, DateUpd) VALUES (:i, :d, 0, 1, 0, 0, 0, :Now)"),
                              holder);
        }
    }
    // Nearly all columns belong to the key, including quantity and sizes, so an edit usually
    // changes the key. That is why a change is a delete followed by an insert.
    auto keyOf = [&](const AccessoryRow& r) {
        QVariantMap k = inv;
        k.insert(QStringLiteral("o"), r.OrdNo);
        k.insert(QStringLiteral("ElemNo"), r.ElemNo);
        k.insert(QStringLiteral("ConsNo"), r.ConsNo);
        k.insert(QStringLiteral("Artikl"), r.Artikl);
        k.insert(QStringLiteral("Qty"), r.Qty);
        k.insert(QStringLiteral("Len"), r.Len);
        k.insert(QStringLiteral("Width"), r.Width);
        k.insert(QStringLiteral("Radius"), r.Radius);
        k.insert(QStringLiteral("GlassNo"), r.GlassNo);
        k.insert(QStringLiteral("Alp1"), r.Alp1);
        k.insert(QStringLiteral("Alp2"), r.Alp2);
        k.insert(QStringLiteral("Dop"), r.Dop);
        return k;
    };
    // The sizes are compared for exact equality, so old must carry the values as they were read
    // from the database, not rounded ones.
    const QString keyMatch = QStringLiteral(
        "InvNo=:i AND DepNo=:d AND OrdNo=:o AND ElemNo=:ElemNo AND ConsNo=:ConsNo AND Artikl=:Artikl AND Qty=:Qty "
        "AND Len=:Len AND Width=:Width AND Radius=:Radius AND GlassNo=:GlassNo AND Alp1=:Alp1 AND Alp2=:Alp2 AND "
        "Dop=:Dop");
    // The old row has to go first: saving with an unchanged key would otherwise clash with itself.
    if (old)
        engine().exec(QStringLiteral("DELETE FROM OrdSpec WHERE ") + keyMatch, keyOf(*old));
    QVariantMap values = keyOf(a);
    values.insert(QStringLiteral("Price"), a.Price);
    values.insert(QStringLiteral("Sqr"), a.Sqr);
    values.insert(QStringLiteral("TotQty"), a.TotQty);
    try {
        engine().exec(
            QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, "
                           "Radius, GlassNo, Alp1, Alp2, Dop, Price, Sqr, TotQty) VALUES (:i, :d, :o, :ElemNo, "
                           ":ConsNo, :Artikl, :Qty, :Len, :Width, :Radius, :GlassNo, :Alp1, :Alp2, :Dop, "
                           ":Price, :Sqr, :TotQty)"),
            values);
    } catch (const db::DbError& e) {
        // A clash with another row becomes a message for the user; other database errors pass on
        // unchanged. In both cases the throw comes before the commit.
        if (e.isKeyViolation())
            throw UserError(QStringLiteral("Такой артикул уже есть"));
        throw;
    }
    touchProduct(a.OrdNo);
    // The edited row has moved from the holder to a product, so the holder may have lost its last
    // accessory.
    if (old && old->OrdNo == 0 && a.OrdNo != 0)
        dropEmptyHolderRow();
    tx.commit();
    recomputeAmount();
}

void InvoiceSession::deleteAccessory(const AccessoryRow& a)
{
    requireEditable();
    db::Transaction tx(engine());
    // An accessory has no number of its own, so the full key picks the row. As in
    // storeAccessory(), the values must be exactly those read from the database.
    engine().exec(QStringLiteral("DELETE FROM OrdSpec WHERE InvNo=:i AND DepNo=:d AND OrdNo=:o AND ElemNo=:e AND "
                                 "ConsNo=:c AND Artikl=:a AND Qty=:q AND Len=:l AND Width=:w AND Radius=:r AND "
                                 "GlassNo=:g AND Alp1=:a1 AND Alp2=:a2 AND Dop=:dop"),
                  {{QStringLiteral("i"), row_.InvNum},
                   {QStringLiteral("d"), row_.Department},
                   {QStringLiteral("o"), a.OrdNo},
                   {QStringLiteral("e"), a.ElemNo},
                   {QStringLiteral("c"), a.ConsNo},
                   {QStringLiteral("a"), a.Artikl},
                   {QStringLiteral("q"), a.Qty},
                   {QStringLiteral("l"), a.Len},
                   {QStringLiteral("w"), a.Width},
                   {QStringLiteral("r"), a.Radius},
                   {QStringLiteral("g"), a.GlassNo},
                   {QStringLiteral("a1"), a.Alp1},
                   {QStringLiteral("a2"), a.Alp2},
                   {QStringLiteral("dop"), a.Dop}});
    // On row 0 there is no product to stamp, and the holder itself may go with its last accessory.
    if (a.OrdNo == 0)
        dropEmptyHolderRow();
    else
        touchProduct(a.OrdNo);
    tx.commit();
    recomputeAmount();
}

// --- Works.

std::vector<WorkRow> InvoiceSession::works() const
{
    std::vector<WorkRow> rows;
    QSqlQuery q = engine().query(QStringLiteral("SELECT NameWork, PriceInPer, PriceAbs, DiscountOnWork FROM DopWork "
                                                "WHERE InvNo=:i AND DepNo=:d ORDER BY NameWork"),
                                 {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
    while (q.next())
        rows.push_back({text(q.value(0)), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toInt()});
    return rows;
}

// The name is the key of a work within the invoice. An empty oldName adds a work; otherwise the
// work of that name is replaced, which also covers renaming.
void InvoiceSession::storeWork(const WorkRow& work, const QString& oldName)
{
    requireEditable();
    const QString name = work.NameWork.trimmed().left(20);
    if (name.isEmpty())
        throw UserError(QStringLiteral("Введите название работы"));
    checkDiscountPercent(work.DiscountOnWork);
    if (work.PriceAbs < 0 || work.PriceInPer < 0)
        throw UserError(QStringLiteral("Цена работы не может быть отрицательной"));
    // An absolute price wins over a percentage: with PriceAbs 500 and PriceInPer 10 the stored
    // percentage is 0. One map serves both statements below, each using the names it needs.
    const QVariantMap p{{QStringLiteral("i"), row_.InvNum},
                        {QStringLiteral("d"), row_.Department},
                        {QStringLiteral("n"), name},
                        {QStringLiteral("old"), oldName},
                        {QStringLiteral("per"), work.PriceAbs > 0 ? 0 : work.PriceInPer},
                        {QStringLiteral("abs"), work.PriceAbs},
                        {QStringLiteral("disc"), work.DiscountOnWork}};
    db::Transaction tx(engine());
    // Deleting first lets a work be saved under its own name without a key clash.
    if (!oldName.isEmpty())
        engine().exec(QStringLiteral("DELETE FROM DopWork WHERE InvNo=:i AND DepNo=:d AND NameWork=:old"), p);
    try {
        engine().exec(
            QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork, PriceInPer, PriceAbs, DiscountOnWork) "
                           "VALUES (:i, :d, :n, :per, :abs, :disc)"),
            p);
    } catch (const db::DbError& e) {
        if (e.isKeyViolation())
            throw UserError(QStringLiteral("Такая работа уже есть в списке"));
        throw;
    }
    tx.commit();
    recomputeAmount();
}

void InvoiceSession::deleteWork(const QString& name)
{
    requireEditable();
    engine().exec(
        QStringLiteral("DELETE FROM DopWork WHERE InvNo=:i AND DepNo=:d AND NameWork=:n"),
        {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}, {QStringLiteral("n"), name}});
    recomputeAmount();
}

// --- Payments.

std::vector<PaymentRow> InvoiceSession::payments() const
{
    std::vector<PaymentRow> rows;
    QSqlQuery q = engine().query(QStringLiteral("SELECT PDate, PayDate, Amnt, Curency, Ratio, Typ, Note FROM Paymnt "
                                                "WHERE InvNo=:i AND DepNo=:d ORDER BY PDate"),
                                 {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
    while (q.next())
        rows.push_back({db::fromSqlTimestamp(q.value(0)), db::fromSqlTimestamp(q.value(1)), q.value(2).toDouble(),
                        q.value(3).toInt(), q.value(4).toDouble(), q.value(5).toInt(), text(q.value(6))});
    return rows;
}

PaymentRow InvoiceSession::newPayment() const
{
    PaymentRow p;
    // PDate is the payment's key within the invoice and is taken to the current moment, while
    // PayDate is just the day, at midnight.
    p.PDate = QDateTime::currentDateTime();
    p.PayDate = QDate::currentDate().startOfDay();
    p.Curency = row_.Curency;
    // A payment in the invoice's own currency is counted at the invoice's rate.
    p.Ratio = row_.Curency == BaseCurrency ? 1 : row_.Ratio;
    return p;
}

// Takes the payment by value because it is corrected before it is written. There is no editable
// check, so a payment can also be recorded on a read-only invoice.
void InvoiceSession::storePayment(PaymentRow payment, const QDateTime& oldPDate)
{
    if (payment.Curency == BaseCurrency)
        payment.Ratio = 1;
    // Comes after the base currency was set to 1, so a wrong rate matters just for other
    // currencies. The negated form refuses NaN as well.
    if (!(payment.Ratio > 0))
        throw UserError(RateRefusal);
    // The key cannot be left empty, so a payment without a PDate gets the current time.
    if (!payment.PDate.isValid())
        payment.PDate = QDateTime::currentDateTime();
    const QVariantMap p{
        {QStringLiteral("i"), row_.InvNum},
        {QStringLiteral("d"), row_.Department},
        {QStringLiteral("pd"), db::sqlTimestamp(payment.PDate)},
        {QStringLiteral("old"), db::sqlTimestamp(oldPDate)},
        {QStringLiteral("pay"), payment.PayDate.isValid() ? db::sqlTimestamp(payment.PayDate) : QVariant()},
        {QStringLiteral("a"), payment.Amnt},
        {QStringLiteral("c"), payment.Curency},
        {QStringLiteral("r"), payment.Ratio},
        {QStringLiteral("t"), payment.Typ == 1 ? 1 : 0},
        {QStringLiteral("n"), payment.Note.left(30)}};
    db::Transaction tx(engine());
    // A valid oldPDate means an edit. Delete and insert share one transaction, so the old payment
    // is not removed without its replacement being written.
    if (oldPDate.isValid())
        engine().exec(QStringLiteral("DELETE FROM Paymnt WHERE InvNo=:i AND DepNo=:d AND PDate=:old"), p);
    engine().exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, PayDate, Amnt, Curency, Ratio, Typ, Note) "
                                 "VALUES (:i, :d, :pd, :pay, :a, :c, :r, :t, :n)"),
                  p);
    tx.commit();
    // Follows the commit, because it may ask the user a question and no transaction should stay
    // open while waiting for the answer.
    offerPermanent();
}

void InvoiceSession::deletePayment(const QDateTime& pDate)
{
    engine().exec(QStringLiteral("DELETE FROM Paymnt WHERE InvNo=:i AND DepNo=:d AND PDate=:pd"),
                  {{QStringLiteral("i"), row_.InvNum},
                   {QStringLiteral("d"), row_.Department},
                   {QStringLiteral("pd"), db::sqlTimestamp(pDate)}});
    offerPermanent();
}

double InvoiceSession::paidBase() const
{
    // Payments in different currencies are added in the base one: 3000 at rate 30 and 50 at rate 1
    // make 150. A payment with rate 0 adds nothing.
    double sum = 0;
    for (const PaymentRow& p : payments())
        sum += p.baseAmount();
    return sum;
}

// The share is measured against the cached Amount, which is as recent as the last reload(). The
// sales:: prefix is needed because this method hides the free function of the same name.
QString InvoiceSession::paymentsText() const { return sales::paymentsText(paidBase(), row_.Ratio, row_.Amount); }

// --- Attached documents.

std::vector<documents::InstanceRow> InvoiceSession::attachments() const
{
    return documents::ownerInstances(engine(), documents::dtInvoice, row_.InvNum, row_.Department);
}

std::vector<documents::TemplateRow> InvoiceSession::templates() const
{
    return documents::offeredTemplates(engine(), documents::dtInvoice, data_.centralDepartment);
}

int InvoiceSession::attachTemplate(int docNo, int docDepNo)
{
    db::Transaction tx(engine());
    // The next number is one above the highest in use, or 1 for the first document. Reading it and
    // assigning the template share one transaction.
    const int dNo = engine()
                        .scalar(QStringLiteral("SELECT MAX(DNo) FROM InvDocs WHERE Typ=1 AND InvNo=:i AND DepNo=:d"),
                                {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}})
                        .toInt() +
                    1;
    documents::assignTemplate(engine(), {documents::dtInvoice, row_.InvNum, row_.Department, dNo}, docNo, docDepNo);
    tx.commit();
    return dNo;
}

void InvoiceSession::deleteAttachment(int dNo)
{
    const QVariantMap p{
        {QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}, {QStringLiteral("n"), dNo}};
    // The private template has to be deleted first: it is found through the InvDocs row, and once
    // that row is gone the EXISTS condition would match nothing.
    db::Transaction tx(engine());
    // A private template (Def 0) lives only for its attachment.
    engine().exec(
        QStringLiteral("DELETE FROM Docs WHERE (Def=0 OR Def IS NULL) AND EXISTS (SELECT 1 FROM InvDocs WHERE "
                       "InvDocs.Typ=1 AND InvDocs.InvNo=:i AND InvDocs.DepNo=:d AND InvDocs.DNo=:n AND "
                       "InvDocs.DocNo=Docs.DocNo AND InvDocs.DocDepNo=Docs.DepNo)"),
        p);
    engine().exec(QStringLiteral("DELETE FROM InvParam WHERE Typ=1 AND InvNo=:i AND DepNo=:d AND DNo=:n"), p);
    engine().exec(QStringLiteral("DELETE FROM InvDocs WHERE Typ=1 AND InvNo=:i AND DepNo=:d AND DNo=:n"), p);
    // The time is stamped directly and not through writeColumn(), since a document changes neither
    // the cached columns nor the amount.
    QVariantMap stamp = p;
    stamp.insert(QStringLiteral("Now"), now());
    engine().exec(QStringLiteral("UPDATE Invoices SET LastUpd=:Now WHERE InvNum=:i AND Department=:d"), stamp);
    tx.commit();
}

// --- States.

bool InvoiceSession::offerPermanent()
{
    // The first test keeps a permanent invoice from being asked about. The question is answered
    // before the transaction starts.
    if (!isTemporary() || !data_.messages().askYesNo(QStringLiteral("Переместить этот счет в постоянные?")))
        return false;
    db::Transaction tx(engine());
    // Number, date and LastUpd go into one statement inside the transaction that fetched the
    // number, which is why writeColumn() is not used and reload() is called by hand.
    const int shown = data_.nextShownNumber(row_.Department);
    engine().exec(
        QStringLiteral("UPDATE Invoices SET InvN=:n, InvDate=:day, LastUpd=:Now WHERE InvNum=:i AND Department=:d"),
        {{QStringLiteral("n"), shown},
         {QStringLiteral("day"), db::sqlTimestamp(QDate::currentDate().startOfDay())},
         {QStringLiteral("Now"), now()},
         {QStringLiteral("i"), row_.InvNum},
         {QStringLiteral("d"), row_.Department}});
    tx.commit();
    reload();
    return true;
}

Production InvoiceSession::setInProduction(bool on)
{
    if (!productionEnabled())
        return Production::Refused;
    // Where no stock is kept, a release cannot be taken back. A refusal gives no message here; the
    // caller learns of it from the result.
    if (!on && !data_.keepsStock())
        return Production::Refused;
    const QVariantMap inv{{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}};
    {
        // The block ends the transaction before the user may be asked about the permanent list.
        db::Transaction tx(engine());
        QVariantMap p = inv;
        p.insert(QStringLiteral("m"), on ? 1 : 0);
        p.insert(QStringLiteral("Now"), now());
        // Products that already have the value are skipped and keep their DateUpd. NULL needs its
        // own test, because NULL<>:m is not true in SQL.
        engine().exec(QStringLiteral("UPDATE InvSpec SET Made=:m, DateUpd=:Now WHERE InvNum=:i AND Department=:d AND "
                                     "OrdNo<>0 AND (Made IS NULL OR Made<>:m)"),
                      p);
        tx.commit();
    }
    if (on)
        offerPermanent();
    // Reloads the session as well: with released products it turns read-only unless this
    // installation keeps the stock.
    writeColumn("InvState", on ? 2 : 0);
    if (!on)
        return Production::Changed;
    if (row_.ContNo.isEmpty()) {
        const QDate today = QDate::currentDate();
        int n = 1;
        // Looks for the first free number of the day among the invoices of all departments: if
        // 05/03/24-1 and 05/03/24-2 are taken, the invoice gets 05/03/24-3. An existing contract
        // number is kept.
        while (engine()
                   .scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE ContNo=:c"),
                           {{QStringLiteral("c"), contractNumber(today, n)}})
                   .isValid())
            ++n;
        writeColumn("ContNo", contractNumber(today, n));
    }
    data_.messages().inform(QStringLiteral("Изделия переданы в производство"));
    return Production::Released;
}

// Returns the state that now holds, so a check box can be set from it: a clearing that was refused
// or declined gives true.
bool InvoiceSession::setPaid(bool on)
{
    if (on == (row_.Paid > 0))
        return on;
    if (!on) {
        // The usual editable check would not work here, because a paid invoice is read-only by
        // definition; mayClearPaid() decides instead.
        if (!mayClearPaid(row_, editor()))
            return true;
        if (!data_.messages().askYesNo(QStringLiteral("Вы действительно хотите удалить пометку об оплате?"),
                                       QStringLiteral("Оплачено")))
            return true;
    }
    writeColumn("Paid", on ? 1 : 0);
    // open() leaves the rate of a paid invoice untouched, so the rule that the base currency has
    // rate 1 is applied when the mark is removed.
    if (!on && row_.Curency == BaseCurrency && row_.Ratio != 1)
        writeColumn("Ratio", 1.0);
    return on;
}

// Returns false, with the session still open, when the invoice is permanent or paid or the user
// declines.
bool InvoiceSession::deleteInvoice()
{
    if (!isTemporary())
        return false;
    if (row_.Paid > 0) {
        data_.messages().error(QStringLiteral("Нельзя удалить оплаченный счет"));
        return false;
    }
    if (!data_.messages().askYesNo(QStringLiteral("Вы действительно хотите удалить этот счет?"),
                                   QStringLiteral("Удаление")))
        return false;
    // Editors are closed after the user agreed and before the rows go, so none stays open on a
    // product that no longer exists.
    windows_.closeEditors(row_.InvNum, row_.Department);
    {
        db::Transaction tx(engine());
        QSqlQuery q = engine().query(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE InvNum=:i AND Department=:d"),
                                     {{QStringLiteral("i"), row_.InvNum}, {QStringLiteral("d"), row_.Department}});
        // The numbers are collected before the log is written and the rows are deleted. The query
        // has no OrdNo condition, so a holder row 0 is logged too.
        std::vector<int> numbers;
        while (q.next())
            numbers.push_back(q.value(0).toInt());
        for (int ordNo : numbers)
            data_.logDeletion(db::deleted_kind::Product, row_.InvNum, ordNo, row_.Department);
        data_.logDeletion(db::deleted_kind::Invoice, row_.InvNum, -1, row_.Department);
        data_.deleteInvoice(row_.InvNum, row_.Department, true);
        tx.commit();
    }
    // The session is finished here: a later close() returns false at once, and the destructor
    // finds no lock to release. The lock is returned after the commit.
    closed_ = true;
    if (lockTaken_)
        data_.clearLock(row_.InvNum, row_.Department, db::lock_kind::Invoice);
    lockTaken_ = false;
    return true;
}

} // namespace velaris::sales
