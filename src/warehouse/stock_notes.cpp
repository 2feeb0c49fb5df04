// Stock movement notes and their lines.
#include "warehouse/stock_notes.h"

#include <QSqlQuery>

#include "db/deletes.h"
#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"
#include "platform/user_error.h"
#include "warehouse/write_lock.h"

namespace velaris::warehouse {

using db::Engine;
using db::fromSqlTimestamp;
using db::sqlTimestamp;

namespace {

const QString PostedLine =
    QStringLiteral("При проводке произошел сбой! Эта строка уже проведена, поэтому ее нельзя изменить");

QVariant now() { return sqlTimestamp(QDateTime::currentDateTime()); }

// The three names serve for SpcMvWh and OrdSpec, whose columns are called the same, and for
// InvSpec, where InvNo is compared with InvNum and DepNo with Department.
QVariantMap productParams(const NoteProduct& p)
{
    return {{QStringLiteral("InvNo"), p.InvNo}, {QStringLiteral("DepNo"), p.DepNo}, {QStringLiteral("OrdNo"), p.OrdNo}};
}

// Expects the query to stand on a row of MoveWhs with all its columns, as they are read by name. A
// NULL in Prihod or Proved reads as 0, hence as an issue note or an unposted one; the SQL
// conditions elsewhere treat NULL the same way.
Note noteOf(const QSqlQuery& q)
{
    Note n;
    n.MoveNo = q.value(QStringLiteral("MoveNo")).toInt();
    n.WhsNo = q.value(QStringLiteral("WhsNo")).toInt();
    n.NaklNo = q.value(QStringLiteral("NaklNo")).toInt();
    n.Employer = Engine::readString(q.value(QStringLiteral("Employer")));
    n.MovDate = fromSqlTimestamp(q.value(QStringLiteral("MovDate"))).date();
    n.receipt = q.value(QStringLiteral("Prihod")).toInt() > 0;
    n.posted = q.value(QStringLiteral("Proved")).toInt() > 0;
    // The text is held as UTF-8 bytes; storeNote writes it with toUtf8, and the two must change
    // together.
    n.Note = QString::fromUtf8(q.value(QStringLiteral("Note")).toByteArray());
    n.DateUpd = fromSqlTimestamp(q.value(QStringLiteral("DateUpd")));
    return n;
}

// Called after line changes, so that the note's own change time moves even when only its lines
// were edited.
void touchNote(Engine& engine, int moveNo)
{
    engine.exec(QStringLiteral("UPDATE MoveWhs SET DateUpd=:now WHERE MoveNo=:MoveNo"),
                {{QStringLiteral("now"), now()}, {QStringLiteral("MoveNo"), moveNo}});
}

// Callers pass a note read inside their own transaction, so the posted mark is judged on the
// stored state and not on what a window loaded earlier.
void requireEditable(const Note& note)
{
    if (note.posted)
        throw UserError(PostedLine);
}

bool articleExists(Engine& engine, const QString& artikl)
{
    return engine
               .scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf WHERE Artikl=:Artikl"),
                       {{QStringLiteral("Artikl"), artikl}})
               .toInt() > 0;
}

// `condition` is added to the SQL as text, so it must be a fixed fragment from the code and never
// user input. It guards the present mark: when it does not hold, no row changes and no error is
// raised.
void setMade(Engine& engine, const NoteProduct& p, int made, const QString& condition)
{
    QVariantMap params = productParams(p);
    params.insert(QStringLiteral("Made"), made);
    params.insert(QStringLiteral("now"), now());
    engine.exec(QStringLiteral("UPDATE InvSpec SET Made=:Made, DateUpd=:now WHERE InvNum=:InvNo AND "
                               "Department=:DepNo AND OrdNo=:OrdNo AND ") +
                    condition,
                params);
}

} // namespace

bool installationKeepsStock(Engine& engine)
{
    // A department of 0 never counts as the warehouse, otherwise an installation with both
    // settings at 0 would match itself.
    const int department = db::readSettingInt(engine, db::key::Department);
    return department != 0 && department == db::readSettingInt(engine, db::key::WarehouseDepartment);
}

void requireStockInstallation(Engine& engine)
{
    if (!installationKeepsStock(engine))
        throw UserError(QStringLiteral("Накладные ведет только отдел склада (отдел %1)")
                            .arg(db::readSettingInt(engine, db::key::WarehouseDepartment)));
}

