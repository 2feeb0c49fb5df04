/*
 * Reads invoices into list rows and applies the one-invoice changes made from a list. The readers
 * share listSelect: a caller appends its own WHERE and ORDER BY, and readRows turns the result
 * into rows by column position. A change runs inside withInvoiceLock, which takes the invoice
 * lock, opens a transaction, runs the change, commits and releases the lock, while writeInvoice
 * builds the UPDATE and stamps LastUpd. The text functions between them translate what is typed in
 * a cell into stored codes and touch no database.
 */
#include "sales/invoice_list.h"

#include <functional>

#include "db/deletes.h"
#include "db/engine.h"
#include "db/locks.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// The cut is by characters after joining, so it can fall in the middle of a work's name.
constexpr int WorksLength = 80;

// The columns every list reads, the works' names, the payments and the warehouse
// state from sub-selects of the same statement, not a query per row. SQLite runs
// correlated sub-selects as one search of each table's key (InvNo, DepNo) per row,
// faster than joining grouped tables it would have to index first; the server joins
// grouped sub-selects by hash, where correlated ones cost a plan per row (and a
// plan that expensive triggers JIT compilation, slower than the query itself).
QString listSelect(db::Engine& engine)
{
    // The column order is a contract with readRows, which reads by index: InvNum is 0 and Ratio is
    // 13. Both branches below must then add the works, the paid sum and the issued flag as 14, 15
    // and 16.
    const QString invoiceColumns = QStringLiteral(
        "SELECT i.InvNum, i.Department, i.InvN, i.InvDate, i.ClNum, c.ClName, i.TermPaym, i.InvState, i.Sp, "
        "i.Arch, i.Paid, i.FinDate, i.Amount, i.Ratio, ");
    // A LEFT JOIN keeps an invoice that has no client, for example ClNum 0; its name is then NULL.
    // The department belongs to the match because the same ClNum can mean another client
    // elsewhere.
    const QString client =
        QStringLiteral("FROM Invoices i LEFT JOIN Clients c ON c.ClNum=i.ClNum AND c.ClDep=i.Department ");
    // Each joined sub-select gives at most one row per invoice, through GROUP BY or DISTINCT, so
    // the joins cannot repeat an invoice: three issued products still make one row of s.
    if (engine.driver() == db::Driver::Server)
        return invoiceColumns +
               QStringLiteral("w.Works, p.PaidBase, CASE WHEN s.InvNum IS NULL THEN 0 ELSE 1 END AS Issued ") + client +
               QStringLiteral(
                   "LEFT JOIN (SELECT InvNo, DepNo, string_agg(NameWork, ',') AS Works FROM DopWork "
                   "GROUP BY InvNo, DepNo) w ON w.InvNo=i.InvNum AND w.DepNo=i.Department "
                   "LEFT JOIN (SELECT InvNo, DepNo, SUM(Amnt / Ratio) AS PaidBase FROM Paymnt WHERE Ratio<>0 "
                   "GROUP BY InvNo, DepNo) p ON p.InvNo=i.InvNum AND p.DepNo=i.Department "
                   "LEFT JOIN (SELECT DISTINCT InvNum, Department FROM InvSpec WHERE Made>=3) s "
                   "ON s.InvNum=i.InvNum AND s.Department=i.Department ");
    // Payments are summed in the base currency, Amnt / Ratio: 3000.0 at rate 30 and 50.0 at rate 1
    // make 150. The Ratio<>0 condition leaves out rows that cannot be converted.
    return invoiceColumns +
           QStringLiteral(
               "(SELECT group_concat(w.NameWork, ',') FROM DopWork w WHERE w.InvNo=i.InvNum AND w.DepNo=i.Department), "
               "(SELECT SUM(p.Amnt / p.Ratio) FROM Paymnt p WHERE p.InvNo=i.InvNum AND p.DepNo=i.Department AND "
               "p.Ratio<>0), "
               "EXISTS (SELECT 1 FROM InvSpec s WHERE s.InvNum=i.InvNum AND s.Department=i.Department AND "
               "s.Made>=3) ") +
           client;
}

