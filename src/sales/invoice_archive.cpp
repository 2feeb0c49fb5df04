#include "sales/invoice_archive.h"

#include <QDir>
#include <QHash>

#include "db/backup.h"
#include "db/bootstrap_tables.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// The rows of one invoice in a table of the archive list.
QString invoiceRows(const QString& table)
{
    if (table == QLatin1String("Invoices") || table == QLatin1String("InvSpec"))
        return QStringLiteral(" WHERE InvNum=:InvNum AND Department=:Department");
    if (table == QLatin1String("InvDocs") || table == QLatin1String("InvParam"))
        return QStringLiteral(" WHERE Typ=1 AND InvNo=:InvNum AND DepNo=:Department");
    return QStringLiteral(" WHERE InvNo=:InvNum AND DepNo=:Department");
}

QVariantMap key(int invNum, int department)
{
    return {{QStringLiteral("InvNum"), invNum}, {QStringLiteral("Department"), department}};
}

void copyInvoiceRows(db::Engine& from, db::Engine& to, const db::TableDef& table, int invNum, int department)
{
    const auto cols = db::columnsOf(table.no);
    QStringList names, marks;
    for (const db::ColumnDef& c : cols) {
        names << QString::fromLatin1(c.name);
        marks << QStringLiteral("?");
    }
    const QString name = QString::fromLatin1(table.name);
    QSqlQuery source = from.query(QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                      name + invoiceRows(name),
                                  key(invNum, department));
    QSqlQuery insert(to.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')))
        throw db::DbError(db::DbError::Kind::Other, insert.lastError().text());
    while (source.next()) {
        for (int i = 0; i < int(cols.size()); ++i)
            insert.bindValue(i, db::portableValue(source.value(i), cols[size_t(i)].kind));
        if (!insert.exec())
            throw db::DbError(db::DbError::Kind::Other, insert.lastError().text());
    }
    if (source.lastError().isValid())
        throw db::DbError(db::DbError::Kind::Other, source.lastError().text());
}

// Deletes exactly the rows a move copies, last table first.
void deleteInvoiceRows(db::Engine& engine, int invNum, int department)
{
    for (auto it = ArchiveTables.rbegin(); it != ArchiveTables.rend(); ++it) {
        const QString name = QString::fromLatin1(*it);
        engine.exec(QStringLiteral("DELETE FROM ") + name + invoiceRows(name), key(invNum, department));
    }
}

// What tells one invoice from another invoice given the same number later.
struct Identity {
    bool exists = false;
    QDateTime InvDate;
    QString EmployName;
    bool operator==(const Identity& o) const
    {
        return exists == o.exists && InvDate == o.InvDate && EmployName == o.EmployName;
    }
};

Identity identityOf(db::Engine& engine, int invNum, int department)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT InvDate, EmployName FROM Invoices "
                                              "WHERE InvNum=:InvNum AND Department=:Department"),
                               key(invNum, department));
    if (!q.next())
        return {};
    return {true, q.value(0).toDateTime(), db::Engine::readString(q.value(1))};
}

QString invoiceName(int invNum, int department)
{
    return QString::number(invNum) + QLatin1Char('/') + QString::number(department);
}

QString dayText(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("без даты");
}

} // namespace

std::unique_ptr<db::Engine> openInvoiceArchive(const QString& dir, Messages& messages, db::BootstrapProgress* progress)
{
    if (dir.trimmed().isEmpty() || !QDir().mkpath(dir))
        throw UserError(QStringLiteral("Не могу подключиться к архиву!"));
    db::ConnectionTarget target;
    target.driver = db::Driver::Local;
    target.path = dir;
    auto archive = std::make_unique<db::Engine>(target);
    try {
        archive->open();
    } catch (const db::DbError& e) {
        qWarning("archive %s: %s", qPrintable(dir), qPrintable(e.text()));
        throw UserError(QStringLiteral("Не могу подключиться к архиву!"));
    }
    if (archive->tableExists(QStringLiteral("Blankfr")))
        throw UserError(QStringLiteral("Это директорий не архивной базы данных!"));

    db::TableBuilder builder(*archive, messages, progress);
    for (const char* name : ArchiveTables) {
        if (progress)
            progress->status(QStringLiteral("Проверятеся ") + QString::fromLatin1(name));
        if (!builder.createOrCheck(*db::findTable(name)) || builder.stopped())
            throw UserError(QStringLiteral("Не могу подготовить таблицу архива ") + QString::fromLatin1(name));
    }
    if (progress)
        progress->status(QStringLiteral("Проверяется информация"));
    // The statements touch tables the archive lacks too; those fail and are ignored.
    for (const db::UpgradeStatement& u : db::upgradeStatements())
        archive->tryExec(QString::fromUtf8(u.sql));
    if (progress)
        progress->status({});
    return archive;
}