QString noteCaption(const Note& note)
{
    return (note.receipt ? QStringLiteral("Приходная накладная №") : QStringLiteral("Расходная накладная №")) +
           QString::number(note.NaklNo);
}

Note createNote(Engine& engine, bool receipt, const QString& employee)
{
    // Both numbers are the highest existing one plus 1, so the lock must be held from before the
    // reading until the commit; otherwise two workstations could compute the same number.
    db::Transaction transaction(engine);
    lockForWrite(engine, "MoveWhs");
    Note n;
    // MoveNo identifies the note and runs through both kinds. MAX over an empty table is NULL,
    // which toInt makes 0, so the first note gets 1.
    n.MoveNo = engine.scalar(QStringLiteral("SELECT MAX(MoveNo) FROM MoveWhs")).toInt() + 1;
    // The visible number runs separately per kind: with receipts up to 7 and issue notes up to 12,
    // the next receipt is 8 and the next issue note 13.
    n.NaklNo = engine
                   .scalar(receipt ? QStringLiteral("SELECT MAX(NaklNo) FROM MoveWhs WHERE Prihod>0")
                                   : QStringLiteral("SELECT MAX(NaklNo) FROM MoveWhs WHERE Prihod=0 OR Prihod IS NULL"))
                   .toInt() +
               1;
    // Must agree with the 1 written literally in the insert below, since the returned note is not
    // read back from the table.
    n.WhsNo = 1;
    n.Employer = employee.left(30);
    n.MovDate = QDate::currentDate();
    n.receipt = receipt;
    n.DateUpd = QDateTime::currentDateTime();
    engine.exec(
        QStringLiteral("INSERT INTO MoveWhs (MoveNo, WhsNo, NaklNo, Employer, MovDate, Prihod, Proved, DateUpd) "
                       "VALUES (:MoveNo, 1, :NaklNo, :Employer, :MovDate, :Prihod, 0, :DateUpd)"),
        {{QStringLiteral("MoveNo"), n.MoveNo},
         {QStringLiteral("NaklNo"), n.NaklNo},
         {QStringLiteral("Employer"), n.Employer},
         {QStringLiteral("MovDate"), sqlTimestamp(n.MovDate.startOfDay())},
         {QStringLiteral("Prihod"), receipt ? 1 : 0},
         {QStringLiteral("DateUpd"), sqlTimestamp(n.DateUpd)}});
    transaction.commit();
    return n;
}

// The common entry of the operations on an existing note: they call it inside their transaction
// and rely on it to throw for an unknown MoveNo.
Note readNote(Engine& engine, int moveNo)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT * FROM MoveWhs WHERE MoveNo=:MoveNo"),
                               {{QStringLiteral("MoveNo"), moveNo}});
    if (!q.next())
        throw UserError(QStringLiteral("Накладная не найдена"));
    return noteOf(q);
}

std::vector<Note> listNotes(Engine& engine, bool receipts, bool unpostedOnly)
{
    // The brackets around the OR matter: the condition for unposted notes is appended with AND and
    // would otherwise bind only to the NULL case.
    QString sql = receipts ? QStringLiteral("SELECT * FROM MoveWhs WHERE Prihod>0")
                           : QStringLiteral("SELECT * FROM MoveWhs WHERE (Prihod=0 OR Prihod IS NULL)");
    if (unpostedOnly)
        sql += QStringLiteral(" AND (Proved=0 OR Proved IS NULL)");
    QSqlQuery q = engine.query(sql + QStringLiteral(" ORDER BY MoveNo"));
    std::vector<Note> notes;
    while (q.next())
        notes.push_back(noteOf(q));
    return notes;
}