// The statement must start with listSelect(), whose column positions are fixed here. No match
// gives an empty vector.
std::vector<InvoiceListRow> readRows(db::Engine& engine, const QString& sql, const QVariantMap& params)
{
    std::vector<InvoiceListRow> rows;
    QSqlQuery q = engine.query(sql, params);
    while (q.next()) {
        InvoiceListRow r;
        r.InvNum = q.value(0).toInt();
        r.Department = q.value(1).toInt();
        r.InvN = q.value(2).toInt();
        r.InvDate = db::Engine::readDay(q.value(3));
        r.ClNum = q.value(4).toInt();
        r.clientName = db::Engine::readString(q.value(5));
        r.TermPaym = q.value(6).toInt();
        r.InvState = q.value(7).toInt();
        r.Sp = q.value(8).toInt();
        r.Arch = q.value(9).toInt();
        r.Paid = q.value(10).toInt();
        r.FinDate = db::Engine::readDay(q.value(11));
        r.Amount = q.value(12).toDouble();
        r.Ratio = q.value(13).isNull() ? 1 : q.value(13).toDouble();
        r.works = db::Engine::readString(q.value(14)).left(WorksLength);
        // An invoice without payments has a NULL sum, which reads as 0 and gives a share of 0.
        const double paidBase = q.value(15).toDouble();
        // The base sum is brought into the invoice currency before it is compared: 50 paid at rate
        // 30 against an Amount of 6000 is 50 * 100 * 30 / 6000 = 25. An amount of 0 or less keeps
        // the default 0 and avoids the division. An overpaid invoice goes above 100.
        if (r.Amount > 0)
            r.paidShare = int(Round(paidBase * 100 * r.Ratio / r.Amount));
        r.issued = q.value(16).toInt() != 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

// A LIKE pattern matching `text` literally at the start: the wildcards and the escape
// character of the text are escaped.
QString prefixPattern(const QString& text)
{
    // The text 10%_a becomes 10\%\_a%, where the last % is the one working wildcard. The escape
    // character has to be the one named in the ESCAPE clause of searchInvoices.
    QString escaped;
    for (QChar ch : text) {
        // The backslash is escaped too, otherwise a typed one would act on the character after it.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped + QLatin1Char('%');
}

// The names must equal the placeholders :InvNum and :Department of the statements that bind this
// map.
QVariantMap key(int invNum, int department)
{
    return {{QStringLiteral("InvNum"), invNum}, {QStringLiteral("Department"), department}};
}

// Runs a change of one invoice under a lock this call takes, in one transaction.
bool withInvoiceLock(db::TMainData& data, int invNum, int department, const std::function<void(db::Engine&)>& change)
{
    // AlreadyHeld is turned down as well as a refusal: an open invoice session keeps its own copy
    // of the row, and a change made here would go past it.
    const db::LockResult lock = data.setLock(invNum, department, db::lock_kind::Invoice);
    if (lock != db::LockResult::Taken) {
        if (lock == db::LockResult::AlreadyHeld) {
            data.clearLock(invNum, department, db::lock_kind::Invoice); // drops only the hold this call added
            data.messages().warn(QStringLiteral("Этот счет открыт в окне счета. Закройте его и повторите."));
        }
        return false;
    }
    // The transaction lives inside the try block, so it has ended, committed or not, before either
    // path below releases the lock. Another user therefore cannot get the lock while the change is
    // still under way.
    try {
        db::Transaction tx(data.engine());
        change(data.engine());
        tx.commit();
    } catch (...) {
        data.clearLock(invNum, department, db::lock_kind::Invoice);
        throw;
    }
    data.clearLock(invNum, department, db::lock_kind::Invoice);
    // True means that the change ran and was committed, even when it decided to write nothing, as
    // setInvoiceProduction may.
    return true;
}

// The assignments are SQL text and params holds their values. The text must not be empty or end
// with a comma, because LastUpd is appended after one: "InvN=0" becomes "SET InvN=0,
// LastUpd=:LastUpd". It goes into the statement as it is, so it has to come from the code and not
// from typed text.
void writeInvoice(db::Engine& engine, int invNum, int department, const QString& assignments, QVariantMap params)
{
    // The key is merged into the caller's values and would replace entries of the same name, so
    // assignments should not use :InvNum, :Department or :LastUpd for values of their own.
    params.insert(key(invNum, department));
    params.insert(QStringLiteral("LastUpd"), QDateTime::currentDateTime());
    engine.exec(QStringLiteral("UPDATE Invoices SET ") + assignments +
                    QStringLiteral(", LastUpd=:LastUpd WHERE InvNum=:InvNum AND Department=:Department"),
                params);
}

} // namespace

// A temporary invoice has no number of its own yet, so its key number is shown behind the prefix:
// InvN 0 and InvNum 5 give "Вр. 5".
QString InvoiceListRow::shownNumber() const
{
    return InvN > 0 ? QString::number(InvN) : QStringLiteral("Вр. ") + QString::number(InvNum);
}

// The trailing space of listSelect lets the WHERE follow directly. Invoices are keyed by number
// and department together, so both are needed for a stable order.
std::vector<InvoiceListRow> temporaryInvoices(db::Engine& engine)
{
    return readRows(engine, listSelect(engine) + QStringLiteral("WHERE i.InvN=0 ORDER BY i.InvNum, i.Department"), {});
}

// One statement serves both views: with :All = 1 the first half of the OR is true and the archive
// mark no longer matters.
std::vector<InvoiceListRow> permanentInvoices(db::Engine& engine, bool withArchived)
{
    return readRows(engine,
                    listSelect(engine) + QStringLiteral("WHERE i.InvN<>0 AND (:All=1 OR i.Arch=0) "
                                                        "ORDER BY i.InvN, i.InvNum, i.Department"),
                    {{QStringLiteral("All"), withArchived ? 1 : 0}});
}

// Blanks around the number are allowed, so " 12 " gives 12. An empty text, "1.5", "12a" or a
// number beyond the range of int throws, and the message quotes the text as it was typed.
int integerFromText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw UserError(QStringLiteral("'%1' не является целым числом").arg(text));
    return value;
}

std::vector<InvoiceListRow> searchInvoices(db::Engine& engine, const InvoiceSearch& search)
{
    // This return also guarantees that at least one of the three text conditions is added below,
    // so WHERE is not left without a condition. Ticking a box alone gives no search.
    if (search.empty())
        return {};
    QStringList where;
    QVariantMap params;
    // The search goes by the key number InvNum, not by the shown number InvN, and the same number
    // may be found in several departments.
    if (!search.number.trimmed().isEmpty()) {
        where << QStringLiteral("i.InvNum=:InvNum");
        params.insert(QStringLiteral("InvNum"), integerFromText(search.number));
    }
    if (!search.department.trimmed().isEmpty()) {
        where << QStringLiteral("i.Department=:Department");
        params.insert(QStringLiteral("Department"), integerFromText(search.department));
    }
    // The client text is not trimmed: a leading blank is part of the prefix that has to match.
    if (!search.client.isEmpty()) {
        where << QStringLiteral("c.ClName LIKE :Client ESCAPE '\\'");
        params.insert(QStringLiteral("Client"), prefixPattern(search.client));
    }
    // A box set to false is a condition as well: "not cancelled" finds open invoices and those in
    // production, states 0 and 2.
    if (search.cancelled)
        where << (*search.cancelled ? QStringLiteral("i.InvState=1") : QStringLiteral("i.InvState<>1"));
    if (search.paid)
        where << (*search.paid ? QStringLiteral("i.Paid=1") : QStringLiteral("i.Paid=0"));
    return readRows(engine,
                    listSelect(engine) + QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY i.InvNum, i.Department"),
                    params);
}

// Code 0 has no case of its own: it shares the default with unknown codes, so a cell is not left
// blank.
QString invoiceKindText(int termPaym)
{
    switch (termPaym) {
    case 1:
        return QStringLiteral("Без.нал.");
    case 2:
        return QStringLiteral("Замер");
    default:
        return QStringLiteral("Расчет");
    }
}

// The text is compared with what invoiceKindText shows, so the two directions cannot drift apart.
// The match is exact, including case. A new kind needs the upper bound of this loop raised.
std::optional<int> invoiceKindFromText(const QString& text)
{
    for (int kind = 0; kind <= 2; ++kind)
        if (text == invoiceKindText(kind))
            return kind;
    return std::nullopt;
}

// The comparison is exact, so a plus sign with a blank beside it gives nullopt.
std::optional<int> markFromText(const QString& text)
{
    if (text == QLatin1String("-"))
        return 0;
    if (text == QLatin1String("+"))
        return 1;
    return std::nullopt;
}

// The state is checked before the text. For an open or cancelled invoice even an emptied cell
// gives true, because "-" is the one text that cancels.
std::optional<bool> productionFromText(const QString& text, int invState)
{
    if (invState >= 2)
        return std::nullopt;
    return text != QLatin1String("-");
}

// There are three results to tell apart: nullopt for unreadable text, an invalid QDateTime for an
// empty text, which setInvoiceFinDate stores as NULL, and otherwise midnight of the day.
std::optional<QDateTime> finDateFromText(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return QDateTime();
    // Without the dots both spellings share one format. Qt reads a two-digit year as 19yy, so
    // "05.03.24" becomes 050324, then 5 March 1924, and the return below moves it to 2024.
    digits.remove(QLatin1Char('.'));
    const QDate day = QDate::fromString(digits, QStringLiteral("ddMMyy"));
    if (!day.isValid())
        return std::nullopt;
    // Two-digit years are of this century.
    return QDateTime(day.year() < 2000 ? day.addYears(100) : day, QTime(0, 0));
}

// The code is stored as given; invoiceKindFromText yields the values 0 to 2 for it.
bool setInvoiceKind(db::TMainData& data, int invNum, int department, int termPaym)
{
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        writeInvoice(engine, invNum, department, QStringLiteral("TermPaym=:TermPaym"),
                     {{QStringLiteral("TermPaym"), termPaym}});
    });
}

