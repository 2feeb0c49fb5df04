/*
 * Reads, stores, deletes and searches the clients of one department, the one given to the
 * constructor. Each query on Clients is limited to it, because a client number is unique only
 * together with its department. Reads share one column list and one row reader, while store
 * assigns numbers with the help of the deletion log that remove writes to. Storing is refused
 * unless the book belongs to the department of the running program.
 */
#include "sales/clients.h"

#include <QDateTime>
#include <QSqlQuery>

#include "db/engine.h"
#include "db/main_data.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// Clients in the exchange's deletion log.
constexpr int DeletedClient = 8;

// readClient picks the values by position, so a change in this order must be made there as well.
const char* const ClientColumns = "ClNum, ClDep, ClName, ClAddress, ClTown, ClPostCode, ClPhone, ClFax, ClPerson, "
                                  "Account, Bank, CodeBank, ClTyp, ClNote";

ClientRow readClient(const QSqlQuery& q)
{
    // Text columns go through the engine's own conversion; the note, column 13, is held as UTF-8
    // bytes and is decoded separately, as store writes it.
    auto s = [&](int i) { return db::Engine::readString(q.value(i)); };
    return {q.value(0).toInt(),
            q.value(1).toInt(),
            s(2),
            s(3),
            s(4),
            s(5),
            s(6),
            s(7),
            s(8),
            s(9),
            s(10),
            s(11),
            q.value(12).toInt(),
            QString::fromUtf8(q.value(13).toByteArray())};
}

} // namespace

ClientBook::ClientBook(db::TMainData& data, int department) : data_(data), department_(department) {}

// A book opened for another department can be read, but store rejects changes to it.
bool ClientBook::editable() const { return department_ == data_.department; }

std::vector<ClientRow> ClientBook::clients() const
{
    std::vector<ClientRow> rows;
    QSqlQuery q = data_.engine().query(
        QStringLiteral("SELECT %1 FROM Clients WHERE ClDep=:d ORDER BY ClNum").arg(QLatin1String(ClientColumns)),
        {{QStringLiteral("d"), department_}});
    while (q.next())
        rows.push_back(readClient(q));
    return rows;
}

std::optional<ClientRow> ClientBook::find(int clNum) const
{
    QSqlQuery q = data_.engine().query(
        QStringLiteral("SELECT %1 FROM Clients WHERE ClDep=:d AND ClNum=:c").arg(QLatin1String(ClientColumns)),
        {{QStringLiteral("d"), department_}, {QStringLiteral("c"), clNum}});
    if (!q.next())
        return std::nullopt;
    return readClient(q);
}

// Deleted numbers count too, so a new client does not inherit the number of a removed one. If the
// highest living number is 12 and the highest deleted one 15, the result is 16. With no rows MAX
// gives NULL, which reads as 0, so numbering starts at 1.
int ClientBook::nextNumber() const
{
    const QVariantMap d{{QStringLiteral("d"), department_}, {QStringLiteral("t"), DeletedClient}};
    const int living =
        data_.engine().scalar(QStringLiteral("SELECT MAX(ClNum) FROM Clients WHERE ClDep=:d"), d).toInt();
    const int deleted =
        data_.engine().scalar(QStringLiteral("SELECT MAX(InvNo) FROM DelDocs WHERE Typ=:t AND DepNo=:d"), d).toInt();
    return std::max(living, deleted) + 1;
}