// Writes the editable head fields of a note. The kind and the posted mark of the passed note are
// not stored, and the employee recorded is the `employee` argument, not the one in `note`.
void storeNote(Engine& engine, const Note& note, const QString& employee)
{
    db::Transaction transaction(engine);
    lockForWrite(engine, "MoveWhs");
    const Note stored = readNote(engine, note.MoveNo);
    // The kind comes from the stored note, so a wrong `receipt` in the passed one cannot move the
    // number check to the other series.
    const QString sameKind =
        stored.receipt ? QStringLiteral("Prihod>0") : QStringLiteral("(Prihod=0 OR Prihod IS NULL)");
    // The note itself is left out of the count, so saving it with its number unchanged is no
    // clash. The lock taken above keeps another workstation from using the number between this
    // check and the update.
    const int clash =
        engine
            .scalar(QStringLiteral("SELECT COUNT(*) FROM MoveWhs WHERE NaklNo=:NaklNo AND MoveNo<>:MoveNo AND ") +
                        sameKind,
                    {{QStringLiteral("NaklNo"), note.NaklNo}, {QStringLiteral("MoveNo"), note.MoveNo}})
            .toInt();
    if (clash > 0)
        throw UserError(QStringLiteral("Накладная с таким номером уже есть"));
    engine.exec(QStringLiteral("UPDATE MoveWhs SET NaklNo=:NaklNo, MovDate=:MovDate, WhsNo=:WhsNo, Note=:Note, "
                               "Employer=:Employer, DateUpd=:now WHERE MoveNo=:MoveNo"),
                {{QStringLiteral("NaklNo"), note.NaklNo},
                 {QStringLiteral("MovDate"), sqlTimestamp(note.MovDate.startOfDay())},
                 {QStringLiteral("WhsNo"), note.WhsNo},
                 {QStringLiteral("Note"), note.Note.toUtf8()},
                 {QStringLiteral("Employer"), employee.left(30)},
                 {QStringLiteral("now"), now()},
                 {QStringLiteral("MoveNo"), note.MoveNo}});
    // Each line carries its own WhsNo, and rebuildBalances groups by that, not by the note's; the
    // lines therefore have to follow when the stock of the note changes.
    if (note.WhsNo != stored.WhsNo)
        engine.exec(QStringLiteral("UPDATE SpcMvWh SET WhsNo=:WhsNo WHERE MoveNo=:MoveNo"),
                    {{QStringLiteral("WhsNo"), note.WhsNo}, {QStringLiteral("MoveNo"), note.MoveNo}});
    transaction.commit();
}

std::vector<NoteLine> noteLines(Engine& engine, int moveNo)
{
    // The left joins keep lines without a catalogue entry or an invoice, such as hand-entered ones
    // with InvNo 0. The order keeps the lines of one product together, and since hand-entered
    // lines carry 0 they form one block.
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT l.InvNo, l.DepNo, l.OrdNo, l.Artikl, l.Artikl1, l.QtyIn, l.QtyOut, l.Proved, "
                       "a.Name, u.NameUnit, i.InvN FROM SpcMvWh l LEFT JOIN TypeProf a ON a.Artikl=l.Artikl "
                       "LEFT JOIN Unit u ON u.Unit=a.Unit LEFT JOIN Invoices i ON i.InvNum=l.InvNo AND "
                       "i.Department=l.DepNo WHERE l.MoveNo=:MoveNo "
                       "ORDER BY l.InvNo, l.DepNo, l.OrdNo, l.Artikl"),
        {{QStringLiteral("MoveNo"), moveNo}});
    std::vector<NoteLine> lines;
    while (q.next()) {
        NoteLine l;
        l.product = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
        l.Artikl = Engine::readString(q.value(3));
        l.Artikl1 = Engine::readString(q.value(4));
        l.QtyIn = q.value(5).toDouble();
        l.QtyOut = q.value(6).toDouble();
        l.posted = q.value(7).toInt() > 0;
        l.Name = Engine::readString(q.value(8));
        l.Unit = Engine::readString(q.value(9));
        // Prefers the invoice's InvN and falls back to the key number when that is 0 or there is
        // no invoice: InvNo 57 with InvN 125 shows 125, with InvN 0 it shows 57.
        l.shownInvoice = q.value(10).toInt() != 0 ? q.value(10).toInt() : l.product.InvNo;
        lines.push_back(l);
    }
    return lines;
}

