// Tests of the connection look-ups of the in-memory catalogue, which keeps what it read
// as the database catalogue does.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/catalogue.h"

using namespace velaris;

namespace {

std::vector<int> conNos(const std::vector<catalogue::ConnectRow>& rows)
{
    std::vector<int> out;
    for (const catalogue::ConnectRow& r : rows)
        out.push_back(r.ConNo);
    return out;
}

} // namespace

TEST(MemoryCatalogue, ConnectionLookUpsAnswerEachQueryAndFollowTheRows)
{
    catalogue::MemoryCatalogue cat;
    cat.addConnect(1, "A", "B", 10, 0, 180, 0);
    cat.addConnect(2, "A", "B", 20, 90, 360, 0);
    cat.addConnect(3, "A", "B", 30, 0, 360, 1);
    cat.addConnect(5, "AB", "B", 50, 0, 360, 0);
    struct Case {
        const char* art1;
        const char* art2;
        int alpha, outSide;
        std::vector<int> conNos;
    };
    const Case cases[] = {
        {"A", "B", 45, 0, {1}}, {"A", "B", 120, 0, {1, 2}}, {"A", "B", 200, 0, {2}}, {"A", "B", 45, 1, {3}},
        {"B", "A", 45, 0, {}},  {"AB", "B", 45, 0, {5}},    {"A", "BB", 45, 0, {}},
    };
    const std::vector<catalogue::ConnectRow>& first = cat.connections("A", "B", 45, 0);
    // Twice: the second round answers from what was kept.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(conNos(cat.connections(c.art1, c.art2, c.alpha, c.outSide)), c.conNos)
                << c.art1 << "-" << c.art2 << " at " << c.alpha << " side " << c.outSide << " round " << round;
    // Many more queries than the first table holds: each still gets its own rows.
    for (int round = 0; round < 2; ++round)
        for (int alpha = 0; alpha <= 360; alpha += 5) {
            std::vector<int> expected;
            if (alpha <= 180)
                expected.push_back(1);
            if (alpha >= 90)
                expected.push_back(2);
            EXPECT_EQ(conNos(cat.connections("A", "B", alpha, 0)), expected) << alpha << " round " << round;
        }
    EXPECT_EQ(conNos(first), std::vector<int>{1}) << "rows stay valid over later look-ups";
    EXPECT_EQ(first.front().Size1, 10);

    // A row added after a look-up is seen; one edited in place once forgotten.
    cat.addConnect(4, "A", "B", 40, 0, 360, 0);
    EXPECT_EQ(conNos(cat.connections("A", "B", 45, 0)), (std::vector<int>{1, 4}));
    cat.connects.front().Hiden = 1;
    cat.forget();
    EXPECT_EQ(conNos(cat.connections("A", "B", 45, 0)), std::vector<int>{4});
}