int ClientBook::store(ClientRow row)
{
    // A ClDep of 0 means the caller has not set a department and is accepted; it is filled in
    // below.
    if (!editable() || (row.ClDep != 0 && row.ClDep != data_.department))
        throw UserError(QStringLiteral("Нельзя изменить клиента другого отдела"));
    db::Engine& engine = data_.engine();
    // Choosing the number and inserting the row belong to one transaction.
    db::Transaction tx(engine);
    // Must be noted before the number is assigned, since it also decides below between insert and
    // update.
    const bool isNew = row.ClNum == 0;
    if (isNew)
        row.ClNum = nextNumber();
    row.ClDep = department_;
    // Texts are cut to fixed lengths, so a longer name is shortened to 60 characters without a
    // message. The note is not cut.
    const QVariantMap values{
        {QStringLiteral("ClNum"), row.ClNum},
        {QStringLiteral("ClDep"), row.ClDep},
        {QStringLiteral("ClName"), row.ClName.left(60)},
        {QStringLiteral("ClAddress"), row.ClAddress.left(80)},
        {QStringLiteral("ClTown"), row.ClTown.left(30)},
        {QStringLiteral("ClPostCode"), row.ClPostCode.left(6)},
        {QStringLiteral("ClPhone"), row.ClPhone.left(30)},
        {QStringLiteral("ClFax"), row.ClFax.left(30)},
        {QStringLiteral("ClPerson"), row.ClPerson.left(30)},
        {QStringLiteral("Account"), row.Account.left(40)},
        {QStringLiteral("Bank"), row.Bank.left(40)},
        {QStringLiteral("CodeBank"), row.CodeBank.left(40)},
        {QStringLiteral("ClTyp"), row.ClTyp},
        {QStringLiteral("ClNote"), row.ClNote.toUtf8()},
        {QStringLiteral("DateUpd"), db::sqlTimestamp(QDateTime::currentDateTime())},
    };
    // The same values serve both branches. In the update the number and department only select the
    // row, so an existing client keeps its key.
    if (isNew)
        engine.insertRow(QStringLiteral("Clients"), values);
    else
        engine.exec(QStringLiteral("UPDATE Clients SET ClName=:ClName, ClAddress=:ClAddress, ClTown=:ClTown, "
                                   "ClPostCode=:ClPostCode, ClPhone=:ClPhone, ClFax=:ClFax, ClPerson=:ClPerson, "
                                   "Account=:Account, Bank=:Bank, CodeBank=:CodeBank, ClTyp=:ClTyp, ClNote=:ClNote, "
                                   "DateUpd=:DateUpd WHERE ClNum=:ClNum AND ClDep=:ClDep"),
                    values);
    tx.commit();
    return row.ClNum;
}

bool ClientBook::remove(int clNum)
{
    db::Engine& engine = data_.engine();
    const QVariantMap key{{QStringLiteral("c"), clNum}, {QStringLiteral("d"), department_}};
    // A valid result means at least one invoice names the client. Only this department's invoices
    // are checked, which is why the question below asks about the others.
    if (engine.scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE ClNum=:c AND Department=:d"), key).isValid())
        throw UserError(QStringLiteral("Этот клиент упоминается в счетах, поэтому его нельзя удалить"));
    if (!data_.messages().askYesNo(QStringLiteral("Вы действительно хотите удалить этого клиента?\nВы действительно "
                                                  "уверены, что этот клиент не упоминается в других отделах?"),
                                   QStringLiteral("Удаление")))
        return false;
    // Opened after the question, so no transaction stays open while the user decides.
    db::Transaction tx(engine);
    // The log entry is written only if a row was really deleted, and in the same transaction, so
    // the two cannot drift apart.
    const bool deleted = engine.exec(QStringLiteral("DELETE FROM Clients WHERE ClNum=:c AND ClDep=:d"), key) > 0;
    if (deleted)
        data_.logDeletion(DeletedClient, clNum, 0, department_);
    tx.commit();
    return deleted;
}

std::vector<ClientRow> ClientBook::search(const QString& pattern) const
{
    std::vector<ClientRow> rows;
    // An empty text would otherwise become a bare "%" and return every client of the department.
    if (pattern.isEmpty())
        return rows;
    // The typed text is matched literally; only the appended wildcard is one.
    QString literal = pattern;
    // The backslash must be doubled first, or it would also double the ones the next two lines
    // insert. "50%_a" becomes "50\%\_a".
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    literal.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    literal.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // The wildcard stands only at the end, so names are matched from their beginning. ClNum
    // settles the order of clients with equal names.
    QSqlQuery q =
        data_.engine().query(QStringLiteral("SELECT %1 FROM Clients WHERE ClDep=:d AND ClName LIKE :p ESCAPE '\\' "
                                            "ORDER BY ClName, ClNum")
                                 .arg(QLatin1String(ClientColumns)),
                             {{QStringLiteral("d"), department_}, {QStringLiteral("p"), literal + QLatin1Char('%')}});
    while (q.next())
        rows.push_back(readClient(q));
    return rows;
}

} // namespace velaris::sales
