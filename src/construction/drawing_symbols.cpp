// Symbols drawn over the elements: the opening symbol of a sash, hinge and handle
// marks, joint marks, the drag rectangle, callout labels and radius callouts.
#include "construction/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>

#include "construction/geometry.h"

namespace velaris {

namespace {

// Places and draws the marks and labels laid over a construction drawing. For a callout, an anchor
// is chosen in model millimetres, converted to device pixels, and given a text box that avoids the
// boxes already placed; one list of boxes is shared through a run of radius labels. Hinges and
// handles are built as model points and then projected, with minimum sizes set in pixels so that
// they stay visible at small scales. Joint marks and the drag rectangle restore the painter
// afterwards, while the opening and fitting symbols leave their pen or brush set.
TRealPoint lerp(TRealPoint a, TRealPoint b, double t) { return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}; }

// The middle of the arc about c from a to b in the given sense.
TRealPoint arcMiddle(TRealPoint c, TRealPoint a, TRealPoint b, bool clockwise)
{
    const auto pts = ArcPoints(c, a, b, clockwise, false, 0);
    // Taking a sampled point keeps the result on the arc instead of on its chord. An even count
    // gives the later of the two middle points: 4 points give index 2, as do 5. The list must not
    // be empty.
    return pts[pts.size() / 2];
}

} // namespace

TRealPoint LabelPoint(const TIzdData& izd, const TElement& e)
{
    if (e.ElementType == etMosquitoNet) {
        // The lowest-left point of the outline the net is drawn with.
        const TElement* fill = NetFill(izd, e);
        // Without a fill the net serves as its own shape and the search starts from P1, so there
        // is an anchor either way.
        const TElement& shape = fill != nullptr ? *fill : e;
        TRealPoint best = fill != nullptr ? fill->Corner1 : e.P1;
        // With no glass number the starting corner stands. Among equal sums the first stored point
        // wins: (0, 10) and (10, 0) both give 10.
        if (shape.GlassNo != 0) {
            double sum = std::numeric_limits<double>::max();
            for (const TGlassPoint& g : izd.GlassPoints)
                if (g.GlassNo == shape.GlassNo && g.CornPoint.X + g.CornPoint.Y < sum) {
                    sum = g.CornPoint.X + g.CornPoint.Y;
                    best = g.CornPoint;
                }
        }
        return best;
    }
    if (e.ElementType == etFill)
        return lerp(e.Corner1, e.Corner3, 0.5);
    if (e.ElementType == etFrame) {
        // On the inner edge of the frame piece, where the glass begins.
        if (e.R == 0)
            return lerp(e.Corner4, e.Corner3, 0.5);
        return arcMiddle(e.WorkCentre, e.Corner4, e.Corner3, e.ArcClockw);
    }
    return PieceCentre(e);
}

// Puts the box to the left of p, centred on it in height, then lifts it until it meets no placed
// box. For p (100, 50) and a text of 30 by 12 it spans x 58 to 90 and y 43 to 57; a second such
// label at the same point ends at y 42. The result joins the list, so earlier callers keep their
// place and later ones move.
QRect PlaceCallout(QPoint p, QSize text, std::vector<QRect>& placed)
{
    const int right = p.x() - 10, left = right - text.width() - 2;
    const int top = p.y() - (text.height() + 2) / 2;
    QRect box(QPoint(left, top), QPoint(right, top + text.height() + 2));
    for (std::size_t i = 0; i < placed.size();) {
        if (box.intersects(placed[i])) {
            box.moveBottom(placed[i].top() - 1);
            // The lifted box may now hit one that was already passed, so the scan starts again. It
            // ends because the box moves only upwards, clear of each box it met.
            i = 0;
        } else {
            ++i;
        }
    }
    placed.push_back(box);
    return box;
}

