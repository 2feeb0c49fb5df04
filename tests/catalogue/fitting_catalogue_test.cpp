// The fittings catalogue on both drivers: numbering and the side count, deleting a
// side with its conditions and handle side, used types, copying a type's content.
#include "catalogue/fitting_catalogue.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "db/engine.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Each test works on a schema that SetUp created and checks the catalogue functions by reading
// back what they stored. Data is built from the top down: addType stores a type with its sides,
// addMainRow puts a specification row under the type, and addCondition ties a condition to that
// row's SpecNo. MinLength doubles as an identity mark: side n and a condition made for side n both
// get n * 100, so a test can tell where a row came from after sides are renumbered or copied.
// Operations that must be turned down go through expectRefused, which compares the exact message.
class FittingCatalogueTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    // A type of `sides` sides whose side n has MinLength n * 100.
    FurnTypeRow addType(const QString& name, int sides)
    {
        FurnTypeRow t = newFurnType();
        t.Name = name;
        // The returned row carries the assigned FurnNo, which newSide needs, so the type is stored
        // before its sides.
        t = storeFurnType(engine(), t);
        for (int n = 1; n <= sides; ++n) {
            // Each side is stored before the next one is requested, which is how the sides come to
            // be numbered 1, 2, 3.
            FurndetRow s = newSide(engine(), t.FurnNo);
            s.MinLength = n * 100;
            storeSide(engine(), s);
        }
        // This copy dates from before the sides were stored, so tests that check SideNum read the
        // type again through typeNo.
        return t;
    }
    // Returns the stored row, whose SpecNo is the assigned number. A refusal in either step passes
    // through to the caller, which the refusal test uses with type 0 and with a blank article.
    FurnSpcRow addMainRow(int furnNo, const QString& artikl)
    {
        FurnSpcRow r = newMainRow(furnNo);
        r.Artikl = artikl;
        return storeMainRow(engine(), r);
    }
    void addCondition(int specNo, int sideNo)
    {
        FurnStmtRow c = newCondition(specNo);
        c.SideNo = sideNo;
        c.MinLength = sideNo * 100; // the side's own length: tells which side it was made for
        storeCondition(engine(), c, 0);
    }
    // Reads the type afresh from the database, hidden ones included. A missing number records a
    // failure and yields a default row, so the test goes on and later expectations on that row may
    // fail as well.
    FurnTypeRow typeNo(int furnNo)
    {
        for (const FurnTypeRow& t : furnTypes(engine(), true))
            if (t.FurnNo == furnNo)
                return t;
        ADD_FAILURE() << "no type " << furnNo;
        return {};
    }
    // Fails both when the action returns normally and when the text differs. Only UserError is
    // caught; another exception leaves the helper and fails the test by itself.
    static void expectRefused(const std::function<void()>& action, const QString& message)
    {
        try {
            action();
            ADD_FAILURE() << "not refused: " << message.toStdString();
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), message);
        }
    }
};

