// Stock notes on both drivers: numbering, product material with the waste norm,
// replacements, posting with the shortage check, the balances, the production marks,
// and posting as one transaction that no other workstation interleaves with.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "db/settings.h"
#include "platform/user_error.h"
#include "warehouse/stock.h"
#include "warehouse_fixture.h"

using namespace velaris;
using namespace velaris::warehouse;

namespace {

// A note is created, gets lines by hand through storeHandLine() or from a product through
// addProduct(), and is then posted, which carries its quantities into the balances in Whs. A
// product's mark, read with made(), follows along: 1 while it is free, 2 once it is in a note, 3
// when that note is posted, and back again on unposting or removal. The tests compare lines,
// balances and marks after these steps, and also after refused or failed ones, where they must be
// unchanged. The tests for two workstations hold a transaction open on the fixture's engine while
// a thread works through an engine of its own.
const QString Clerk = QStringLiteral("Кладовщик");

class StockNotesTest : public test::WarehouseTest {
protected:
    // Articles A, B (a replacement of A) and C; invoice 1 in production with product 1.
    void SetUp() override
    {
        test::WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        article("A");
        article("B");
        article("C");
        // The pair reads from left to right: B may stand in for A. C gets no such row, which is
        // what makes it a forbidden replacement later.
        engine().exec(QStringLiteral("INSERT INTO ArtChn (Artikl1, Artikl2) VALUES ('A', 'B')"));
        invoice(1);
    }
    // Reads the lines from the database on each call, so a check after a change sees the stored
    // state.
    std::vector<NoteLine> lines(int moveNo) { return noteLines(engine(), moveNo); }
};

} // namespace

VELARIS_DB_TEST_P(StockNotesTest, ReceiptAndIssueOfTheSameArticleCancelOut)
{
    postedNote(true, "A", 10);
    EXPECT_DOUBLE_EQ(balance("A"), 10);
    postedNote(false, "A", 10);
    // A balance that comes to zero leaves no row behind, rather than a row with quantity 0.
    EXPECT_EQ(rows("Whs"), 0);
}

VELARIS_DB_TEST_P(StockNotesTest, ReceiptsAndIssuesAreNumberedApart)
{
    Note r1 = createNote(engine(), true, Clerk);
    Note i1 = createNote(engine(), false, Clerk);
    Note r2 = createNote(engine(), true, Clerk);
    // MoveNo is one sequence over both kinds of note and identifies the note; NaklNo, the printed
    // number, is counted separately for receipts and issues.
    EXPECT_EQ(std::vector<int>({r1.MoveNo, i1.MoveNo, r2.MoveNo}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(std::vector<int>({r1.NaklNo, i1.NaklNo, r2.NaklNo}), std::vector<int>({1, 1, 2}));
    EXPECT_EQ(noteCaption(r2), QStringLiteral("Приходная накладная №2"));

    r1.NaklNo = 5;
    i1.NaklNo = 5;
    storeNote(engine(), r1, Clerk);
    storeNote(engine(), i1, Clerk); // a receipt 5 and an issue 5 side by side
    r2.NaklNo = 5;
    try {
        storeNote(engine(), r2, Clerk);
        FAIL() << "a second receipt 5 was stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Накладная с таким номером уже есть"));
    }
    // `r2` still holds the refused 5 in memory, so the note is read again to show that the stored
    // number stayed 2.
    EXPECT_EQ(readNote(engine(), r2.MoveNo).NaklNo, 2);
}