// Adds a line entered by hand, or replaces the one for article `old` when that is not empty. Such
// lines have 0 in all three product fields, which sets them apart from lines created by
// addProduct.
void storeHandLine(Engine& engine, int moveNo, const QString& old, const NoteLine& line)
{
    if (line.product.InvNo != 0)
        throw UserError(QStringLiteral("Нельзя изменять спецификацию изделий"));
    db::Transaction transaction(engine);
    const Note note = readNote(engine, moveNo);
    requireEditable(note);
    if (!articleExists(engine, line.Artikl))
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    // Only the quantity that fits the note's kind is looked at; the other one in `line` is ignored
    // and stored as 0.
    const double qty = note.receipt ? line.QtyIn : line.QtyOut;
    if (qty == 0)
        throw UserError(QStringLiteral("Укажите количество!"));
    // A receipt always moves the article it names. An issue line may name another article to move,
    // and storing the line's own article when none is given keeps Artikl1 filled for the balances.
    const QString moved = note.receipt || line.Artikl1.isEmpty() ? line.Artikl : line.Artikl1;
    // By hand any catalogue article may be moved instead; setReplacement is stricter and accepts
    // only those listed in ArtChn.
    if (moved != line.Artikl && !articleExists(engine, moved))
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    // Deleting before the insert lets a line be changed while its article stays the same. The
    // InvNo=0 condition protects a product's line for the same article.
    if (!old.isEmpty())
        engine.exec(QStringLiteral("DELETE FROM SpcMvWh WHERE MoveNo=:MoveNo AND InvNo=0 AND Artikl=:Artikl"),
                    {{QStringLiteral("MoveNo"), moveNo}, {QStringLiteral("Artikl"), old}});
    try {
        engine.exec(QStringLiteral("INSERT INTO SpcMvWh (MoveNo, WhsNo, InvNo, DepNo, OrdNo, Artikl, Artikl1, QtyIn, "
                                   "QtyOut, Proved) VALUES (:MoveNo, :WhsNo, 0, 0, 0, :Artikl, :Artikl1, :QtyIn, "
                                   ":QtyOut, 0)"),
                    {{QStringLiteral("MoveNo"), moveNo},
                     {QStringLiteral("WhsNo"), note.WhsNo},
                     {QStringLiteral("Artikl"), line.Artikl},
                     {QStringLiteral("Artikl1"), moved},
                     {QStringLiteral("QtyIn"), note.receipt ? qty : 0.0},
                     {QStringLiteral("QtyOut"), note.receipt ? 0.0 : qty}});
    } catch (const db::DbError& e) {
        // Only the key violation becomes a message for the user; since it is thrown before the
        // commit, the old line's deletion is not committed.
        if (!e.isKeyViolation())
            throw;
        throw UserError(QStringLiteral("Строка с таким же артикулом уже есть"));
    }
    touchNote(engine, moveNo);
    transaction.commit();
}

// Removes a hand-entered line only; lines of a product go together through removeProduct, which
// also gives the product's mark back. An article without a line deletes nothing, yet the note's
// change time still moves.
void deleteLine(Engine& engine, int moveNo, const NoteProduct& product, const QString& artikl)
{
    if (product.InvNo != 0)
        throw UserError(QStringLiteral("Нельзя изменять строки из спецификации изделий"));
    db::Transaction transaction(engine);
    requireEditable(readNote(engine, moveNo));
    engine.exec(QStringLiteral("DELETE FROM SpcMvWh WHERE MoveNo=:MoveNo AND InvNo=0 AND Artikl=:Artikl"),
                {{QStringLiteral("MoveNo"), moveNo}, {QStringLiteral("Artikl"), artikl}});
    touchNote(engine, moveNo);
    transaction.commit();
}

// ArtChn is read in one direction: the article asked for is Artikl1 and its replacement Artikl2,
// so a pair does not by itself allow the reverse exchange.
QStringList replacementsFor(Engine& engine, const QString& artikl)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl2 FROM ArtChn WHERE Artikl1=:Artikl ORDER BY Artikl2"),
                               {{QStringLiteral("Artikl"), artikl}});
    QStringList list;
    while (q.next())
        list << Engine::readString(q.value(0));
    return list;
}