VELARIS_DB_TEST_P(FittingCatalogueTest, NewRowsTakeTheirDefaultsAndNextNumbers)
{
    // With 0 sides the loop in addType does not run, so this type consists of its own row alone.
    // It takes number 1 in the empty table and the next type gets 2.
    const FurnTypeRow first = addType(QStringLiteral("Поворотная"), 0);
    const FurnTypeRow second = addType(QStringLiteral("Откидная"), 3);
    EXPECT_EQ(first.FurnNo, 1);
    EXPECT_EQ(second.FurnNo, 2);
    const FurnTypeRow stored = typeNo(second.FurnNo);
    EXPECT_EQ(stored.SideNum, 3);
    EXPECT_EQ(stored.MaxP, 100);
    EXPECT_EQ(stored.Ruchka, 0);
    // Index 2 is the third side, so the expected SideNo is 3. Only MinLength was set by addType;
    // the limits below come from newSide.
    const FurndetRow side = furnSides(engine(), second.FurnNo).at(2);
    EXPECT_EQ(side.SideNo, 3);
    EXPECT_EQ(side.MaxLength, 10000);
    EXPECT_EQ(side.MinAlp, 90);
    EXPECT_EQ(side.MaxAlp, 90);
    EXPECT_EQ(side.Clockw, 1);
    EXPECT_EQ(side.MaxAl, 160);

    // The table holds a seed row of SpecNo 0: the first main row is number 1.
    const FurnSpcRow main = addMainRow(second.FurnNo, QStringLiteral("ПЕТЛЯ"));
    EXPECT_EQ(main.SpecNo, 1);
    EXPECT_EQ(addMainRow(second.FurnNo, QStringLiteral("РУЧКА")).SpecNo, 2);
    FurnSpcRow child = newChildRow(main);
    child.Artikl = QStringLiteral("ВИНТ");
    // Storing the same child twice makes two rows, numbered 1 and 2 within the main row; the
    // number is taken from the returned row.
    EXPECT_EQ(storeChildRow(engine(), child).ChldNo, 1);
    EXPECT_EQ(storeChildRow(engine(), child).ChldNo, 2);
    const FurnSpcRow read = mainRows(engine(), second.FurnNo).at(0);
    EXPECT_EQ(read.Qty, 1);
    EXPECT_EQ(read.FixRuch, 1);
    EXPECT_EQ(read.Color, -1);
    EXPECT_FALSE(specialHandleHeight(read));
    EXPECT_EQ(childRows(engine(), main.SpecNo).size(), 2u);

    // Deleting the main row takes its child rows and conditions with it.
    addCondition(main.SpecNo, 1);
    deleteMainRow(engine(), main.SpecNo);
    EXPECT_TRUE(childRows(engine(), main.SpecNo).empty());
    EXPECT_TRUE(conditions(engine(), main.SpecNo).empty());
    // Two main rows were added, so the one with SpecNo 2 has to survive the deletion of SpecNo 1.
    EXPECT_EQ(mainRows(engine(), second.FurnNo).size(), 1u);
}

VELARIS_DB_TEST_P(FittingCatalogueTest, RowsMissingWhatTheyNeedAreRefused)
{
    const FurnTypeRow type = addType(QStringLiteral("Тип"), 1);
    // The counts are taken after the valid type is stored, so whatever a refused call left behind
    // would show up at the end.
    const int types = engine().rowCount(QStringLiteral("FurnType"));
    const int spc = engine().rowCount(QStringLiteral("FurnSpc"));
    expectRefused([&] { storeFurnType(engine(), FurnTypeRow{}); }, QStringLiteral("Введите НАЗВАНИЕ типа"));
    expectRefused([&] { newSide(engine(), 0); }, QStringLiteral("Не задан тип фурнитуры"));
    expectRefused([&] { addMainRow(0, QStringLiteral("A")); }, QStringLiteral("Не задан тип фурнитуры"));
    // An article of a single space counts as missing, just like an empty one.
    expectRefused([&] { addMainRow(type.FurnNo, QStringLiteral(" ")); },
                  QStringLiteral("Вы забыли указать Артикул в спецификации"));
    // The main row is valid and gets stored; only the child lacks an article.
    FurnSpcRow child = newChildRow(addMainRow(type.FurnNo, QStringLiteral("A")));
    expectRefused([&] { storeChildRow(engine(), child); },
                  QStringLiteral("Вы забыли указать Артикул в дополнительной спецификации"));
    expectRefused([&] { storeCondition(engine(), FurnStmtRow{}, 0); }, QStringLiteral("Не задан элемент спецификации"));
    // The child has the SpecNo of its main row, so the condition belongs to that row. A second one
    // for side 1 is refused, leaving a single condition.
    addCondition(child.SpecNo, 1);
    expectRefused([&] { addCondition(child.SpecNo, 1); }, QStringLiteral("Условие для стороны 1 уже есть"));
    EXPECT_EQ(engine().rowCount(QStringLiteral("FurnType")), types);
    // The one extra row is the valid main row stored for the child; the refused rows add nothing.
    EXPECT_EQ(engine().rowCount(QStringLiteral("FurnSpc")), spc + 1);
    EXPECT_EQ(conditions(engine(), child.SpecNo).size(), 1u);
}

