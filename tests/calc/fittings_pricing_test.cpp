// Fittings chosen by sash size, handle height and colour; the shape coefficient
// classes; prices in the invoice currency with precision 0 and 2.
#include <gtest/gtest.h>

#include "calc/fittings_stage.h"
#include "calc/pricing.h"
#include "calc_fixture.h"

#include <map>
#include <memory>

using namespace velaris;
using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

catalogue::FurnSpcRow spc(int specNo, int chldNo, const char* artikl, double qty, int fixRuch, int minRuch, int maxRuch,
                          int color)
{
    catalogue::FurnSpcRow r;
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

std::vector<TSashSide> rect(int w, int h)
{
    std::vector<TSashSide> sides(4);
    for (int i = 0; i < 4; ++i) {
        sides[size_t(i)].Len = i % 2 == 0 ? w : h;
        sides[size_t(i)].Angle = 90;
    }
    return sides;
}

struct Fittings {
    catalogue::CalcCatalogue cat;
    explicit Fittings(double maxWeight = 80)
    {
        cat.putArticle({"HANDLE", "Ручка", 11, 0, 1, 0, 0, 0});
        cat.putArticle({"HINGE", "Петля", 12, 0, 1, 0, 0, 0});
        cat.putArticle({"GEAR-S", "Привод короткий", 8, 0, 1, 0, 0, 0});
        cat.putArticle({"GEAR-L", "Привод длинный", 8, 0, 1, 0, 0, 0});
        cat.putArticle({"CAP-W", "Накладка белая", 9, 0, 1, 0, 0, 0});
        cat.putArticle({"SCREW", "Шуруп", 9, 0, 1, 0, 0, 0});
        cat.putFurnType({1, {}, 4, maxWeight});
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
    std::map<QString, double> run(ModelProduct& p, QString* fail = nullptr)
    {
        std::map<QString, double> out;
        for (const auto& l : p.run(cat, CalcFittings, nullptr, fail))
            out[l.Artikl] += l.Qty;
        return out;
    }
};

} // namespace

// A frame w × h from x0 with a sash of the fitting set in it: the sash lies 40 inside
// the frame's edge and its fittings line 10 inside its own, so its sides measure
// w − 100 and h − 100 on the fittings line.
TConstruction& sashWithFittings(ModelProduct& p, double x0, double w, double h, int consNo)
{
    p.frame(x0, 0, w, h, {}, 1);
    p.sash(x0, 0, w, h, consNo);
    TConstruction& c = p.construction(consNo);
    c.FurnNo = 1;
    c.ArtRuch = "HANDLE";
    c.ArtPetl = "HINGE";
    return c;
}

TEST(Fittings, ArticlesBySashSizeAndTheSashSize)
{
    // Square sashes of 1400 and 1000 on the fittings line: the gear by the height of side 2.
    Fittings f;
    ModelProduct p;
    sashWithFittings(p, 0, 1500, 1500, 2);
    sashWithFittings(p, 2000, 1100, 1100, 3).Color = 5; // laminated: no white cap
    QString fail;
    const auto q = f.run(p, &fail);
    EXPECT_TRUE(fail.isEmpty()) << fail.toStdString();
    EXPECT_EQ(q.at("GEAR-L"), 1);
    EXPECT_EQ(q.at("GEAR-S"), 1);
    EXPECT_EQ(q.at("SCREW"), 4);
    EXPECT_EQ(q.at("HANDLE"), 2);
    EXPECT_EQ(q.at("HINGE"), 4); // two sashes of one set: summed per article
    EXPECT_EQ(q.at("CAP-W"), 2);
    const SashView* first = p.view().construction(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->W, 1400);
    EXPECT_EQ(first->H, 1400);
}

TEST(Fittings, HandleHeightByHandSelectsTheRangeRows)
{
    Fittings f;
    ModelProduct p;
    TConstruction& c = sashWithFittings(p, 0, 700, 1500, 2);
    p.rebuild();
    c.FixRuch = false;
    c.HRuch = 500;
    for (TElement& e : p.izd.Elements) // the right side, drawn downwards: its lower end is P2
        if (e.ElementType == etSash && e.P1.X > 600 && e.P2.X > 600)
            c.HandleElem = &e;
    ASSERT_TRUE(c.HandleElem);
    const auto q = f.run(p);
    // Fixed-height rows are left out; the 300..600 row applies to 500 − |P2.y − Corner2.y|.
    EXPECT_EQ(q.count("HANDLE"), 0u);
    EXPECT_EQ(q.at("SCREW"), 1);
}

TEST(Fittings, ShapesTheSetDoesNotFit)
{
    QString fail;
    {
        // A sash with a slanted top: the set takes right angles only.
        Fittings f;
        ModelProduct p;
        p.construction(1);
        const TRealPoint frame[] = {{0, 0}, {0, 1400}, {700, 1500}, {700, 0}};
        for (int i = 0; i < 4; ++i)
            p.add("RAMA", frame[i], frame[(i + 1) % 4]);
        for (int i = 0; i < 4; ++i)
            p.add("STV", frame[i], frame[(i + 1) % 4], 2);
        TConstruction& c = p.construction(2);
        c.FurnNo = 1;
        c.ArtRuch = "HANDLE";
        c.ArtPetl = "HINGE";
        f.run(p, &fail);
        EXPECT_EQ(fail, "Фурнитура не подходит для этих размеров!");
        EXPECT_EQ(p.view().construction(2)->W, 0);
    }
    {
        Fittings light(10); // the set carries 10 kg of glass, the sash more
        ModelProduct heavy;
        sashWithFittings(heavy, 0, 700, 1500, 2);
        light.run(heavy, &fail);
        EXPECT_EQ(fail, "Фурнитура не подходит для этих размеров!");
    }
    {
        Fittings f;
        ModelProduct noHinge;
        sashWithFittings(noHinge, 0, 700, 1500, 2).ArtPetl = "OTHER-HINGE";
        f.run(noHinge, &fail);
        EXPECT_EQ(fail, "Не возможно поставить такие петли или ручку");
    }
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
    // Rectangular; a slanted top (angles other than 90); an arched head; with a sash in
    // it; with the sash arched too.
    auto product = [](bool slanted, bool arched, bool sash, bool archedSash) {
        auto p = std::make_unique<ModelProduct>();
        const TRealPoint pts[] = {{0, 0}, {0, 1000}, {1000, slanted ? 1200.0 : 1000.0}, {1000, 0}};
        for (int c = 1; c <= (sash ? 2 : 1); ++c) {
            p->construction(c);
            const bool round = c == 1 ? arched : archedSash;
            for (int i = 0; i < 4; ++i)
                p->add(c == 1 ? "RAMA" : "STV", pts[i], pts[(i + 1) % 4], c, i == 1 && round ? 700 : 0);
        }
        p->rebuild();
        return shapeClass(p->izd);
    };
    EXPECT_EQ(product(false, false, false, false), 0);
    EXPECT_EQ(product(true, false, false, false), 1);
    EXPECT_EQ(product(false, true, false, false), 2);
    EXPECT_EQ(product(false, true, true, false), 3);
    EXPECT_EQ(product(false, true, true, true), 4);

    std::map<QString, int> settings{{"К-ф.ароч. ств.(%)", 0},
                                    {"К-ф.ароч.ств.окон(%)", 15},
                                    {"Коэфф.ароч.окон(%)", 10},
                                    {"Коэфф.непрям.окон(%)", 5}};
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
    const std::vector<PricedLine> lines{{"A", 10, 1, 0.1134, 0},
                                        {"B", 1.5, 3, 0, 0},
                                        {"A", 10, 1, 0.1134, 0},
                                        {"B", 2.5, 1, 0, 0},
                                        {"G", 20, 2, 0.5, 0.25}};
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