bool setInvoiceMark(db::TMainData& data, int invNum, int department, const char* column, int value)
{
    // A column name cannot be bound as a parameter and is spliced into the SQL, so just these two
    // names pass. The check comes before the lock, and the throw leaves nothing to release.
    const QString name = QString::fromLatin1(column);
    if (name != QLatin1String("Sp") && name != QLatin1String("Arch"))
        throw std::invalid_argument("not a mark of the invoice list");
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        writeInvoice(engine, invNum, department, name + QStringLiteral("=:Value"), {{QStringLiteral("Value"), value}});
    });
}

bool setInvoiceFinDate(db::TMainData& data, int invNum, int department, const QDateTime& finDate)
{
    // An invalid date is written as NULL, which clears the column.
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        writeInvoice(engine, invNum, department, QStringLiteral("FinDate=:FinDate"),
                     {{QStringLiteral("FinDate"), finDate.isValid() ? QVariant(finDate) : QVariant()}});
    });
}

bool setInvoiceProduction(db::TMainData& data, int invNum, int department, bool release)
{
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        // The state is read again under the lock, because the row shown in the list may be older
        // than the database.
        const int state = engine
                              .scalar(QStringLiteral("SELECT InvState FROM Invoices WHERE InvNum=:InvNum AND "
                                                     "Department=:Department"),
                                      key(invNum, department))
                              .toInt();
        // Leaving here still commits an empty transaction, and the function returns true with
        // nothing changed.
        if (state >= 2)
            return;
        QVariantMap params = key(invNum, department);
        params.insert(QStringLiteral("Made"), release ? 1 : 0);
        params.insert(QStringLiteral("DateUpd"), QDateTime::currentDateTime());
        // Products and invoice change in one transaction, so a failure between the two updates
        // cannot leave released products under an open invoice.
        engine.exec(QStringLiteral("UPDATE InvSpec SET Made=:Made, DateUpd=:DateUpd "
                                   "WHERE InvNum=:InvNum AND Department=:Department"),
                    params);
        writeInvoice(engine, invNum, department, QStringLiteral("InvState=:InvState"),
                     {{QStringLiteral("InvState"), release ? 2 : 0}});
    });
}