VELARIS_DB_TEST_P(FittingCatalogueTest, DeletingASideKeepsConditionsAndHandleOnTheirSides)
{
    FurnTypeRow type = addType(QStringLiteral("Четыре стороны"), 4);
    // The handle sits on the last side, so deleting an earlier side has to shift its number as
    // well.
    type.Ruchka = 4;
    type = storeFurnType(engine(), type);
    // The other type has the same side numbers and conditions, so a renumbering not limited to one
    // type would be noticed.
    const int other = addType(QStringLiteral("Другой"), 4).FurnNo;
    const int spec = addMainRow(type.FurnNo, QStringLiteral("ПЕТЛЯ")).SpecNo;
    const int otherSpec = addMainRow(other, QStringLiteral("ПЕТЛЯ")).SpecNo;
    for (int side : {1, 2, 3, 4}) {
        addCondition(spec, side);
        addCondition(otherSpec, side);
    }

    deleteSide(engine(), type.FurnNo, 2);

    const std::vector<FurndetRow> sides = furnSides(engine(), type.FurnNo);
    ASSERT_EQ(sides.size(), 3u);
    // Sides 1, 3, 4 became 1, 2, 3; each still carries its own rules.
    const int lengths[] = {100, 300, 400};
    for (int i = 0; i < 3; ++i) {
        // At index 1 the SideNo is 2 while MinLength is 300: the rule entered for side 3 moved
        // down whole.
        EXPECT_EQ(sides[i].SideNo, i + 1);
        EXPECT_EQ(sides[i].MinLength, lengths[i]);
    }
    EXPECT_EQ(typeNo(type.FurnNo).SideNum, 3);
    EXPECT_EQ(typeNo(type.FurnNo).Ruchka, 3); // the handle stays on the side it was on
    const std::vector<FurnStmtRow> conds = conditions(engine(), spec);
    ASSERT_EQ(conds.size(), 3u); // the deleted side's condition went with it
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(conds[i].SideNo, i + 1);
        EXPECT_EQ(conds[i].MinLength, lengths[i]) << "condition of side " << i + 1;
    }
    EXPECT_EQ(conditions(engine(), otherSpec).size(), 4u); // another type is untouched

    // The handle on the deleted side: no handle side is left.
    deleteSide(engine(), type.FurnNo, 3);
    EXPECT_EQ(typeNo(type.FurnNo).Ruchka, 0);
    EXPECT_EQ(typeNo(type.FurnNo).SideNum, 2);
}

VELARIS_DB_TEST_P(FittingCatalogueTest, AUsedTypeKeepsItsSidesAndCannotBeDeleted)
{
    const FurnTypeRow used = addType(QStringLiteral("В изделии"), 2);
    const FurnTypeRow unused = addType(QStringLiteral("Свободный"), 2);
    const int spec = addMainRow(unused.FurnNo, QStringLiteral("A")).SpecNo;
    addCondition(spec, 1);
    // A construction row that refers to the type by FurnNo is enough to make it count as used.
    engine().exec(QStringLiteral("INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo, FurnNo) VALUES (1, 1, 1, 1, :F)"),
                  {{QStringLiteral("F"), used.FurnNo}});
    EXPECT_TRUE(furnTypeUsed(engine(), used.FurnNo));
    EXPECT_FALSE(furnTypeUsed(engine(), unused.FurnNo));
    const QString message = QStringLiteral("Данный тип фурнитуры используется в изделиях, поэтому его нельзя удалить!");
    expectRefused([&] { deleteFurnType(engine(), used.FurnNo); }, message);
    // Removing a single side of a used type is refused with the same message as removing the type,
    // and both sides must still be there.
    expectRefused([&] { deleteSide(engine(), used.FurnNo, 1); }, message);
    EXPECT_EQ(furnSides(engine(), used.FurnNo).size(), 2u);

    deleteFurnType(engine(), unused.FurnNo);
    EXPECT_TRUE(furnSides(engine(), unused.FurnNo).empty());
    EXPECT_TRUE(mainRows(engine(), unused.FurnNo).empty());
    // The conditions are looked up by the SpecNo saved earlier, because the main row that led to
    // them is gone.
    EXPECT_TRUE(conditions(engine(), spec).empty());
    EXPECT_EQ(furnTypes(engine(), true).size(), 1u);
}