QRect TProductDrawing::Callout(QPainter& canvas, TRealPoint anchor, std::vector<QRect>& placed, const QString& text)
{
    const QPoint p = ModelToDevice(anchor);
    const QFontMetrics fm = canvas.fontMetrics();
    const QRect box = PlaceCallout(p, {fm.horizontalAdvance(text), fm.height()}, placed);
    // The label's text stands on the canvas's brush, as a label of the original did.
    if (canvas.brush().style() != Qt::NoBrush)
        canvas.fillRect(box, canvas.brush());
    canvas.drawRect(QRect(p.x() - 1, p.y() - 1, 2, 2));
    // The leader runs to the corner where the underline starts, which ties a lifted label to its
    // anchor.
    canvas.drawLine(p, box.bottomRight());
    canvas.drawLine(box.bottomRight(), box.bottomLeft());
    canvas.drawText(QRect(box.left() + 1, box.top() + 1, fm.horizontalAdvance(text) + 1, fm.height()),
                    Qt::AlignLeft | Qt::AlignTop, text);
    return box;
}

void TProductDrawing::DrawRadii(QPainter& canvas)
{
    std::vector<QRect> placed;
    bool any = false;
    for (const TElement& e : izd_.Elements)
        if (e.R != 0 && (e.ElementType == etFrame || e.ElementType == etImpost || e.ElementType == etMullion)) {
            Callout(canvas, LabelPoint(izd_, e), placed, QStringLiteral("R") + FormatMm(e.R));
            any = true;
        }
    // Glass radii are labelled only when no frame, impost or mullion has a radius; a curved sash
    // does not suppress them.
    if (any)
        return;
    std::vector<const TGlassPoint*> points;
    for (const TGlassPoint& g : izd_.GlassPoints)
        points.push_back(&g);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TGlassPoint& g = *points[i];
        if (g.R1 == 0)
            continue;
        // The side ends where the next vertex of the same glass part begins.
        const TGlassPoint* next = nullptr;
        // The search wraps round the list, and k reaches the full size so that it finally comes
        // back to g itself. That keeps next from being null even for a part with a single point.
        // Points of one part must be stored in outline order.
        for (std::size_t k = 1; k <= points.size() && next == nullptr; ++k) {
            const TGlassPoint* cand = points[(i + k) % points.size()];
            if (cand->GlassNo == g.GlassNo)
                next = cand;
        }
        const TRealPoint anchor = arcMiddle(g.CenPoint, g.CornPoint, next->CornPoint, g.Clockw);
        Callout(canvas, anchor, placed, QStringLiteral("R") + FormatMm(g.R1));
    }
}

// Joins both ends of the axis side's Corner4 to Corner3 edge to AxisOpposite, leaving the figure
// open along that edge. A construction without fittings or an axis side gets no symbol.
void TProductDrawing::drawOpeningSymbol(QPainter& canvas, const TConstruction& c)
{
    if (c.FurnNo <= 0 || c.AxisElem == nullptr)
        return;
    const TElement& axis = *c.AxisElem;
    canvas.setPen(QPen(Qt::black, 1));
    canvas.drawPolyline(project({axis.Corner4, c.AxisOpposite, axis.Corner3}));
}