VELARIS_DB_TEST_P(StockNotesTest, ProductMaterialCarriesWasteNormPiecesAndAccessoriesOnce)
{
    article("F", 8);
    wasteNorm(8, 10);
    product(1, 1, 2);
    // Two specification rows of one article are added up into a single note line.
    spec(1, 1, "F", 2.0);
    spec(1, 1, "F", 1.5);    // 3,5 per piece
    spec(1, 1, "A", 4.0, 1); // an accessory: once, whatever the pieces
    // Set back to 1 so that the change to 2 made by addProduct() can be seen below.
    engine().exec("UPDATE Invoices SET InvState=1 WHERE InvNum=1");
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));

    const auto l = lines(n.MoveNo);
    ASSERT_EQ(l.size(), 2u);
    // Lines come back sorted by article, so A is first although F was specified before it.
    EXPECT_EQ(l[0].Artikl, "A");
    EXPECT_DOUBLE_EQ(l[0].QtyOut, 4.0);
    EXPECT_EQ(l[1].Artikl, "F");
    // Artikl1 is the article actually moved; without a replacement it repeats the line's own
    // article.
    EXPECT_EQ(l[1].Artikl1, "F");
    EXPECT_DOUBLE_EQ(l[1].QtyOut, 7.7); // 3,5 × (1 + 10 %) × 2
    EXPECT_EQ(made(1, 1), 2);
    EXPECT_EQ(engine().scalar("SELECT InvState FROM Invoices WHERE InvNum=1").toInt(), 2);
    EXPECT_TRUE(availableProducts(engine()).empty());
    ASSERT_EQ(noteProducts(engine(), n.MoveNo).size(), 1u);

    // Taking the product out removes its lines and returns its mark from 2 to 1, which puts it
    // back among the products on offer.
    removeProduct(engine(), n.MoveNo, {1, 1, 1});
    EXPECT_TRUE(lines(n.MoveNo).empty());
    EXPECT_EQ(made(1, 1), 1);
    EXPECT_EQ(availableProducts(engine()).size(), 1u);
}

VELARIS_DB_TEST_P(StockNotesTest, TheArticleActuallyMovedIsTheOneReduced)
{
    postedNote(true, "A", 10);
    postedNote(true, "B", 10);
    product(1, 1, 1);
    spec(1, 1, "A", 4);
    product(1, 2, 1);
    spec(1, 2, "A", 3);
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 2}));
    EXPECT_EQ(replacementsFor(engine(), "A"), QStringList({"B"}));
    // The note holds two lines of A, one per product, and the product key picks the one to
    // replace; the other keeps moving A.
    setReplacement(engine(), n.MoveNo, {1, 1, 1}, "A", "B");
    EXPECT_THROW(setReplacement(engine(), n.MoveNo, {1, 1, 2}, "A", "C"), UserError); // not in ArtChn

    ASSERT_TRUE(postNote(engine(), n.MoveNo, false).posted);
    // Of the 10 received of each, product 2 takes 3 of A and product 1 takes its 4 from B.
    EXPECT_DOUBLE_EQ(balance("A"), 7); // the line "без замены" moves its own article
    EXPECT_DOUBLE_EQ(balance("B"), 6); // the replaced line moves its replacement
}

VELARIS_DB_TEST_P(StockNotesTest, AShortIssueIsRefusedUnlessNegativeStockIsAllowed)
{
    postedNote(true, "A", 2);
    product(1, 1, 1);
    spec(1, 1, "A", 5);
    spec(1, 1, "C", 1);
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));

    // A shortage is reported through the result and not thrown, so a caller has to look at
    // `posted`. The list covers the whole note instead of stopping at the first short article.
    const PostResult refused = postNote(engine(), n.MoveNo, false);
    EXPECT_FALSE(refused.posted);
    ASSERT_EQ(refused.shortages.size(), 2u);
    EXPECT_EQ(refused.shortages[0].Artikl, "A");
    // 5 are needed and 2 are there.
    EXPECT_DOUBLE_EQ(refused.shortages[0].missing, 3);
    EXPECT_EQ(refused.shortages[0].Unit, QStringLiteral("шт."));
    EXPECT_EQ(refused.shortages[1].Artikl, "C"); // no balance at all
    EXPECT_DOUBLE_EQ(refused.shortages[1].missing, 1);
    EXPECT_FALSE(readNote(engine(), n.MoveNo).posted);
    EXPECT_FALSE(lines(n.MoveNo)[0].posted);
    EXPECT_DOUBLE_EQ(balance("A"), 2);
    // The product stays at 2, in a note but not issued, so the same note can be posted again
    // below.
    EXPECT_EQ(made(1, 1), 2);

    EXPECT_FALSE(negativeStockAllowed(engine())); // the seed value "Нет"
    // The setting is recognised in lower case too.
    db::writeSettingText(engine(), db::key::NegativeStock, QStringLiteral("да"));
    EXPECT_TRUE(negativeStockAllowed(engine()));
    // postNote() is told by its argument whether stock may go negative; here `true` is passed
    // directly. A then goes from 2 to 2 − 5 = −3.
    ASSERT_TRUE(postNote(engine(), n.MoveNo, true).posted);
    EXPECT_DOUBLE_EQ(balance("A"), -3);
    EXPECT_DOUBLE_EQ(balance("C"), -1);
}

