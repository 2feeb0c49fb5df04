// The rebuild that runs after every change and after loading: working lines, joints
// with their position codes and connections, trimmed outlines, fills and the
// contours-closed flag.
#pragma once

#include <QString>
#include <array>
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
struct JointCrossing {
    TElement* A = nullptr;
    TElement* B = nullptr;
    JointCode Code;
    TRealPoint Point1, Point2;
    bool Used = false;
};

// One row of the joint-pass table; kinds as bit masks (1 << kind).
struct JointPass {
    unsigned KindsA = 0;
    unsigned KindsB = 0;
    bool PointJoints = false;
    bool Overlaps = false;
    bool TJoints = false;
};
extern const std::array<JointPass, 9> JointPasses;

inline unsigned KindBit(int kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }

// Whether the pass takes a meeting of elements of these kinds (either order) with this
// code: a point meeting when it makes point joints, an overlap when it makes overlaps.
bool PassTakes(const JointPass& pass, int kindA, int kindB, JointCode code);

// Every meeting of two elements that may become a joint (rebuild step 4): those of two
// profiles that some joint pass takes, and across constructions only overlaps, unless
// a mullion meets a frame or an impost.
std::vector<JointCrossing> FindCrossings(const TIzdData& izd);
// The joint passes over the crossings, in the order of the table.
void CreateJoints(TIzdData& izd, std::vector<JointCrossing>& crossings);
// Chooses the joint's connection: from an unchanged joint of the same articles, angle
// and code, else from the catalogue; clears Changed.
void ChooseConnection(TIzdData& izd, TJoint& j);
// The trimming passes over the joints of two profiles, each joint in its first pass.
void TrimAtJoints(TIzdData& izd);
// Ends of a joint's two elements that the joint leaves as they are: an end held by a
// corner with an element of its own kind, met there by an element of another kind.
struct EndsKept {
    bool A = false;
    bool B = false;
};
// Outline corners at one joint: the working lines at its ends.
void TrimJoint(TJoint& j, EndsKept keep = {});
// Far-edge corners at one point joint.
void FarCorners(TJoint& j, EndsKept keep = {});
// Far-edge corners at every point joint of two profiles, once the trimming is over.
void FarCornersAtJoints(TIzdData& izd);
// Far corners of profile ends without a joint; clears the contours-closed flag.
void OpenEnds(TIzdData& izd);

} // namespace velaris
