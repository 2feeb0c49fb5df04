// Numbers of new invoices.
#include "db/numbering.h"

#include <QDate>
#include <QDateTime>

#include "db/engine.h"
#include "db/schema.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::db {

namespace {
// Picks the number of a new invoice and writes its row in one transaction, after checking
// department and number against their ranges. newInvoice() ties the steps together: lock, check,
// choose the number, find the letterhead, insert; it returns 0 if the number is taken.
// nextShownNumber() only reads another column, InvN, which a new invoice starts with at 0.
void requireIn(const IntegerRange& range, long long value, const QString& what)
{
    if (!range.contains(value))
        throw UserError(what + QStringLiteral(" должен быть от %1 до %2: %3").arg(range.min).arg(range.max).arg(value));
}
} // namespace

// The checks take long long so that a value too large for int is reported as it is and not
// narrowed first.
void requireDepartmentNumber(long long department)
{
    requireIn(DepartmentRange, department, QStringLiteral("Номер отдела"));
}
void requireInvoiceNumber(long long invoice) { requireIn(InvoiceRange, invoice, QStringLiteral("Номер счета")); }
void requireProductNumber(long long product) { requireIn(ProductRange, product, QStringLiteral("Номер изделия")); }

int defaultLetterhead(Engine& engine, int department)
{
    const QVariantMap dep{{QStringLiteral("DefDep"), department}};
    QVariant blank =
        engine.scalar(QStringLiteral("SELECT BlankNo FROM Blankfr WHERE DefDep=:DefDep ORDER BY BlankNo"), dep);
    // Reached only if the department has no letterhead of its own; the lowest BlankNo open to
    // other departments is then used.
    if (!blank.isValid())
        blank = engine.scalar(
            QStringLiteral("SELECT BlankNo FROM Blankfr WHERE DefDep=:DefDep OR OtherDep>0 ORDER BY BlankNo"), dep);
    return blank.toInt();
}

int newInvoice(Engine& engine, Messages& messages, int department, const QString& employee, int paymentKind, int wanted)
{
    Transaction transaction(engine);
    // SQLite's write transaction already excludes other writers; PostgreSQL needs the
    // table lock so that a second workstation reads the largest number only after
    // this one has committed its row.
    if (engine.driver() == Driver::Server)
        engine.exec(QStringLiteral("LOCK TABLE Invoices IN EXCLUSIVE MODE"));
    requireDepartmentNumber(department);
    // Held as long long so that adding 1 to the largest int cannot overflow before the range
    // check.
    long long number = wanted;
    // MAX over no rows is NULL and converts to 0, so a department's first invoice gets 1; with a
    // largest number of 41 the next is 42.
    if (number == 0)
        number = engine
                     .scalar(QStringLiteral("SELECT MAX(InvNum) FROM Invoices WHERE Department=:Department"),
                             {{QStringLiteral("Department"), department}})
                     .toLongLong() +
                 1;
    // Covers a wanted number as well as a computed one, and must stay ahead of the int(number)
    // casts.
    requireInvoiceNumber(number);
    const QVariantMap row{
        {QStringLiteral("InvNum"), int(number)},
        {QStringLiteral("Department"), department},
        {QStringLiteral("InvDate"), sqlTimestamp(QDate::currentDate().startOfDay())},
        {QStringLiteral("EmployName"), employee.left(30)},
        {QStringLiteral("TermPaym"), paymentKind},
        {QStringLiteral("BlankNo"), defaultLetterhead(engine, department)},
        {QStringLiteral("LastUpd"), sqlTimestamp(QDateTime::currentDateTime())},
    };
    try {
        // The fixed values start the invoice in currency 2 with 10 valid days, ratio 1, and zero
        // amounts, discounts, state and client number.
        engine.tolerantExec(
            QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvDate, Curency, Amount, Paid, ValidDays, "
                           "DiscountPcnt, DiscountAbs, EmployName, Ratio, DopDiscount, ItemDiscount, TermPaym, "
                           "InvState, BlankNo, ClNum, EmployNo, InvN, Sp, Arch, LastUpd) "
                           "VALUES (:InvNum, :Department, :InvDate, 2, 0, 0, 10, 0, 0, :EmployName, 1, 0, 0, "
                           ":TermPaym, 0, :BlankNo, 0, 0, 0, 0, 0, :LastUpd)"),
            row);
    } catch (const DbError& e) {
        // Only a duplicate number becomes a message; other database errors go on to the caller.
        if (!e.isKeyViolation())
            throw;
        // Nothing was written: ending the transaction normally keeps an enclosing one usable.
        transaction.commit();
        // Shown after the commit, so that an outermost transaction does not keep the table locked
        // while the user reads the message.
        messages.error(QStringLiteral("Такой счет уже существует!"));
        return 0;
    }
    transaction.commit();
    return int(number);
}

int nextShownNumber(Engine& engine, int department)
{
    return engine
               .scalar(QStringLiteral("SELECT MAX(InvN) FROM Invoices WHERE Department=:Department"),
                       {{QStringLiteral("Department"), department}})
               .toInt() +
           1;
}

} // namespace velaris::db
