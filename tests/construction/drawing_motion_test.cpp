// Tests of the sash motion: the perspective rotation about the hinge axis, the phase
// machine, the frames it draws and the sky background.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "construction/drawing.h"
#include "construction/drawing_fixtures.h"
#include "construction/sash_motion.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

constexpr double Pi = 3.14159265358979323846;

// One construction number can have several records, one for each way of opening; the low four bits
// of OpenKind tell them apart (here 1 tilts and 2 turns). The result points into the list of the
// model, so it must not be used after records are removed.
const TConstruction* record(const TIzdData& izd, int consNo, int kind)
{
    for (const TConstruction& c : izd.Constructions)
        if (c.ConsNo == consNo && (c.OpenKind & 0x0F) == kind)
            return &c;
    return nullptr;
}

} // namespace

TEST(SashRotation, TurnsAboutTheAxisInPerspective)
{
    // The axis runs up the line x = 0 and starts at angle 0; d is the distance of the eye and c
    // the point of the picture plane it looks at.
    const TSashRotation axis{{0, 0}, {0, 1000}, 0, 1};
    const double d = 5000;
    const TRealPoint c{300, 400};
    const TRealPoint p{600, 250};

    const auto rest = RotatePoint(p, axis, d, c);
    ASSERT_TRUE(rest);
    EXPECT_NEAR(rest->X, 600, 1e-9);
    EXPECT_NEAR(rest->Y, 250, 1e-9);

    // A quarter turn: the point stands 600 in front of the axis foot (0, 250).
    TSashRotation quarter = axis;
    quarter.Theta = Pi / 2;
    // Starts as true, so that the false expected below can only come from the call.
    bool back = true;
    const auto q = RotatePoint(p, quarter, d, c, &back);
    ASSERT_TRUE(q);
    // Perspective with the point 600 nearer to the eye, which leaves 5000 - 600 = 4400 as divisor:
    // X = -600 · 300 / 4400 ≈ -40.9 and Y = (1250000 - 240000) / 4400 ≈ 229.5.
    EXPECT_NEAR(q->X, (0 * d - 600 * c.X) / (d - 600), 1e-6);
    EXPECT_NEAR(q->Y, (250 * d - 600 * c.Y) / (d - 600), 1e-6);
    EXPECT_FALSE(back);
    // Points on the axis stay where they are.
    const auto hinge = RotatePoint({0, 700}, quarter, d, c);
    EXPECT_NEAR(hinge->X, 0, 1e-9);
    EXPECT_NEAR(hinge->Y, 700, 1e-9);

    TSashRotation over = axis;
    // 135°, beyond the quarter turn at which the sash is seen edge on from straight ahead.
    over.Theta = 0.75 * Pi;
    RotatePoint(p, over, d, c, &back);
    EXPECT_TRUE(back) << "past the axis plane the sash shows its back";

    // Two equal end points give the axis no direction, so there is no result.
    EXPECT_FALSE(RotatePoint(p, TSashRotation{{5, 5}, {5, 5}, 1, 1}, d, c));
    // An eye inside the turning sash cannot see it: the point is left unrotated.
    EXPECT_FALSE(RotatePoint(p, quarter, 600, c));
}