VELARIS_DB_TEST_P(StockNotesTest, PostingAndUnpostingRestoreTheBalanceAndTheMarks)
{
    postedNote(true, "A", 10.125);
    // C is not in the issue, so its balance must come through posting and unposting unchanged.
    postedNote(true, "C", 1);
    product(1, 1, 3);
    spec(1, 1, "A", 1.1);
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));
    // A waiting exchange mark, which posting has to remove together with its other changes.
    engine().exec("INSERT INTO ChnInf (ToDep, Typ, InvNo, DepNo, OrdNo) VALUES (2, 9, 31, 1, 0)");

    ASSERT_TRUE(postNote(engine(), n.MoveNo, false).posted);
    // Three pieces of 1,1 take 3,3 from 10,125.
    EXPECT_NEAR(balance("A"), 6.825, 1e-9);
    EXPECT_EQ(made(1, 1), 3);
    EXPECT_TRUE(readNote(engine(), n.MoveNo).posted);
    EXPECT_TRUE(lines(n.MoveNo)[0].posted);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=31").toInt(), 0);
    // A posted note is locked: its products can't be removed and it can't be deleted until it is
    // unposted.
    EXPECT_THROW(removeProduct(engine(), n.MoveNo, {1, 1, 1}), UserError);
    EXPECT_THROW(deleteNote(engine(), n.MoveNo, 1), UserError);

    unpostNote(engine(), n.MoveNo);
    // Compared exactly, without a tolerance: after unposting, no rounding remainder of the 3,3 may
    // stay in the balance.
    EXPECT_EQ(balance("A"), 10.125);
    EXPECT_EQ(balance("C"), 1);
    // The product is still in the note, so its mark returns to 2 and not to 1.
    EXPECT_EQ(made(1, 1), 2);
    EXPECT_FALSE(readNote(engine(), n.MoveNo).posted);
    EXPECT_FALSE(lines(n.MoveNo)[0].posted);
}

VELARIS_DB_TEST_P(StockNotesTest, DeletingAnUnpostedNoteGivesItsProductsBack)
{
    product(1, 1, 1);
    spec(1, 1, "A", 1);
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));
    deleteNote(engine(), n.MoveNo, 1);
    EXPECT_EQ(made(1, 1), 1);
    EXPECT_EQ(availableProducts(engine()).size(), 1u);
    EXPECT_EQ(rows("SpcMvWh"), 0);
    EXPECT_EQ(rows("MoveWhs"), 0);
    // The deletion leaves a record in DelDocs under the note's MoveNo.
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM DelDocs WHERE Typ=6 AND InvNo=:n", {{"n", n.MoveNo}}).toInt(), 1);
}

VELARIS_DB_TEST_P(StockNotesTest, OnlyReleasedProductsOfPermanentInvoicesAreOffered)
{
    invoice(2, 2, 1, 0); // not permanent
    invoice(3, 1, 1, 3); // not in production
    // Each invoice gets the same free product, so only the invoice itself can decide whether it is
    // offered.
    for (int inv : {1, 2, 3})
        product(inv, 1, 1);
    product(1, 2, 1, 2); // already in a note
    const auto offered = availableProducts(engine());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].key, (NoteProduct{1, 1, 1}));
}