void TProductDrawing::drawFittingSymbols(QPainter& canvas, int consNo)
{
    canvas.setPen(QPen(Qt::black, 1));
    const double px = 1 / View.Scale; // one pixel in millimetres
    for (const TConstruction& c : izd_.Constructions) {
        if (c.ConsNo != consNo)
            continue;
        if (c.FurnNo > 0 && c.AxisElem != nullptr && c.AxisElem->R == 0) {
            // Two hinges on the outer edge of the hinge side, near its ends.
            const TElement& a = *c.AxisElem;
            const double len = Distance(a.Corner1, a.Corner2);
            if (len > 0) {
                const TRealPoint u{(a.Corner2.X - a.Corner1.X) / len, (a.Corner2.Y - a.Corner1.Y) / len};
                const TRealPoint n{u.Y, -u.X}; // into the piece
                // For a side 1000 long and 60 wide at scale 0.2, a pixel is 5 mm, so the hinge is
                // 80 by 30 and the pixel minimums of 30 and 15 do not apply.
                const double along = std::max(len * 0.08, 6 * px), across = std::max(a.Width * 0.5, 3 * px);
                canvas.setBrush(QColor(Qt::darkGray));
                for (double t : {0.12, 0.88}) {
                    const TRealPoint m = lerp(a.Corner1, a.Corner2, t);
                    // Half the length back centres the hinge on m; a third of its depth back
                    // leaves one third outside the edge and two thirds over the piece.
                    const TRealPoint p0{m.X - u.X * along / 2 - n.X * across / 3,
                                        m.Y - u.Y * along / 2 - n.Y * across / 3};
                    const TRealPoint p1{p0.X + u.X * along, p0.Y + u.Y * along};
                    const TRealPoint p2{p1.X + n.X * across, p1.Y + n.Y * across};
                    const TRealPoint p3{p0.X + n.X * across, p0.Y + n.Y * across};
                    canvas.drawPolygon(project({p0, p1, p2, p3}));
                }
            }
        }
        if (c.HandleElem != nullptr && c.HandleElem->R == 0) {
            // A handle: a base plate on the side and a lever turned down along it.
            const TElement& h = *c.HandleElem;
            const double len = Distance(h.Corner1, h.Corner2);
            if (len <= 0)
                continue;
            TRealPoint u{(h.Corner2.X - h.Corner1.X) / len, (h.Corner2.Y - h.Corner1.Y) / len};
            // Model Y grows upwards, so the direction is flipped to point down whichever way the
            // side was drawn. A horizontal side has no down, and its lever goes towards positive
            // X.
            if (u.Y > 0 || (u.Y == 0 && u.X < 0))
                u = {-u.X, -u.Y};
            const TRealPoint n{-u.Y, u.X};
            // The plate is 2w long and w wide, the lever half as wide. A 60 mm side gives w 21 and
            // a lever of 132, unless the pixel minimums are larger.
            const double w = std::max(h.Width * 0.35, 3 * px);
            const double lever = std::max(h.Width * 2.2, 14 * px);
            const TRealPoint m = c.HandlePoint;
            canvas.setBrush(QColor(Qt::white));
            canvas.drawPolygon(project({{m.X - u.X * w - n.X * w / 2, m.Y - u.Y * w - n.Y * w / 2},
                                        {m.X + u.X * w - n.X * w / 2, m.Y + u.Y * w - n.Y * w / 2},
                                        {m.X + u.X * w + n.X * w / 2, m.Y + u.Y * w + n.Y * w / 2},
                                        {m.X - u.X * w + n.X * w / 2, m.Y - u.Y * w + n.Y * w / 2}}));
            // Drawn after the plate, so its white fill covers the plate's outline where they
            // overlap.
            canvas.drawPolygon(project({{m.X - n.X * w / 4, m.Y - n.Y * w / 4},
                                        {m.X + u.X * lever - n.X * w / 4, m.Y + u.Y * lever - n.Y * w / 4},
                                        {m.X + u.X * lever + n.X * w / 4, m.Y + u.Y * lever + n.Y * w / 4},
                                        {m.X + n.X * w / 4, m.Y + n.Y * w / 4}}));
        }
    }
}

void TProductDrawing::drawJointMarks(QPainter& canvas)
{
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    for (const TJoint& j : izd_.Joints) {
        // Only a joint of two profiles can lack a connection the user should choose: fill
        // and net joints are bound by the contour analysis itself.
        const bool profiles = j.ElemA != nullptr && j.ElemB != nullptr && IsProfile(*j.ElemA) && IsProfile(*j.ElemB);
        if (!j.Selected && (j.HasConnection || !profiles))
            continue;
        TRealPoint lo = j.Point1, hi = j.Point1;
        // An overlap joint has extent, so its mark encloses both points: from (0, 0) to (400, 0)
        // it is 500 by 100 mm. Other joints get a 100 mm circle about Point1.
        if (IsOverlapCode(j.Code))
            ExtendBox(lo, hi, j.Point2);
        // The top left device corner takes the largest model Y, since the two vertical axes run
        // opposite ways.
        const QPoint a = ModelToDevice({lo.X - 50, hi.Y + 50});
        const QPoint b = ModelToDevice({hi.X + 50, lo.Y - 50});
        canvas.setPen(QPen(ArticleColor(j.Selected ? NavyColor : RedColor), 2));
        canvas.drawEllipse(QRect(a, b));
    }
    canvas.restore();
}

void TProductDrawing::drawDragRect(QPainter& canvas)
{
    if (!DragRect)
        return;
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(Qt::black, 1, Qt::DashLine));
    // A drag up or to the left gives a negative width or height, which normalising turns round.
    canvas.drawRect(DragRect->normalized());
    canvas.restore();
}

} // namespace velaris