TEST(SashMotion, OpensTurningSashesThenTiltsAndStartsOver)
{
    DrawingWindow w;
    twoSashWindow(w);
    // Fitting 7 gives the left sash both a turning and a tilting record, fitting 8 gives the right
    // one a turning record only.
    const TConstruction* leftTurn = record(w.izd, 2, 2);
    const TConstruction* leftTilt = record(w.izd, 2, 1);
    const TConstruction* rightTurn = record(w.izd, 3, 2);
    ASSERT_TRUE(leftTurn && leftTilt && rightTurn);

    TProductDrawing drawing(w.izd);
    TSashMotion motion;
    ASSERT_TRUE(motion.Start(drawing, {300, 300}));
    EXPECT_EQ(drawing.Motion, &motion);
    // Starting only prepares the motion: until the first Advance the angle is 0 and no rotation is
    // reported.
    EXPECT_FALSE(motion.RotationOf(w.izd, 2));

    // One Advance moves all sashes of the current phase together, while the tilt angle waits for
    // its own phase.
    motion.Advance(w.izd);
    EXPECT_NEAR(motion.AngleOf(*leftTurn), TurnStep, 1e-12);
    EXPECT_NEAR(motion.AngleOf(*rightTurn), TurnStep, 1e-12);
    EXPECT_EQ(motion.AngleOf(*leftTilt), 0);
    const auto turning = motion.RotationOf(w.izd, 2);
    ASSERT_TRUE(turning);
    EXPECT_NEAR(turning->Theta, TurnStep, 1e-12);
    // The rotation axis is taken from the corners of the element that the moving record names as
    // its axis.
    EXPECT_EQ(turning->A.X, leftTurn->AxisElem->Corner1.X);
    EXPECT_EQ(turning->B.Y, leftTurn->AxisElem->Corner2.Y);

    // Open to the fitting's limit of 90° in five frames, then close again.
    for (int i = 0; i < 4; ++i)
        motion.Advance(w.izd);
    EXPECT_NEAR(motion.AngleOf(*leftTurn), Pi / 2, 1e-12);
    // The phase changes within the same Advance that reaches the limit, so the next call already
    // closes.
    EXPECT_EQ(motion.CurrentPhase(), TSashMotion::TurnClose);
    for (int i = 0; i < 5; ++i)
        motion.Advance(w.izd);
    // Closing must end at exactly 0, not near it, hence no tolerance here.
    EXPECT_EQ(motion.AngleOf(*leftTurn), 0);
    EXPECT_EQ(motion.CurrentPhase(), TSashMotion::TiltOpen);

    // Tilting by π/20 up to the 12° of the tilt axis, only on the tilting sash.
    motion.Advance(w.izd);
    EXPECT_NEAR(motion.AngleOf(*leftTilt), TiltStep, 1e-12);
    EXPECT_EQ(motion.AngleOf(*rightTurn), 0);
    const auto tilting = motion.RotationOf(w.izd, 2);
    ASSERT_TRUE(tilting);
    EXPECT_EQ(tilting->A.Y, leftTilt->AxisElem->Corner1.Y);
    EXPECT_FALSE(motion.RotationOf(w.izd, 3));
    motion.Advance(w.izd);
    // π/20 is 9°, so a second full step would give 18°; the angle is held at the limit of 12°.
    EXPECT_NEAR(motion.AngleOf(*leftTilt), 12 * Pi / 180, 1e-12);
    EXPECT_EQ(motion.CurrentPhase(), TSashMotion::TiltClose);
    // Closing takes two steps as well: 12° - 9° leaves 3°, and the next step stops at 0 instead of
    // going below it.
    motion.Advance(w.izd);
    motion.Advance(w.izd);
    EXPECT_EQ(motion.AngleOf(*leftTilt), 0);
    EXPECT_EQ(motion.CurrentPhase(), TSashMotion::TurnOpen);

    // A construction the model dropped between two frames stops moving.
    motion.Advance(w.izd);
    // Shows that the right sash really is moving, otherwise the missing rotation after the removal
    // would prove nothing.
    ASSERT_TRUE(motion.RotationOf(w.izd, 3));
    // The record pointers taken above may dangle from here on, so the rest of the test leaves them
    // alone.
    w.izd.Constructions.removeIf([](const TConstruction& c) { return c.ConsNo == 3; });
    EXPECT_FALSE(motion.RotationOf(w.izd, 3));

    int repaints = 0;
    // The hook is set just before Stop, so the count holds only the repaint that Stop asks for.
    drawing.Repaint = [&repaints] { ++repaints; };
    motion.Stop(drawing);
    EXPECT_FALSE(motion.Active());
    EXPECT_EQ(drawing.Motion, nullptr);
    EXPECT_EQ(repaints, 1);
}

TEST(SashMotion, FramesShowTheOpeningSashAndFollowTheCanvas)
{
    DrawingWindow w;
    twoSashWindow(w);
    w.izd.Elements[0].Selected = true;
    TProductDrawing drawing(w.izd);
    TSashMotion motion;
    ASSERT_TRUE(motion.Start(drawing, {320, 320}));
    EXPECT_FALSE(w.izd.Elements[0].Selected) << "the motion starts with nothing selected";

    const QImage atRest = motion.Tick(drawing, {320, 320});
    EXPECT_EQ(atRest.size(), QSize(320, 320));
    // Three further frames give the sashes time to open visibly, so the picture must differ from
    // the first one.
    QImage opened;
    for (int i = 0; i < 3; ++i)
        opened = motion.Tick(drawing, {320, 320});
    EXPECT_NE(opened, atRest);
    // Size lines are neither measured nor drawn while the sashes move.
    EXPECT_TRUE(drawing.View.SizeLines);
    EXPECT_EQ(drawing.View.RowsHeight, 0);

    // The new canvas size is taken over by the running motion, without stopping and starting it
    // again.
    const QImage resized = motion.Tick(drawing, {200, 260});
    EXPECT_EQ(resized.size(), QSize(200, 260));
    EXPECT_EQ(motion.Frame().size(), QSize(200, 260));

    DrawingWindow empty;
    TProductDrawing none(empty.izd);
    TSashMotion idle;
    // A product without constructions has nothing to move: Start refuses and the motion stays
    // inactive.
    EXPECT_FALSE(idle.Start(none, {100, 100}));
    EXPECT_FALSE(idle.Active());
}

TEST(SashMotion, DetailedDrawingPutsSkyWhereTheProductIs)
{
    DrawingWindow w;
    fixedWindow(w);
    TProductDrawing drawing(w.izd);
    drawing.View.Background = QColor(212, 208, 200);
    drawing.View.Detailed = false;
    const QImage plain = SkyBackground(drawing, {200, 240}, 32);
    for (int y = 0; y < plain.height(); y += 7)
        for (int x = 0; x < plain.width(); x += 7)
            ASSERT_EQ(plain.pixelColor(x, y), drawing.View.Background);

    drawing.View.Detailed = true;
    // With a colour depth of 8 the detailed drawing falls back to the plain background.
    const QImage lowColour = SkyBackground(drawing, {200, 240}, 8);
    EXPECT_EQ(lowColour, plain);

    const QImage sky = SkyBackground(drawing, {200, 240}, 32);
    // The centre of the 1000 × 1400 window, well inside its glass.
    const QPoint middle = drawing.ModelToDevice({500, 700});
    const QColor inside = sky.pixelColor(middle);
    // The plain background has more red (212) than blue (200), so it could not pass this check by
    // chance.
    EXPECT_GT(inside.blue(), inside.red()) << "sky behind the glass";
    EXPECT_EQ(sky.pixelColor(2, 2), drawing.View.Background) << "outside the product the plain colour";
    EXPECT_EQ(SkyPicture().size(), QSize(256, 256));
}