VELARIS_DB_TEST_P(StockNotesTest, HandLinesAreChecked)
{
    const Note r = createNote(engine(), true, Clerk);
    struct Case {
        const char* artikl;
        double qty;
        const char* refusal;
    } cases[] = {
        {"X", 1, "Вы неправильно ввели артикул"},
        {"A", 0, "Укажите количество!"},
    };
    for (const Case& c : cases) {
        NoteLine l;
        l.Artikl = c.artikl;
        l.QtyIn = c.qty;
        try {
            // The third argument is the article of the line being changed; empty, as here, it adds
            // a new line.
            storeHandLine(engine(), r.MoveNo, {}, l);
            ADD_FAILURE() << c.artikl << " stored";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
    }
    NoteLine a;
    a.Artikl = "A";
    a.QtyIn = 2;
    a.Artikl1 = "B"; // receipts move the article itself
    storeHandLine(engine(), r.MoveNo, {}, a);
    a.QtyIn = 3;
    // Naming the old article A changes its line in place, so there is still one line, now with 3.
    storeHandLine(engine(), r.MoveNo, "A", a);
    ASSERT_EQ(lines(r.MoveNo).size(), 1u);
    EXPECT_EQ(lines(r.MoveNo)[0].Artikl1, "A");
    EXPECT_DOUBLE_EQ(lines(r.MoveNo)[0].QtyIn, 3);
    EXPECT_THROW(storeHandLine(engine(), r.MoveNo, {}, a), UserError); // the same article twice

    // A line that belongs to a product can be neither stored nor deleted by hand; such lines come
    // and go with addProduct() and removeProduct().
    NoteLine fromProduct = a;
    fromProduct.product = {1, 1, 1};
    EXPECT_THROW(storeHandLine(engine(), r.MoveNo, "A", fromProduct), UserError);
    EXPECT_THROW(deleteLine(engine(), r.MoveNo, {1, 1, 1}, "A"), UserError);

    ASSERT_TRUE(postNote(engine(), r.MoveNo, false).posted);
    // The text is checked as well, because the refusals above are UserErrors too and the type
    // alone would not show which rule applied.
    try {
        storeHandLine(engine(), r.MoveNo, "A", a);
        FAIL() << "a posted line was changed";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("При проводке произошел сбой! Эта строка уже проведена, поэтому ее нельзя изменить"));
    }
}

VELARIS_DB_TEST_P(StockNotesTest, ANewStockNumberMovesTheLines)
{
    Note r = createNote(engine(), true, Clerk);
    NoteLine a;
    a.Artikl = "A";
    a.QtyIn = 2;
    storeHandLine(engine(), r.MoveNo, {}, a);
    // The line was stored under the note's former stock number. Storing the note has to carry its
    // lines along, or posting would not book the 2 into stock 2.
    r.WhsNo = 2;
    storeNote(engine(), r, Clerk);
    ASSERT_TRUE(postNote(engine(), r.MoveNo, false).posted);
    EXPECT_EQ(engine().scalar("SELECT TotQty FROM Whs WHERE WhsNo=2 AND Artikl='A'").toDouble(), 2);
}

// Two workstations take the same product into two notes at once: the second waits
// for the first and then finds the product taken.
VELARIS_DB_TEST_P(StockNotesTest, OneProductGoesIntoOneNoteOnly)
{
    product(1, 1, 1);
    spec(1, 1, "A", 1);
    const Note first = createNote(engine(), false, Clerk);
    const Note second = createNote(engine(), false, Clerk);
    // −1 stands for "not finished yet"; the thread sets 1 or 0 once addProduct() has returned.
    std::atomic<int> otherResult{-1};
    // Opened before addProduct(), so that what it writes stays uncommitted and keeps the other
    // workstation waiting.
    db::Transaction holding(engine());
    ASSERT_TRUE(addProduct(engine(), first.MoveNo, {1, 1, 1}));
    std::thread other([&] {
        // A Qt database connection may be used only in the thread that created it, so the thread
        // opens its own to the same database.
        db::Engine e(target());
        e.open();
        otherResult = addProduct(e, second.MoveNo, {1, 1, 1}) ? 1 : 0;
    });
    QThread::msleep(300);
    EXPECT_EQ(otherResult.load(), -1) << "the second workstation did not wait";
    // The commit has to come before join(): the thread waits for this transaction, and joining
    // first would block both.
    holding.commit();
    other.join();
    // A product already taken is reported as false and not as an exception.
    EXPECT_EQ(otherResult.load(), 0);
    EXPECT_EQ(lines(first.MoveNo).size(), 1u);
    EXPECT_TRUE(lines(second.MoveNo).empty());
    EXPECT_EQ(made(1, 1), 2);
}