std::vector<InvoiceListRow> allInvoices(db::Engine& database, db::Engine& working)
{
    std::vector<InvoiceListRow> rows;
    QSqlQuery q = database.query(QStringLiteral("SELECT InvNum, Department, InvN, InvDate, ClNum, Paid, InvState "
                                                "FROM Invoices ORDER BY InvNum, Department"));
    while (q.next()) {
        InvoiceListRow r;
        r.InvNum = q.value(0).toInt();
        r.Department = q.value(1).toInt();
        r.InvN = q.value(2).toInt();
        r.InvDate = db::Engine::readDay(q.value(3));
        r.ClNum = q.value(4).toInt();
        r.Paid = q.value(5).toInt();
        r.InvState = q.value(6).toInt();
        rows.push_back(r);
    }
    QHash<QPair<int, int>, QString> clients;
    QSqlQuery c = working.query(QStringLiteral("SELECT ClNum, ClDep, ClName FROM Clients"));
    while (c.next())
        clients.insert({c.value(0).toInt(), c.value(1).toInt()}, db::Engine::readString(c.value(2)));
    for (InvoiceListRow& r : rows)
        r.clientName = clients.value({r.ClNum, r.Department});
    return rows;
}

int newestInvoice(db::Engine& working, int department)
{
    return working
        .scalar(QStringLiteral("SELECT MAX(InvNum) FROM Invoices WHERE Department=:Department"),
                {{QStringLiteral("Department"), department}})
        .toInt();
}

bool ArchiveSelection::matches(const InvoiceListRow& row) const
{
    const auto within = [](int v, const std::optional<int>& from, const std::optional<int>& to) {
        return (!from || v >= *from) && (!to || v <= *to);
    };
    if (!within(row.InvNum, numberFrom, numberTo) || !within(row.Department, departmentFrom, departmentTo))
        return false;
    if (dateFrom.isValid() && !(row.InvDate.isValid() && row.InvDate >= dateFrom))
        return false;
    if (dateTo.isValid() && !(row.InvDate.isValid() && row.InvDate <= dateTo))
        return false;
    if (paid && row.Paid != (*paid ? 1 : 0))
        return false;
    if (cancelled && row.InvState != (*cancelled ? 1 : 0))
        return false;
    return true;
}

bool moveInvoice(db::Engine& working, db::Engine& source, db::Engine& destination, int invNum, int department,
                 Messages& messages)
{
    const QVariant holder = working.scalar(QStringLiteral("SELECT EmployName FROM TblUss WHERE InvNo=:InvNum AND "
                                                          "DepNo=:Department AND Typ=1"),
                                           key(invNum, department));
    if (holder.isValid()) {
        messages.warn(QStringLiteral("Не могу перенести счет ") + invoiceName(invNum, department) +
                      QStringLiteral(", так как его редактирует ") + db::Engine::readString(holder));
        return false;
    }
    const Identity moving = identityOf(source, invNum, department);
    if (!moving.exists)
        return false;
    const Identity present = identityOf(destination, invNum, department);
    if (present.exists && !(present == moving)) {
        messages.warn(QStringLiteral("Не могу перенести счет ") + invoiceName(invNum, department) +
                      QStringLiteral(" от ") + dayText(moving.InvDate) + QStringLiteral(": там уже есть другой счет ") +
                      invoiceName(invNum, department) + QStringLiteral(" от ") + dayText(present.InvDate));
        return false;
    }

    // The destination holds the whole copy before the source lets go of it.
    {
        db::Transaction copy(destination);
        deleteInvoiceRows(destination, invNum, department); // a copy an interrupted move left
        for (const char* name : ArchiveTables)
            copyInvoiceRows(source, destination, *db::findTable(name), invNum, department);
        copy.commit();
    }
    db::Transaction remove(source);
    deleteInvoiceRows(source, invNum, department);
    remove.commit();
    return true;
}

int moveInvoices(db::Engine& working, db::Engine& source, db::Engine& destination, const std::vector<InvoiceKey>& keys,
                 std::optional<InvoiceKey> keep, Messages& messages)
{
    int moved = 0;
    for (const InvoiceKey& k : keys)
        if (k != keep && moveInvoice(working, source, destination, k.first, k.second, messages))
            ++moved;
    return moved;
}

} // namespace velaris::sales
