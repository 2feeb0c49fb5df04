// Fittings chosen by sash size, handle height and colour; the shape coefficient
// classes; prices in the invoice currency with precision 0 and 2.
#include <gtest/gtest.h>

#include "calc/fittings_stage.h"
#include "calc/pricing.h"
#include "calc_fixture.h"

#include <map>

using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

FurnSpcRow spc(int specNo, int chldNo, const char* artikl, double qty, int fixRuch, int minRuch, int maxRuch,
                int color)
{
    FurnSpcRow r;
    r.SpecNo = specNo;
    r.ChldNo = chldNo;
    r.FurnNo = 1;
    r.Artikl = QString::fromLatin1(artikl);
    r.Qty = qty;
    r.FixRuch = fixRuch;
    r.MinRuch = minRuch;
    r.MaxRuch = maxRuch;
    r.Color = color;
    return r;
}

std::vector<SashSide> rect(double w, double h) { return {{w, 0, 90}, {h, 0, 90}, {w, 0, 90}, {h, 0, 90}}; }

struct Fittings {
    CalcCatalogue cat;
    CalcReporter reporter;
    Fittings()
    {
        cat.putArticle({"HANDLE", "Ручка", 11, 0, 1, 0, 0, 0});
        cat.putArticle({"HINGE", "Петля", 12, 0, 1, 0, 0, 0});
        cat.putArticle({"GEAR-S", "Привод короткий", 8, 0, 1, 0, 0, 0});
        cat.putArticle({"GEAR-L", "Привод длинный", 8, 0, 1, 0, 0, 0});
        cat.putArticle({"CAP-W", "Накладка белая", 9, 0, 1, 0, 0, 0});
        cat.putArticle({"SCREW", "Шуруп", 9, 0, 1, 0, 0, 0});
        cat.putFurnType({1, 80});
        for (int side = 1; side <= 4; ++side)
            cat.putFurndet({1, side, 300, 2400, 90, 90, 0, 0, 0});
        // Gear by sash height (side 2): up to 1200 short, above long.
        cat.putFurnSpc(spc(1, 0, "GEAR-S", 1, 1, 0, 0, -1));
        cat.putFurnStmt({1, 2, 300, 1200, 0, 360, 0, 0});
        cat.putFurnSpc(spc(2, 0, "GEAR-L", 1, 1, 0, 0, -1));
        cat.putFurnSpc(spc(2, 1, "SCREW", 4, 1, 0, 0, -1)); // comes with the long gear
        cat.putFurnStmt({2, 2, 1201, 2400, 0, 360, 0, 0});
        cat.putFurnSpc(spc(3, 0, "HANDLE", 1, 1, 0, 0, -1));
        cat.putFurnSpc(spc(4, 0, "HINGE", 2, 1, 0, 0, -1));
        cat.putFurnSpc(spc(5, 0, "CAP-W", 2, 1, 0, 0, 16777215)); // white sashes only
        // Rows for a handle placed by hand between 300 and 600 mm.
        cat.putFurnSpc(spc(6, 0, "SCREW", 1, 0, 300, 600, -1));
    }
    CalcConstruction sash(std::vector<SashSide> sides)
    {
        CalcConstruction c;
        c.ConsNo = 2;
        c.FurnNo = 1;
        c.ArtRuch = "HANDLE";
        c.ArtPetl = "HINGE";
        c.sides = std::move(sides);
        c.sidesWalked = true;
        return c;
    }
    std::map<QString, double> run(CalcProduct& p, QString* fail = nullptr)
    {
        CalcRun r(p, cat, reporter);
        CalcFittings(r);
        if (fail)
            *fail = r.FailText;
        std::map<QString, double> out;
        for (const auto& l : r.spec.lines())
            out[l.Artikl] += l.Qty;
        return out;
    }
};

} // namespace

TEST(Fittings, ArticlesBySashSizeAndTheSashSize)
{
    Fittings f;
    CalcProduct p;
    p.constructions = {f.sash(rect(600, 1400)), f.sash(rect(600, 1000))};
    p.constructions[1].ConsNo = 3;
    p.constructions[1].Color = 5; // laminated: no white cap
    QString fail;
    const auto q = f.run(p, &fail);
    EXPECT_TRUE(fail.isEmpty()) << fail.toStdString();
    EXPECT_EQ(q.at("GEAR-L"), 1);
    EXPECT_EQ(q.at("GEAR-S"), 1);
    EXPECT_EQ(q.at("SCREW"), 4);
    EXPECT_EQ(q.at("HANDLE"), 2);
    EXPECT_EQ(q.at("HINGE"), 4); // two sashes of one set: summed per article
    EXPECT_EQ(q.at("CAP-W"), 2);
    EXPECT_EQ(p.constructions[0].W, 600);
    EXPECT_EQ(p.constructions[0].H, 1400);
}

TEST(Fittings, HandleHeightByHandSelectsTheRangeRows)
{
    Fittings f;
    CalcProduct p = rectangularFrame(600, 1400, "SASH", 70, 1, true, 4);
    p.constructions = {f.sash(rect(600, 1400))};
    p.constructions[0].FixRuch = false;
    p.constructions[0].HRuch = 500;
    p.constructions[0].HandleElem = 2; // the right side, drawn downwards: its lower end is P2
    const auto q = f.run(p);
    // Fixed-height rows are left out; the 300..600 row applies to 500 − |P2.y − Corner2.y| = 500.
    EXPECT_EQ(q.count("HANDLE"), 0u);
    EXPECT_EQ(q.at("SCREW"), 1);
}