// A failure at the last step of the posting (the note's own mark) leaves the lines,
// the balances, the products and the exchange mark as they were.
VELARIS_DB_TEST_P(StockNotesTest, AFailureDuringPostingChangesNothing)
{
    postedNote(true, "A", 5);
    product(1, 1, 1);
    spec(1, 1, "A", 2);
    const Note n = createNote(engine(), false, Clerk);
    ASSERT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, 1}));
    engine().exec("INSERT INTO ChnInf (ToDep, Typ, InvNo, DepNo, OrdNo) VALUES (2, 9, 31, 1, 0)");
    // The trigger breaks just the update of the note's Proved column. It is created after the
    // receipt of A has been posted, since that posting sets the same column. SQLite can raise the
    // error in the trigger body, while PostgreSQL needs a trigger function.
    if (isLocal()) {
        engine().exec(
            "CREATE TRIGGER fail_note BEFORE UPDATE OF Proved ON MoveWhs BEGIN SELECT RAISE(ABORT, 'injected'); END");
    } else {
        engine().exec("CREATE FUNCTION fail_note() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected'; END $$ "
                      "LANGUAGE plpgsql");
        engine().exec(
            "CREATE TRIGGER fail_note BEFORE UPDATE OF Proved ON MoveWhs FOR EACH ROW EXECUTE FUNCTION fail_note()");
    }
    EXPECT_THROW(postNote(engine(), n.MoveNo, false), db::DbError);
    // The exception must not leave a transaction open on the engine, or later work would run
    // inside it.
    EXPECT_FALSE(engine().inTransaction());
    EXPECT_FALSE(lines(n.MoveNo)[0].posted);
    EXPECT_DOUBLE_EQ(balance("A"), 5);
    EXPECT_EQ(made(1, 1), 2);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=31").toInt(), 1);
}

// While one workstation posts, another's rebuild of the balances waits for it.
VELARIS_DB_TEST_P(StockNotesTest, TwoPostingsNeverInterleaveOnTheBalances)
{
    const Note a = createNote(engine(), true, Clerk);
    NoteLine l;
    l.Artikl = "A";
    l.QtyIn = 4;
    storeHandLine(engine(), a.MoveNo, {}, l);
    const Note b = createNote(engine(), true, Clerk);
    l.QtyIn = 6;
    storeHandLine(engine(), b.MoveNo, {}, l);

    std::atomic<bool> otherDone{false};
    db::Transaction holding(engine());
    // Posted within the outer transaction, so the new balance is not final until `holding`
    // commits.
    ASSERT_TRUE(postNote(engine(), a.MoveNo, false).posted);
    std::thread other([&] {
        db::Engine e(target());
        e.open();
        postNote(e, b.MoveNo, false);
        otherDone = true;
    });
    QThread::msleep(300);
    EXPECT_FALSE(otherDone.load()) << "the second posting did not wait";
    holding.commit();
    other.join();
    // 4 + 6: had the second posting worked out the balance without seeing the first, one of the
    // receipts would be missing from it.
    EXPECT_DOUBLE_EQ(balance("A"), 10);
}

VELARIS_DB_TEST_P(StockNotesTest, FreeStockIsTheBalanceLessTheReserveOfOpenProducts)
{
    postedNote(true, "A", 10);
    product(1, 1, 2);
    spec(1, 1, "A", 1.5);  // 2 pieces: 3
    spec(1, 1, "C", 1, 1); // accessory: 1
    invoice(2, 0, 0, 0);   // cash, not permanent, not in production: no reserve
    product(2, 1, 1);
    // The products that must not be reserved ask for 100 each, so counting one by mistake would be
    // plain in the reserve of 3.
    spec(2, 1, "A", 100);
    invoice(3, 3, 1, 1); // done: no reserve
    product(3, 1, 1);
    spec(3, 1, "A", 100);
    product(1, 2, 1, 3); // already issued
    spec(1, 2, "A", 100);

    const auto rows = freeStock(engine());
    // B is listed as well, with neither a balance nor a reserve, which makes C the third row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Artikl, "A");
    EXPECT_DOUBLE_EQ(rows[0].qty, 10);
    EXPECT_DOUBLE_EQ(rows[0].reserve, 3);
    EXPECT_DOUBLE_EQ(rows[0].freeQty(), 7);
    // C has no stock and a reserve of 1, so free stock can go below zero.
    EXPECT_DOUBLE_EQ(rows[2].freeQty(), -1);
    // The thousands are set apart by a non-breaking space, and the three decimals are kept even
    // when they are zeros.
    EXPECT_EQ(stockQuantityText(1234.5, 3, QStringLiteral("шт.")), QStringLiteral("1\u00A0234,500 шт."));
}

INSTANTIATE_DB_SUITE(StockNotesTest);
