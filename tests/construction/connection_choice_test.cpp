// Tests of ChooseConnection's reuse rule: within a TJointIndexScope it answers from an
// index of the joints, and must take over from the very joint the scan of the whole
// list takes, whatever the order in which the joints are chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "construction/rebuild.h"
#include "window_fixtures.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// Codes whose exchanged forms include an overlap from a point joint and back.
constexpr int OddCodes[] = {0x12, 0x21, 0x04, 0x40, 0x48, 0xC0, 0x84, 0x13};
constexpr double OddAngles[] = {90, 0.0, -0.0, 180, std::numeric_limits<double>::quiet_NaN()};

// A spread of joint states over a rebuilt product, varied by `salt`: changed joints,
// some holding a connection number they must keep; unchanged ones each with a size of
// its own, so that the joint taken over from shows; elements exchanged; odd codes and
// angles; elements of an article without connections.
void scramble(TIzdData& izd, unsigned salt)
{
    unsigned r = salt * 2654435761u + 1;
    auto next = [&r] {
        r = r * 1103515245u + 12345u;
        return (r >> 8) & 0xFFFF;
    };
    double size = 1000;
    for (TJoint& j : izd.Joints) {
        const unsigned x = next();
        j.Changed = x % 3 == 0;
        const int conNos[] = {0, conFrameMitre, conFrameMitreAlt, conSashMitre, conGlassSash};
        j.ConNo = conNos[(x >> 2) % 5];
        j.HasConnection = j.ConNo != 0;
        j.Size1 = size++;
        j.Biss = (x >> 5) % 2 == 0;
        if ((x >> 6) % 5 == 0) {
            std::swap(j.ElemA, j.ElemB);
            j.Code = j.Code.swapped();
        }
        if ((x >> 9) % 6 == 0)
            j.Code = JointCode(OddCodes[(x >> 3) % std::size(OddCodes)]);
        // A NaN angle only where no catalogue query is made of it.
        if (const double a = OddAngles[(x >> 4) % std::size(OddAngles)]; (x >> 12) % 8 == 0 && !(j.Changed && std::isnan(a)))
            j.Angle = a;
    }
    for (TElement& e : izd.Elements)
        if (e.Artikl == "STV" && next() % 4 == 0)
            e.Artikl = "STV9";
}

// Chooses every changed joint's connection, in a stride order of the list; named by its
// position for an odd salt.
void choose(TIzdData& izd, unsigned salt)
{
    std::vector<std::size_t> changed;
    for (std::size_t at = 0; at < izd.Joints.size(); ++at)
        if (izd.Joints[at].Changed)
            changed.push_back(at);
    const std::size_t n = changed.size();
    const std::size_t stride = n % 7 == 0 ? 5 : 7;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = changed[(i * stride + salt) % n];
        if (salt % 2 != 0)
            ChooseConnection(izd, at);
        else
            ChooseConnection(izd, izd.Joints[at]);
    }
}

struct TOutcome {
    int a = -1, b = -1;  // the elements' positions
    int code = 0, conNo = 0;
    double size1 = 0;
    bool biss = false, has = false, changed = false;
    bool operator==(const TOutcome&) const = default;
};

std::vector<TOutcome> outcome(const TIzdData& izd)
{
    std::vector<TOutcome> out;
    for (const TJoint& j : izd.Joints)
        out.push_back({izd.Elements.indexOf(j.ElemA), izd.Elements.indexOf(j.ElemB), j.Code.raw(), j.ConNo, j.Size1,
                       j.Biss, j.HasConnection, j.Changed});
    return out;
}

} // namespace

TEST(ChooseConnection, IndexedTakesOverFromTheJointTheListScanTakesFrom)
{
    Window two;
    twoSash(two);
    Window many;
    grid(many, 3000, 2400, 3, 4, true);
    int tookOver = 0, exchanged = 0, fromCatalogue = 0;
    for (Window* w : {&two, &many}) {
        Rebuild(w->izd);
        for (unsigned salt = 0; salt < 12; ++salt) {
            TIzdData indexed = w->izd;
            scramble(indexed, salt);
            TIzdData scanned = indexed;
            const std::vector<TOutcome> before = outcome(indexed);
            {
                const TJointIndexScope scope(indexed);
                choose(indexed, salt);
            }
            choose(scanned, salt);
            const std::vector<TOutcome> after = outcome(indexed);
            ASSERT_EQ(after, outcome(scanned)) << "salt " << salt;
            for (std::size_t i = 0; i < after.size(); ++i) {
                if (!before[i].changed)
                    continue;
                tookOver += after[i].size1 >= 1000 ? 1 : 0;
                exchanged += after[i].a != before[i].a ? 1 : 0;
                fromCatalogue += after[i].has && after[i].size1 < 1000 ? 1 : 0;
            }
        }
    }
    // The states reach every branch of the rule.
    EXPECT_GT(tookOver, 50);
    EXPECT_GT(exchanged, 10);
    EXPECT_GT(fromCatalogue, 50);
}

// Four frame corners; the second and third are chosen, the third first. The third must
// keep its connection number, which only the catalogue has; it then hands it on to the
// second, ahead of the unchanged fourth corner further down the list.
TEST(ChooseConnection, JointChosenEarlierInThePassHandsOnInListOrder)
{
    for (const bool inScope : {false, true}) {
        Window w;
        w.frame(0, 0, 1000, 1000);
        Rebuild(w.izd);
        std::vector<TJoint*> corner;
        for (TJoint& j : w.izd.Joints)
            if (j.ElemA->ElementType == etFrame && j.ElemB->ElementType == etFrame)
                corner.push_back(&j);
        ASSERT_EQ(corner.size(), 4u);
        for (TJoint* j : corner)
            ASSERT_EQ(j->Code, corner[0]->Code);
        corner[0]->ConNo = 0; // no connection to hand on
        corner[1]->Changed = true;
        corner[1]->ConNo = 0;
        corner[2]->Changed = true;
        corner[2]->ConNo = conFrameMitreAlt;
        corner[3]->ConNo = conFrameMitre;
        corner[3]->Size1 = 7;

        std::optional<TJointIndexScope> scope;
        if (inScope)
            scope.emplace(w.izd);
        ChooseConnection(w.izd, *corner[2]);
        ChooseConnection(w.izd, *corner[1]);
        EXPECT_EQ(corner[2]->ConNo, conFrameMitreAlt) << "in scope " << inScope;
        EXPECT_EQ(corner[2]->Size1, 0);
        EXPECT_EQ(corner[1]->ConNo, conFrameMitreAlt) << "in scope " << inScope;
        EXPECT_FALSE(corner[1]->Changed);
    }
}