VELARIS_DB_TEST_P(FittingCatalogueTest, HiddenTypesAreListedOnlyWhenAskedFor)
{
    addType(QStringLiteral("Видимый"), 0);
    FurnTypeRow hidden = addType(QStringLiteral("Удаленный"), 0);
    hidden.Hiden = 1;
    // The row already has its FurnNo, so this updates the stored type instead of adding one; the
    // full list stays at two.
    storeFurnType(engine(), hidden);
    EXPECT_EQ(furnTypes(engine(), false).size(), 1u);
    EXPECT_EQ(furnTypes(engine(), true).size(), 2u);
    // A type is never offered as the source of its own copy.
    const std::vector<FurnTypeRow> sources = copySources(engine(), hidden.FurnNo);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].Name, "Видимый");
}

VELARIS_DB_TEST_P(FittingCatalogueTest, CopyReplacesTheContentOfTheCurrentType)
{
    const FurnTypeRow source = addType(QStringLiteral("Образец"), 3);
    const FurnTypeRow target = addType(QStringLiteral("Цель"), 1);
    // The target starts with content of its own, a row and a condition, to show that copying
    // replaces it and does not merge.
    const int oldSpec = addMainRow(target.FurnNo, QStringLiteral("СТАРОЕ")).SpecNo;
    addCondition(oldSpec, 1);
    FurnSpcRow main = addMainRow(source.FurnNo, QStringLiteral("ПЕТЛЯ"));
    main.MinRuch = 300;
    main.MaxRuch = 900;
    main.Color = 5;
    // Storing a row that already has a SpecNo changes it in place, so the source still has one
    // main row at the end.
    main = storeMainRow(engine(), main);
    addCondition(main.SpecNo, 2);
    addCondition(main.SpecNo, 3);
    FurnSpcRow child = newChildRow(main);
    child.Artikl = QStringLiteral("ВИНТ");
    child.Qty = 4;
    storeChildRow(engine(), child);

    copyFurnType(engine(), source.FurnNo, target.FurnNo);

    EXPECT_EQ(typeNo(target.FurnNo).SideNum, 3);
    const std::vector<FurndetRow> sides = furnSides(engine(), target.FurnNo);
    ASSERT_EQ(sides.size(), 3u);
    EXPECT_EQ(sides[2].MinLength, 300);
    EXPECT_TRUE(conditions(engine(), oldSpec).empty());
    const std::vector<FurnSpcRow> rows = mainRows(engine(), target.FurnNo);
    ASSERT_EQ(rows.size(), 1u);
    // Conditions and child rows are found by SpecNo alone, so the copy needs a number of its own
    // or both types would share them.
    EXPECT_NE(rows[0].SpecNo, main.SpecNo);
    EXPECT_EQ(rows[0].Artikl, "ПЕТЛЯ");
    EXPECT_EQ(rows[0].MinRuch, 300);
    EXPECT_EQ(rows[0].MaxRuch, 900);
    EXPECT_EQ(rows[0].Color, 5);
    const std::vector<FurnStmtRow> conds = conditions(engine(), rows[0].SpecNo);
    ASSERT_EQ(conds.size(), 2u);
    // The copied condition keeps its side and values: the second is for side 3 with MinLength 300.
    EXPECT_EQ(conds[1].SideNo, 3);
    EXPECT_EQ(conds[1].MinLength, 300);
    const std::vector<FurnSpcRow> children = childRows(engine(), rows[0].SpecNo);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].Artikl, "ВИНТ");
    EXPECT_EQ(children[0].Qty, 4);
    // The child row has to name the target type, not the type it was copied from.
    EXPECT_EQ(children[0].FurnNo, target.FurnNo);
    // The source is as it was.
    EXPECT_EQ(mainRows(engine(), source.FurnNo).size(), 1u);
    EXPECT_EQ(conditions(engine(), main.SpecNo).size(), 2u);

    // Source and target being the same type is refused with the message used for a type that is
    // not set.
    expectRefused([&] { copyFurnType(engine(), target.FurnNo, target.FurnNo); },
                  QStringLiteral("Не задан тип фурнитуры"));
}

} // namespace

INSTANTIATE_DB_SUITE(FittingCatalogueTest);
