// How two elements meet, as a joint stores it (column Code of OrdCons): for each
// element where the meeting lies on it and its side bit, or a collinear overlap.
#pragma once

namespace velaris {

// Where a meeting lies on one element.
enum TEndPos : int {
    epNone = 0,
    epP1 = 1,     // at its P1
    epP2 = 2,     // at its P2
    epInside = 3, // between its ends
};

// One byte: the low nibble for the first element (ElemA), the high nibble for the
// second. In a nibble the two low bits are the position and the bit 8 is the side
// bit; the byte masked with 0x77 equal to 0x40 marks an overlap instead of a point.
class JointCode {
public:
    constexpr JointCode() = default;
    // The stored byte as it is (rows, tests).
    constexpr explicit JointCode(int raw) : raw_(raw) {}

    static constexpr JointCode Meeting(int posA, int posB, bool sideA = false, bool sideB = false)
    {
        return JointCode((posA & 3) | (sideA ? 0x08 : 0) | (posB & 3) << 4 | (sideB ? 0x80 : 0));
    }
    static constexpr JointCode Overlap(bool sideA = false, bool sideB = false)
    {
        return JointCode(0x40 | (sideA ? 0x08 : 0) | (sideB ? 0x80 : 0));
    }

    constexpr int raw() const { return raw_; }

    constexpr bool isOverlap() const { return (raw_ & 0x77) == 0x40; }
    constexpr int posA() const { return raw_ & 3; }
    constexpr int posB() const { return (raw_ >> 4) & 3; }
    constexpr bool sideA() const { return (raw_ & 0x08) != 0; }
    constexpr bool sideB() const { return (raw_ & 0x80) != 0; }
    constexpr bool anySide() const { return sideA() || sideB(); }
    constexpr bool bothSides() const { return sideA() && sideB(); }
    // The position and side bit of the first or the second element.
    constexpr int pos(bool ofB) const { return ofB ? posB() : posA(); }
    constexpr bool side(bool ofB) const { return ofB ? sideB() : sideA(); }

    // A point meeting where one element ends inside the other (a T-joint).
    constexpr bool endsInside() const { return !isOverlap() && (posA() == epInside || posB() == epInside); }
    // Two elements that cross each other between their ends.
    constexpr bool crossesInside() const { return posA() == epInside && posB() == epInside; }
    // Both elements at the same end (P1 with P1, P2 with P2): two bars running head
    // to head or tail to tail.
    constexpr bool sameEnds() const { return (posA() == epP1 && posB() == epP1) || (posA() == epP2 && posB() == epP2); }
    // One element's P2 at the other's P1: two bars following each other (a corner).
    constexpr bool headToTail() const
    {
        return (posA() == epP2 && posB() == epP1) || (posA() == epP1 && posB() == epP2);
    }
    // Either element touches the meeting at all (a point code, not an empty one).
    constexpr bool anyPosition() const { return posA() != epNone || posB() != epNone; }
    // Both the bits 0x04 and 0x40: the second root of a meeting of working lines.
    constexpr bool secondRoot() const { return (raw_ & 0x44) == 0x44; }

    // The same meeting with the elements' roles exchanged: the positions change places,
    // an overlap stays an overlap and only its side bits change places.
    constexpr JointCode swapped() const
    {
        if (isOverlap())
            return JointCode((raw_ & ~0x88) | (raw_ & 0x08) << 4 | (raw_ & 0x80) >> 4);
        return JointCode((raw_ & 0x0F) << 4 | (raw_ >> 4 & 0x0F) | (raw_ & ~0xFF));
    }
    constexpr JointCode withSides(bool sideA, bool sideB) const
    {
        return JointCode((raw_ & ~0x88) | (sideA ? 0x08 : 0) | (sideB ? 0x80 : 0));
    }

    constexpr auto operator<=>(const JointCode&) const = default;

private:
    int raw_ = 0;
};

// The overlap codes made by the crossing step.
constexpr JointCode OverlapCode = JointCode::Overlap();        // 0x40: opposite senses
constexpr JointCode OverlapSameWay = JointCode::Overlap(true); // 0x48: the same sense
// Fill joints: the opening's edge walked along the profile or against it.
constexpr JointCode FillAlong = JointCode::Overlap(true);         // 0x48
constexpr JointCode FillAgainst = JointCode::Overlap(true, true); // 0xC8

// What FindJoint looks for on an element e: its own nibble of the joint's code.
constexpr JointCode JointAtP1 = JointCode(epP1);                    // 1: the joint at e's P1
constexpr JointCode JointAtP2 = JointCode(epP2);                    // 2: the joint at e's P2
constexpr JointCode JointEndingOn = JointCode(epInside);            // 3: some bar ends on e
constexpr JointCode JointEndingOnSide = JointCode(epInside | 0x08); // 11: ... on e's side
constexpr JointCode OverlapSideClear = JointCode::Overlap();        // 64: e's side bit clear
constexpr JointCode OverlapSideSet = JointCode::Overlap(true);      // 72: e's side bit set

inline bool IsOverlapCode(JointCode code) { return code.isOverlap(); }

} // namespace velaris
