// Tests of FindJoint within a TJointIndexScope: every look-up answers as the scan of the
// whole joint list does, whatever the Seen flags, and list changes are indexed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "construction/rebuild.h"
#include "window_fixtures.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

constexpr int Codes[] = {0, 1, 2, 3, 5, 0x0B, 0x12, 0x13, 0x40, 0x48, 0x80, 0x83, 0xC8};

// Every answer FindJoint gives for the elements: each code's chain from the head, and
// the next joint after each joint of the list.
std::vector<const TJoint*> answers(const TIzdData& izd, const std::vector<const TElement*>& elements)
{
    std::vector<const TJoint*> out;
    for (const TElement* e : elements)
        for (int code : Codes) {
            for (const TJoint* j = izd.FindJoint(*e, JointCode(code)); j != nullptr; j = izd.FindJoint(*e, JointCode(code), j))
                out.push_back(j);
            out.push_back(nullptr);
            for (const TJoint& after : izd.Joints)
                out.push_back(izd.FindJoint(*e, JointCode(code), &after));
        }
    return out;
}

std::vector<const TElement*> elementsOf(const TIzdData& izd)
{
    std::vector<const TElement*> out;
    for (const TElement& e : izd.Elements)
        out.push_back(&e);
    return out;
}

// Seen set on a pattern of the joints that `salt` varies.
void seenPattern(TIzdData& izd, int salt)
{
    int i = 0;
    for (TJoint& j : izd.Joints)
        j.Seen = (i++ * 7 + salt) % 3 != 0;
}

} // namespace

TEST(JointIndex, AnswersAsTheListScanWhileSeenFlagsChange)
{
    Window two;
    twoSash(two);
    Rebuild(two.izd);
    Window many;
    grid(many, 3000, 2400, 3, 4, true);
    Rebuild(many.izd);
    for (TIzdData* izd : {&two.izd, &many.izd}) {
        ASSERT_GT(izd->Joints.size(), 20u);
        const std::vector<const TElement*> elements = elementsOf(*izd);
        for (int salt = 0; salt < 3; ++salt) {
            std::vector<const TJoint*> indexed;
            {
                const TJointIndexScope scope(*izd);
                // The index is built by the first look-up, before the flags change.
                seenPattern(*izd, salt + 1);
                (void)izd->FindJoint(*elements.front(), JointCode(2));
                seenPattern(*izd, salt);
                indexed = answers(*izd, elements);
            }
            const std::vector<const TJoint*> scanned = answers(*izd, elements);
            EXPECT_EQ(indexed, scanned) << "salt " << salt;
            EXPECT_GT(std::count(scanned.begin(), scanned.end(), nullptr), 0);
            EXPECT_LT(std::count(scanned.begin(), scanned.end(), nullptr), static_cast<long>(scanned.size()));
        }
    }
}

TEST(JointIndex, OddJointsAndForeignElements)
{
    Window w;
    twoSash(w);
    Rebuild(w.izd);
    TIzdData& izd = w.izd;
    TElement& first = izd.Elements.front();
    TElement& last = *izd.Elements.at(izd.Elements.count() - 1);
    // Elements from elsewhere, two carrying the slots of elements of ours.
    TElement foreign;
    TElement stray;
    stray.Slot = 0;
    TElement twin;
    twin.Slot = izd.Elements.count() - 1;
    // A seen joint of a and b put in at list position `at`.
    auto joint = [&izd](int at, TElement* a, TElement* b, int code) -> TJoint& {
        TJoint& j = at < 0 ? izd.Joints.pushBack() : izd.Joints.insertAt(at);
        j.ElemA = a;
        j.ElemB = b;
        j.Code = JointCode(code);
        j.Seen = true;
        return j;
    };
    TJoint& self = joint(-1, &first, &first, 0x21);
    joint(3, &last, nullptr, 0x12);
    TJoint& outside = joint(5, &foreign, &last, 0x13);
    TJoint& strayJoint = joint(7, &last, &stray, 0x21);
    TJoint& twinJoint = joint(9, &twin, &last, 0x40);

    std::vector<const TElement*> elements = elementsOf(izd);
    elements.push_back(&foreign);
    elements.push_back(&stray);
    elements.push_back(&twin);
    std::vector<const TJoint*> indexed;
    {
        const TJointIndexScope scope(izd);
        indexed = answers(izd, elements);
    }
    EXPECT_EQ(indexed, answers(izd, elements));
    EXPECT_EQ(izd.FindJoint(foreign, JointCode(3)), &outside);
    EXPECT_EQ(izd.FindJoint(stray, JointCode(2)), &strayJoint);
    EXPECT_EQ(izd.FindJoint(twin, JointCode(0x40)), &twinJoint);
    // The fill at the head has overlaps only: the joint with itself holds both its ends.
    EXPECT_EQ(izd.FindJoint(first, JointCode(1)), &self);
    EXPECT_EQ(izd.FindJoint(first, JointCode(2)), &self);
}

TEST(JointIndex, ListChangesWithinTheScopeAreIndexedAgain)
{
    Window w;
    twoSash(w);
    Rebuild(w.izd);
    TIzdData& izd = w.izd;
    const TJointIndexScope scope(izd);
    (void)izd.FindJoint(izd.Elements.front(), JointCode(2));

    // A copy taken meanwhile has no index of its own and answers for its own lists.
    const TIzdData copy = izd;
    TIzdData assigned;
    assigned = izd;

    izd.RemoveElement(*izd.Elements.at(3));
    (void)izd.FindJoint(izd.Elements.front(), JointCode(2));
    // Lists edited directly: the index sees their sizes change.
    izd.Joints.removeIf([](const TJoint& j) { return j.Code.raw() == 0x12; });
    TJoint& added = izd.Joints.pushBack();
    added.ElemA = &izd.Elements.front();
    added.ElemB = izd.Elements.at(2);
    added.Code = JointCode(0x31);
    added.Seen = true;

    const std::vector<const TElement*> elements = elementsOf(izd);
    const std::vector<const TJoint*> indexed = answers(izd, elements);
    const TIzdData unindexed = izd; // the copy scans its list
    std::vector<const TJoint*> scanned = answers(unindexed, elementsOf(unindexed));
    // The copy's joints stand at the same positions as the original's.
    for (const TJoint*& j : scanned)
        if (j != nullptr)
            j = izd.Joints.at(unindexed.Joints.indexOf(j));
    EXPECT_EQ(indexed, scanned);
    EXPECT_EQ(izd.FindJoint(izd.Elements.front(), JointCode(1)), &added);

    for (const TIzdData* c : {&copy, static_cast<const TIzdData*>(&assigned)}) {
        const TElement& e = *c->Elements.at(3);
        EXPECT_NE(c->FindJoint(e, JointCode(2)), nullptr);
        EXPECT_EQ(c->FindJoint(e, JointCode(2))->ElemA, &e);
    }
}
