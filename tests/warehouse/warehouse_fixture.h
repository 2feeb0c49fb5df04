// Rows the warehouse tests build on: articles, invoices, products with their
// specification, and stock brought in by posted receipt notes.
#pragma once

#include <QString>

#include "support/db_fixture.h"
#include "warehouse/posting.h"
#include "warehouse/stock_notes.h"

namespace velaris::test {

class WarehouseTest : public DbTest {
protected:
    // An article of element type `type` (unit 1 "шт.") with package sizes and price group.
    void article(const QString& artikl, int type = 7, int pack1 = 1, int pack2 = 1, int group = 0)
    {
        engine().exec(QStringLiteral("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit, Pack1, Pack2, GroupNo) "
                                     "VALUES (:a, :t, :n, 1, :p1, :p2, :g)"),
                      {{"a", artikl},
                       {"t", type},
                       {"n", QStringLiteral("Изделие ") + artikl},
                       {"p1", pack1},
                       {"p2", pack2},
                       {"g", group}});
    }
    void wasteNorm(int type, int percent)
    {
        engine().exec(QStringLiteral("UPDATE TypeEl SET TypeOth=:p WHERE TypeNum=:t"), {{"p", percent}, {"t", type}});
    }
    // An invoice of department 1: state, payment kind and shown number (0: not permanent).
    void invoice(int inv, int state = 2, int termPaym = 1, int shown = 1)
    {
        engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvState, TermPaym, InvN) "
                                     "VALUES (:i, 1, :s, :t, :n)"),
                      {{"i", inv}, {"s", state}, {"t", termPaym}, {"n", shown}});
    }
    void product(int inv, int ord, double qty, int made = 1)
    {
        engine().exec(
            QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Made) VALUES (:i, 1, :o, :q, :m)"),
            {{"i", inv}, {"o", ord}, {"q", qty}, {"m", made}});
    }
    // A specification row of a product (each row its own element number).
    void spec(int inv, int ord, const QString& artikl, double totQty, int dop = 0)
    {
        engine().exec(
            QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, "
                           "Radius, GlassNo, Alp1, Alp2, Dop, TotQty) VALUES (:i, 1, :o, :e, 0, :a, 1, 0, 0, 0, "
                           "0, 0, 0, :d, :t)"),
            {{"i", inv}, {"o", ord}, {"e", ++elemNo_}, {"a", artikl}, {"d", dop}, {"t", totQty}});
    }
    int made(int inv, int ord)
    {
        return engine()
            .scalar(QStringLiteral("SELECT Made FROM InvSpec WHERE InvNum=:i AND Department=1 AND OrdNo=:o"),
                    {{"i", inv}, {"o", ord}})
            .toInt();
    }
    // The balance row of stock 1; -1 when there is none.
    double balance(const QString& artikl)
    {
        const QVariant v =
            engine().scalar(QStringLiteral("SELECT TotQty FROM Whs WHERE WhsNo=1 AND Artikl=:a"), {{"a", artikl}});
        return v.isValid() ? v.toDouble() : -1;
    }
    int rows(const char* table)
    {
        return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }
    // A note with one hand line, posted.
    int postedNote(bool receipt, const QString& artikl, double qty)
    {
        const warehouse::Note n = warehouse::createNote(engine(), receipt, QStringLiteral("Кладовщик"));
        warehouse::NoteLine line;
        line.Artikl = artikl;
        (receipt ? line.QtyIn : line.QtyOut) = qty;
        warehouse::storeHandLine(engine(), n.MoveNo, {}, line);
        EXPECT_TRUE(warehouse::postNote(engine(), n.MoveNo, true).posted);
        return n.MoveNo;
    }

private:
    int elemNo_ = 0;
};

} // namespace velaris::test
