// The rebuild that runs after every change and after loading: working lines, joints
// with their position codes and connections, trimmed outlines, fills and the
// contours-closed flag.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "construction/model.h"

namespace velaris {

struct TRebuildOptions {
    // Batch run of the editor: no message boxes and no dialogs.
    bool Silent = false;
};

// Text of the status line after a rebuild: empty when every contour is closed.
QString ContoursStatus(const TIzdData& izd);

// Runs the whole rebuild. When an editing step left the product without any element,
// the model's dialogs are asked for a new frame once the rebuild is over (never while
// the product is loading, never in a silent run). Geometry errors (UserError) abort it;
// an opening that cannot get a fill (the system has no fill article) is raised only
// after everything else is derived. The editor marks the product modified after it.
void Rebuild(TIzdData& izd, const TRebuildOptions& options = {});

// --- joint passes ------------------------------------------------------------------

// One meeting of two elements found by ElementCrossing, kept during the joint passes.
struct TJointCrossing {
    // Made in place by the crossing step: a constructor of its own spares zeroing the
    // whole record first.
    TJointCrossing(TElement* a, TElement* b, JointCode code, TRealPoint point1, TRealPoint point2)
        : A(a), B(b), Code(code), Point1(point1), Point2(point2)
    {
    }
    TElement* A = nullptr;
    TElement* B = nullptr;
    JointCode Code;
    TRealPoint Point1, Point2;
    bool Used = false;
    // The joints of the pair when the passes began, so that a pass need not search
    // (a pair has one joint per meeting, rarely more than two).
    std::array<TJoint*, 4> PairJoints{};
    int PairCount = 0;
};

// One row of the joint-pass table; kinds as bit masks (1 << kind).
struct TJointPass {
    unsigned KindsA = 0;
    unsigned KindsB = 0;
    bool PointJoints = false;
    bool Overlaps = false;
    bool TJoints = false;
};
extern const std::array<TJointPass, 9> JointPasses;

inline unsigned KindBit(int kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }

// The first pass of every pair of kinds and class of code (-1: none), and whether any
// pass takes a pair of these kinds at all (so that its crossing is worth computing).
// Made once at start-up from the constant pass list.
struct TJointPassTable {
    TJointPassTable();
    std::int8_t first[32][32][2][2]; // [kind a][kind b][point code][overlap code]
    bool taken[32][32] = {};
};
extern const TJointPassTable JointPassTable;

// The first joint pass that takes a meeting of elements of these kinds with this
// code, -1 when none does. Each meeting is decided in that pass, so running the passes
// one after another is the same as taking the meetings in the order of their passes.
// Inline: every crossing and every joint of a rebuild asks.
inline int FirstJointPass(int kindA, int kindB, JointCode code)
{
    if (static_cast<unsigned>(kindA | kindB) >= 32)
        return -1;
    return JointPassTable.first[kindA][kindB][code.anyPosition()][code.isOverlap()];
}

// The positions of the items whose first passes `passOf` gives (-1: none), pass by
// pass and in list order within a pass. The buffer is reused by the next call.
const std::vector<int>& InPassOrder(const std::vector<std::int8_t>& passOf);

// Every meeting of two elements that may become a joint (rebuild step 4), into `out`:
// those of two profiles that some joint pass takes, and across constructions only
// overlaps, unless a mullion meets a frame or an impost.
void FindCrossings(TIzdData& izd, std::vector<TJointCrossing>& out);
// The joint passes over the crossings, each crossing in its first pass.
void CreateJoints(TIzdData& izd, std::vector<TJointCrossing>& crossings);
// Chooses the joint's connection: from an unchanged joint of the same articles, angle
// and code, else from the catalogue; clears Changed.
void ChooseConnection(TIzdData& izd, TJoint& j);
// The same for the joint at position `at` of the list, which spares a search for it within
// a TJointIndexScope.
void ChooseConnection(TIzdData& izd, std::size_t at);
// The trimming passes over the joints of two profiles, each joint in its first pass.
void TrimAtJoints(TIzdData& izd);
// Ends of a joint's two elements that the joint leaves as they are: an end held by a
// corner with an element of its own kind, met there by an element of another kind.
struct TEndsKept {
    bool A = false;
    bool B = false;
};
// Outline corners at one joint: the working lines at its ends.
void TrimJoint(TJoint& j, TEndsKept keep = {});
// Far-edge corners at one point joint.
void FarCorners(TJoint& j, TEndsKept keep = {});
// Far-edge corners at every point joint of two profiles, once the trimming is over.
void FarCornersAtJoints(TIzdData& izd);
// Far corners of profile ends without a joint; clears the contours-closed flag.
void OpenEnds(TIzdData& izd);

} // namespace velaris