// Changes which article a line moves out of stock while Artikl goes on recording the one called
// for. Unlike the line editing above it also works on product lines, as the full key is passed in.
void setReplacement(Engine& engine, int moveNo, const NoteProduct& product, const QString& artikl,
                    const QString& replacement)
{
    db::Transaction transaction(engine);
    const Note note = readNote(engine, moveNo);
    requireEditable(note);
    if (note.receipt)
        throw UserError(QStringLiteral("В приходной накладной замена не указывается"));
    // An empty replacement puts the original article back, and naming the article itself does the
    // same; neither needs an entry in ArtChn.
    const QString moved = replacement.isEmpty() ? artikl : replacement;
    if (moved != artikl && !replacementsFor(engine, artikl).contains(moved))
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    QVariantMap params = productParams(product);
    params.insert(QStringLiteral("MoveNo"), moveNo);
    params.insert(QStringLiteral("Artikl"), artikl);
    params.insert(QStringLiteral("Artikl1"), moved);
    engine.exec(QStringLiteral("UPDATE SpcMvWh SET Artikl1=:Artikl1 WHERE MoveNo=:MoveNo AND InvNo=:InvNo AND "
                               "DepNo=:DepNo AND OrdNo=:OrdNo AND Artikl=:Artikl"),
                params);
    touchNote(engine, moveNo);
    transaction.commit();
}

// The limit on Made matches the condition in addProduct, but this list takes nothing: another
// workstation may take a product after it was read, so the result of addProduct decides.
std::vector<AvailableProduct> availableProducts(Engine& engine)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT p.InvNum, p.Department, p.OrdNo, i.InvN, p.Qty FROM InvSpec p JOIN Invoices i "
                       "ON i.InvNum=p.InvNum AND i.Department=p.Department "
                       "WHERE COALESCE(p.Made,0)<=1 AND i.InvState>1 AND p.InvNum<>0 AND i.InvN<>0 "
                       "ORDER BY i.InvN, p.InvNum, p.Department, p.OrdNo"));
    std::vector<AvailableProduct> list;
    while (q.next())
        list.push_back(
            {{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()}, q.value(3).toInt(), q.value(4).toDouble()});
    return list;
}

// InvN 125, department 2 and product 3 give "125/2/3".
QString productText(int shownInvoice, const NoteProduct& product)
{
    return QStringLiteral("%1/%2/%3").arg(shownInvoice).arg(product.DepNo).arg(product.OrdNo);
}

// EXISTS yields a product once however many lines it has in the note; a plain join would repeat it
// per article. A note with only hand-entered lines normally gives an empty list.
std::vector<AvailableProduct> noteProducts(Engine& engine, int moveNo)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT p.InvNum, p.Department, p.OrdNo, i.InvN, p.Qty FROM InvSpec p "
                       "LEFT JOIN Invoices i ON i.InvNum=p.InvNum AND i.Department=p.Department WHERE EXISTS "
                       "(SELECT 1 FROM SpcMvWh l WHERE l.MoveNo=:MoveNo AND l.InvNo=p.InvNum AND "
                       "l.DepNo=p.Department AND l.OrdNo=p.OrdNo) ORDER BY p.InvNum, p.Department, p.OrdNo"),
        {{QStringLiteral("MoveNo"), moveNo}});
    std::vector<AvailableProduct> list;
    while (q.next()) {
        const int shown = q.value(3).toInt();
        list.push_back({{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()},
                        shown != 0 ? shown : q.value(0).toInt(),
                        q.value(4).toDouble()});
    }
    return list;
}