TEST(Fittings, ShapesTheSetDoesNotFit)
{
    Fittings f;
    CalcProduct p;
    auto five = rect(600, 1400);
    five.push_back({300, 0, 90});
    p.constructions = {f.sash(five)};
    QString fail;
    f.run(p, &fail);
    EXPECT_EQ(fail, "Фурнитура не подходит для этих размеров!");
    EXPECT_EQ(p.constructions[0].W, 0);

    CalcProduct heavy;
    heavy.constructions = {f.sash(rect(600, 1400))};
    heavy.constructions[0].GlassWeight = 81;
    f.run(heavy, &fail);
    EXPECT_EQ(fail, "Фурнитура не подходит для этих размеров!");

    CalcProduct noHinge;
    noHinge.constructions = {f.sash(rect(600, 1400))};
    noHinge.constructions[0].ArtPetl = "OTHER-HINGE";
    f.run(noHinge, &fail);
    EXPECT_EQ(fail, "Не возможно поставить такие петли или ручку");
}

TEST(Fittings, ArchedSashHasNoNominalSize)
{
    auto sides = rect(600, 1400);
    sides[0].Radius = 800;
    EXPECT_EQ(sashSize(sides), std::make_pair(0, 0));
    EXPECT_EQ(sashSize(rect(600, 1400)), std::make_pair(600, 1400));
}

TEST(Pricing, ShapeClasses)
{
    CalcProduct rect = rectangularFrame(1000, 1000, "FR", 70, 1, true);
    EXPECT_EQ(shapeClass(rect), 0);
    CalcProduct trapezoid = rect;
    trapezoid.joints[1].Angle = 75;
    EXPECT_EQ(shapeClass(trapezoid), 1);
    CalcProduct arched = rect;
    arched.elements[1].R = 700;
    EXPECT_EQ(shapeClass(arched), 2);
    CalcProduct archedWithSash = arched;
    archedWithSash.elements.push_back(archedWithSash.elements[0]);
    archedWithSash.elements.back().ElementType = 4;
    EXPECT_EQ(shapeClass(archedWithSash), 3);
    archedWithSash.elements.back().R = 650;
    EXPECT_EQ(shapeClass(archedWithSash), 4);

    std::map<QString, int> settings{{"К-ф.ароч. ств.(%)", 0}, {"К-ф.ароч.ств.окон(%)", 15},
                                    {"Коэфф.ароч.окон(%)", 10}, {"Коэфф.непрям.окон(%)", 5}};
    auto read = [&](const QString& k) { return settings[k]; };
    EXPECT_EQ(shapeCoef(0, read), 1);
    EXPECT_DOUBLE_EQ(shapeCoef(1, read), 1.05);
    EXPECT_DOUBLE_EQ(shapeCoef(2, read), 1.10);
    EXPECT_DOUBLE_EQ(shapeCoef(3, read), 1.15);
    EXPECT_DOUBLE_EQ(shapeCoef(4, read), 1.0); // its own setting read as 0 percent
}

TEST(Pricing, CurrencyConversionWithPrecisionZeroAndTwo)
{
    // Precision 0, rate 30.5: 1.99 → 60.695 → 61 per unit; 3 units → 183.
    EXPECT_EQ(priceGroup(3, 1.99, 30.5, 0), 183);
    EXPECT_EQ(priceGroup(1, 1.99, 30.5, 0), 61);
    // Precision 2: unit 60.70, 2.5 units → 151.75.
    EXPECT_DOUBLE_EQ(priceGroup(2.5, 1.99, 30.5, 2), 151.75);
    // The amount is first cut to 4 decimals.
    EXPECT_DOUBLE_EQ(priceGroup(1.00004, 10, 1, 2), 10);
    // Large amounts round past the 32-bit range: 21 474 836.47 × 100 cents.
    EXPECT_DOUBLE_EQ(priceGroup(1, 21474836.47, 1, 2), 21474836.47);
    EXPECT_DOUBLE_EQ(priceGroup(2, 30000000.125, 1, 2), 60000000.24); // half to even: .12 per unit
    EXPECT_DOUBLE_EQ(priceGroup(1000, 21474.83, 1, 2), 21474830);
}

TEST(Pricing, ProductPriceGroupsByArticleAndPrice)
{
    // Two 113.4 mm pieces of A at 10: one group of 0.2268 m → 2.27 (line by line 1.13 + 1.13);
    // B at two prices is two groups; an area counts before a length.
    const std::vector<PricedLine> lines{{"A", 10, 1, 0.1134, 0}, {"B", 1.5, 3, 0, 0}, {"A", 10, 1, 0.1134, 0},
                                        {"B", 2.5, 1, 0, 0},     {"G", 20, 2, 0.5, 0.25}};
    EXPECT_DOUBLE_EQ(ProductPriceOf(lines, 2, 1), 2.27 + 4.5 + 2.5 + 10);
    // In whole roubles at 30.5: A 305 × 0.2268 = 69.17 → 69; B 46 × 3 + 76 (76.25); G 610 × 0.5.
    EXPECT_DOUBLE_EQ(ProductPriceOf(lines, 0, 30.5), 69 + 138 + 76 + 305);
    EXPECT_EQ(ProductPriceOf({}, 2, 1), 0);
}

TEST(Pricing, PriceBoxText)
{
    EXPECT_EQ(priceBoxText(0, "$"), "");
    EXPECT_EQ(areaLabelText(1.825), "Площадь изделия 1,82 кв.м.");
    EXPECT_EQ(priceBoxText(1234567.5, "грн"), QString::fromUtf8("1 234 567,50").replace(' ', QChar(0xA0)) + " грн");
}