bool makePermanent(db::TMainData& data, int invNum, int department)
{
    // The number is fetched under the lock and in the transaction that stores it. The old invoice
    // date is replaced by today at midnight.
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        writeInvoice(engine, invNum, department, QStringLiteral("InvN=:InvN, InvDate=:InvDate"),
                     {{QStringLiteral("InvN"), db::nextShownNumber(engine, department)},
                      {QStringLiteral("InvDate"), QDateTime(QDate::currentDate(), QTime(0, 0))}});
    });
}

bool makeTemporary(db::TMainData& data, int invNum, int department)
{
    // The shown number is given up and InvDate stays as it was. Moving the invoice back later
    // fetches a new number.
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        writeInvoice(engine, invNum, department, QStringLiteral("InvN=0"), {});
    });
}

bool deleteListedInvoice(db::TMainData& data, int invNum, int department)
{
    // The checks use a fresh read of the invoice, not the row the list shows. An invoice that is
    // already gone gives false without a message.
    const auto rows =
        readRows(data.engine(),
                 listSelect(data.engine()) + QStringLiteral("WHERE i.InvNum=:InvNum AND i.Department=:Department"),
                 key(invNum, department));
    if (rows.empty())
        return false;
    if (rows.front().InvN != 0)
        throw UserError(QStringLiteral("Чтобы удалить счет переместите снчала его во временные счета"));
    if (rows.front().Paid != 0)
        throw UserError(QStringLiteral("Оплаченный счет удалить нельзя"));
    return withInvoiceLock(data, invNum, department, [&](db::Engine& engine) {
        // The log is written before the deletion because the product numbers come from InvSpec
        // rows that go with the invoice. The invoice's own entry carries -1 in place of a product
        // number.
        db::logDeletion(engine, db::deleted_kind::Invoice, invNum, -1, department);
        QSqlQuery products = engine.query(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE InvNum=:InvNum AND "
                                                         "Department=:Department ORDER BY OrdNo"),
                                          key(invNum, department));
        while (products.next())
            db::logDeletion(engine, db::deleted_kind::Product, invNum, products.value(0).toInt(), department);
        db::deleteInvoice(engine, invNum, department, true);
    });
}

} // namespace velaris::sales