// Takes a product into an issue note: marks it, writes its lines and raises the state of its
// invoice, all in one transaction. Returns false when the product is already taken, and throws
// when the note is posted or a receipt.
bool addProduct(Engine& engine, int moveNo, const NoteProduct& product)
{
    db::Transaction transaction(engine);
    const Note note = readNote(engine, moveNo);
    requireEditable(note);
    if (note.receipt)
        throw UserError(QStringLiteral("Изделия добавляются только в расходную накладную"));
    // The mark is the arbiter between workstations: only the update that moves it
    // from 1 or below takes the product, every later one finds it at 2.
    QVariantMap key = productParams(product);
    key.insert(QStringLiteral("now"), now());
    const int taken = engine.exec(QStringLiteral("UPDATE InvSpec SET Made=2, DateUpd=:now WHERE InvNum=:InvNo AND "
                                                 "Department=:DepNo AND OrdNo=:OrdNo AND COALESCE(Made,0)<=1"),
                                  key);
    // No row was updated, so there is nothing to undo; the empty transaction is closed and the
    // note's change time stays as it was.
    if (taken == 0) {
        transaction.commit();
        return false;
    }
    // One line per article: the pieces of the product times the quantity, accessory
    // rows once, and the waste norm of the article's element type on top.
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT s.Artikl, SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END), MAX(e.TypeOth) "
                       "FROM OrdSpec s JOIN InvSpec p ON p.InvNum=s.InvNo AND p.Department=s.DepNo AND p.OrdNo=s.OrdNo "
                       "LEFT JOIN TypeProf a ON a.Artikl=s.Artikl LEFT JOIN TypeEl e ON e.TypeNum=a.ElementType "
                       "WHERE s.InvNo=:InvNo AND s.DepNo=:DepNo AND s.OrdNo=:OrdNo GROUP BY s.Artikl"),
        productParams(product));
    // One parameter map serves all inserts: the product, note and stock stay, and each pass
    // overwrites only the article and quantity.
    QVariantMap line = productParams(product);
    line.insert(QStringLiteral("MoveNo"), moveNo);
    line.insert(QStringLiteral("WhsNo"), note.WhsNo);
    while (q.next()) {
        const QString artikl = Engine::readString(q.value(0));
        line.insert(QStringLiteral("Artikl"), artikl);
        // TypeOth is a percentage: 1.5 per piece, 4 pieces and a norm of 5 give 6 × 1.05 = 6.3. An
        // article without an element type or norm reads as 0 and gets no addition.
        line.insert(QStringLiteral("QtyOut"), Round4(q.value(1).toDouble() * (1 + q.value(2).toDouble() / 100)));
        // Artikl1 starts equal to Artikl, meaning no replacement, until setReplacement changes it.
        engine.exec(QStringLiteral("INSERT INTO SpcMvWh (MoveNo, WhsNo, InvNo, DepNo, OrdNo, Artikl, Artikl1, QtyIn, "
                                   "QtyOut, Proved) VALUES (:MoveNo, :WhsNo, :InvNo, :DepNo, :OrdNo, :Artikl, :Artikl, "
                                   "0, :QtyOut, 0)"),
                    line);
    }
    // An invoice below 2 is raised to 2; one already further on keeps its state.
    engine.exec(QStringLiteral("UPDATE Invoices SET InvState=2 WHERE InvNum=:InvNo AND Department=:DepNo AND "
                               "COALESCE(InvState,0)<2"),
                productParams(product));
    touchNote(engine, moveNo);
    transaction.commit();
    return true;
}

// Takes all lines of the product out of the note and returns its mark from 2 to 1, after which
// addProduct can take it again, into this note or another.
void removeProduct(Engine& engine, int moveNo, const NoteProduct& product)
{
    db::Transaction transaction(engine);
    requireEditable(readNote(engine, moveNo));
    QVariantMap params = productParams(product);
    params.insert(QStringLiteral("MoveNo"), moveNo);
    // The count of deleted lines proves that the note held the product, which is why the deletion
    // comes before the mark is touched.
    const int lines = engine.exec(QStringLiteral("DELETE FROM SpcMvWh WHERE MoveNo=:MoveNo AND InvNo=:InvNo AND "
                                                 "DepNo=:DepNo AND OrdNo=:OrdNo"),
                                  params);
    // Only a product this note holds is given back; another note's product keeps its mark.
    if (lines > 0)
        setMade(engine, product, 1, QStringLiteral("Made=2"));
    touchNote(engine, moveNo);
    transaction.commit();
}

// Removes an unposted note with its lines and frees its products. A posted one has to be unposted
// first, so deletion never has to correct the balances.
void deleteNote(Engine& engine, int moveNo, int department)
{
    db::Transaction transaction(engine);
    if (readNote(engine, moveNo).posted)
        throw UserError(QStringLiteral("Нельзя удалить проведенную накладную"));
    // Must run before the lines are deleted, since noteProducts finds the products through them;
    // afterwards it would return none and they would stay marked as taken.
    for (const AvailableProduct& p : noteProducts(engine, moveNo))
        setMade(engine, p.key, 1, QStringLiteral("Made>=2"));
    engine.exec(QStringLiteral("DELETE FROM SpcMvWh WHERE MoveNo=:MoveNo"), {{QStringLiteral("MoveNo"), moveNo}});
    engine.exec(QStringLiteral("DELETE FROM MoveWhs WHERE MoveNo=:MoveNo"), {{QStringLiteral("MoveNo"), moveNo}});
    // Recorded before the commit, in the same transaction as the deletion it reports.
    db::logDeletion(engine, db::deleted_kind::StockNote, moveNo, 0, department);
    transaction.commit();
}

} // namespace velaris::warehouse
