// Tests of ChooseConnection's reuse rule: a joint takes over the connection of the
// first joint in the list that has one of its articles, angle and code.
#include <gtest/gtest.h>

#include <vector>

#include "construction/rebuild.h"
#include "window_fixtures.h"

using namespace velaris;
using namespace velaris::fixtures;

// Four frame corners; the second and third are chosen, the third first. The third must
// keep its connection number, which only the catalogue has; it then hands it on to the
// second, ahead of the unchanged fourth corner further down the list.
TEST(ChooseConnection, JointChosenEarlierInThePassHandsOnInListOrder)
{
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

    ChooseConnection(w.izd, *corner[2]);
    ChooseConnection(w.izd, *corner[1]);
    EXPECT_EQ(corner[2]->ConNo, conFrameMitreAlt);
    EXPECT_EQ(corner[2]->Size1, 0);
    EXPECT_EQ(corner[1]->ConNo, conFrameMitreAlt);
    EXPECT_FALSE(corner[1]->Changed);
}
