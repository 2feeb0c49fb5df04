// A test database with a data module logged on as a salesperson with every right,
// and small writers for the rows an invoice is made of.
#pragma once

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <tuple>

#include "db/engine.h"
#include "db/main_data.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "sales/invoice_session.h"
#include "support/db_fixture.h"

namespace velaris::test {

// The change is refused with exactly this text.
inline void expectRefused(const std::function<void()>& change, const char* text)
{
    // Three ways out: no exception records a failure, a UserError has its text compared, and any
    // other exception leaves the function and fails the test. Neither check here is fatal, so the
    // calling test continues with its next input.
    try {
        change();
        ADD_FAILURE() << "accepted, expected: " << text;
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QString::fromUtf8(text));
    }
}

// Editor windows a test opens and closes by hand.
class FakeWindows : public sales::InvoiceWindows {
public:
    // With `ord` -1 the question is whether any editor of the invoice is open: for an open {7, 1,
    // 2}, both (7, 1, 2) and (7, 1, -1) give true and (7, 1, 3) gives false.
    bool editorOpen(int inv, int dep, int ord) const override
    {
        for (const auto& [i, d, o] : open)
            if (i == inv && d == dep && (ord == -1 || o == ord))
                return true;
        return false;
    }
    void closeEditors(int inv, int dep) override
    {
        std::erase_if(open, [&](const auto& e) { return std::get<0>(e) == inv && std::get<1>(e) == dep; });
        // Counts the calls, not the windows closed, so a call with nothing open counts as well.
        ++closedCalls;
    }
    // Entries are invoice, department and product number, in this order.
    std::set<std::tuple<int, int, int>> open;
    int closedCalls = 0;
};

// Base of the sales tests. engine() is the test's own connection and `data` the application's, so
// a test can act as a second user beside the session. The row writers use department 1 throughout,
// and so does open().
class SalesTest : public DbTest {
protected:
    static constexpr const char* Seller = "Иванов И.И.";

    // The schema, a currency 3 of precision `prec` ("т"), and the module logged on.
    void prepare()
    {
        // The schema has to exist before the second engine is connected and the run-time values
        // are loaded from it.
        createSchema(QString::fromUtf8(Seller));
        data.connect(openSecondEngine());
        data.loadRunTimeValues();
        data.employee = QString::fromUtf8(Seller);
        // All rights are granted; a test that needs a refusal switches off a single one, such as
        // otherInvoices.
        data.rights = {true, true, true, true, true};
        // The units 1, 2 and 4 make the articles count by piece, by length and by area. The tests
        // rely on these prices: one PCS is 50.
        engine().exec(QStringLiteral("INSERT INTO TypeProf (Artikl, Name, Price, Unit, ElementType) VALUES "
                                     "('PCS', 'Ручка', 50, 1, 9), ('LEN', 'Уплотнитель', 10, 2, 9), "
                                     "('AREA', 'Сетка', 20, 4, 9)"));
    }
    void addCurrency(int no, int prec)
    {
        engine().exec(QStringLiteral("INSERT INTO Curency (Curency, CurName, CurShortName, Prec, CurRod) "
                                     "VALUES (:c, 'Тест', 'т', :p, 1)"),
                      {{QStringLiteral("c"), no}, {QStringLiteral("p"), prec}});
    }
    int newInvoice() { return data.newInvoice(0); }
    std::unique_ptr<sales::InvoiceSession> open(int inv) { return sales::InvoiceSession::open(data, windows, inv, 1); }
    void setInvoice(int inv, const char* column, const QVariant& value)
    {
        // A column name cannot be bound, so it is pasted in; the value is bound as usual. Writing
        // past the session produces states such as paid directly.
        engine().exec(
            QStringLiteral("UPDATE Invoices SET %1=:v WHERE InvNum=:i AND Department=1").arg(QLatin1String(column)),
            {{QStringLiteral("v"), value}, {QStringLiteral("i"), inv}});
    }
    void addProduct(int inv, int ord, double qty, double price, int made = 0)
    {
        // The area S is fixed at 1.5. The price goes in as given and the invoice's Amount is not
        // touched: it stays as it was until something recomputes it.
        engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, PriceDeal, Made, S) "
                                     "VALUES (:i, 1, :o, :q, :p, 0, :m, 1.5)"),
                      {{QStringLiteral("i"), inv},
                       {QStringLiteral("o"), ord},
                       {QStringLiteral("q"), qty},
                       {QStringLiteral("p"), price},
                       {QStringLiteral("m"), made}});
    }
    // A specification row (Dop 0) or an accessory (Dop 1); `elem` keeps keys apart.
    void addSpec(int inv, int ord, const char* artikl, double qty, double len, double sqr, double price, int dop = 0,
                 int elem = 1)
    {
        // TotQty is not written, so a test that needs it sets it afterwards. Two rows of one
        // product need different `elem` values.
        engine().exec(QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, "
                                     "Width, Radius, GlassNo, Alp1, Alp2, Dop, Price, Sqr) VALUES (:i, 1, :o, :e, 0, "
                                     ":a, :q, :l, 0, 0, 0, 0, 0, :dop, :p, :s)"),
                      {{QStringLiteral("i"), inv},
                       {QStringLiteral("o"), ord},
                       {QStringLiteral("e"), elem},
                       {QStringLiteral("a"), QString::fromUtf8(artikl)},
                       {QStringLiteral("q"), qty},
                       {QStringLiteral("l"), len},
                       {QStringLiteral("dop"), dop},
                       {QStringLiteral("p"), price},
                       {QStringLiteral("s"), sqr}});
    }
    double productPrice(int inv, int ord)
    {
        return engine()
            .scalar(QStringLiteral("SELECT Price FROM InvSpec WHERE InvNum=:i AND Department=1 AND OrdNo=:o"),
                    {{QStringLiteral("i"), inv}, {QStringLiteral("o"), ord}})
            .toDouble();
    }
    double storedAmount(int inv)
    {
        return engine()
            .scalar(QStringLiteral("SELECT Amount FROM Invoices WHERE InvNum=:i AND Department=1"),
                    {{QStringLiteral("i"), inv}})
            .toDouble();
    }
    // Despite the name it reads any single integer, such as a quantity.
    int count(const QString& sql, const QVariantMap& params = {}) { return engine().scalar(sql, params).toInt(); }
    bool deletionLogged(int kind, int inv, int ord)
    {
        // Exactly one entry is required, so a deletion logged twice fails as well. OrdNo is 0 for
        // a holder row and -1 for a whole invoice.
        return count(QStringLiteral("SELECT COUNT(*) FROM DelDocs WHERE Typ=:t AND InvNo=:i AND DepNo=1 AND OrdNo=:o"),
                     {{QStringLiteral("t"), kind}, {QStringLiteral("i"), inv}, {QStringLiteral("o"), ord}}) == 1;
    }

    // Declared before `data`, which is constructed with it: members are built in the order of
    // declaration and destroyed in reverse, so `messages` outlives `data`.
    RecordingMessages messages;
    db::TMainData data{messages};
    FakeWindows windows;
};

} // namespace velaris::test
