// The editor core: undo around every step, the rebuild of an editing step, the
// new-frame question, new frames and scaling to a size.
#include "construction/editing.h"

#include <QtMath>
#include <cmath>

#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "platform/messages.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris {

TOrderEditor::TOrderEditor(catalogue::Catalogue* catalogue, EditDialogs& dialogs, Messages& messages, bool silent)
    : Model(catalogue, &dialogs), Dialogs(dialogs), Msg(messages), Silent(silent)
{
}

void TOrderEditor::PushUndo(const QString& name)
{
    Undo.PushUndo(Model, name, Revision);
    undoChanged();
}

void TOrderEditor::CancelUndo()
{
    Undo.CancelUndo();
    undoChanged();
}

void TOrderEditor::undoChanged()
{
    if (UndoChanged)
        UndoChanged();
}

bool TOrderEditor::UndoStep()
{
    if (!Undo.UndoStep(Model, &Revision))
        return false;
    RebuildModel();
    Modified = Revision != savedRevision_;
    undoChanged();
    return true;
}

void TOrderEditor::MarkSaved()
{
    savedRevision_ = Revision;
    Modified = false;
}

QString TOrderEditor::Status() const { return ContoursStatus(Model); }

void TOrderEditor::RebuildModel()
{
    TRebuildOptions options;
    // The new-frame question belongs to the operation, once it is over.
    options.Silent = true;
    Rebuild(Model, options);
    AssignPendingAxes(Model, Silent ? nullptr : &Msg);
}

void TOrderEditor::changed()
{
    // Revisions only grow, so an undone state never shares its number with a later one.
    Revision = ++lastRevision_;
    Modified = true;
}

void TOrderEditor::show(const QString& text) { Msg.warn(text); }

bool TOrderEditor::step(const QString& name, const std::function<bool()>& body)
{
    PushUndo(name);
    bool done = false;
    try {
        done = body();
    } catch (...) {
        // A half-made change would be left without an undo step: put the snapshot back.
        Undo.RestorePending(Model);
        undoChanged();
        throw;
    }
    if (!done) {
        Undo.RestorePending(Model);
        undoChanged();
        return false;
    }
    Undo.Pending = false;
    changed();
    askForFrameWhenEmpty();
    return true;
}

void TOrderEditor::askForFrameWhenEmpty()
{
    if (Model.Elements.empty() && !Silent)
        NewFrame();
}

std::vector<TElement*> TOrderEditor::Selection()
{
    std::vector<TElement*> out;
    for (TElement& e : Model.Elements)
        if (e.Selected)
            out.push_back(&e);
    return out;
}

void TOrderEditor::ClearSelection()
{
    for (TElement& e : Model.Elements)
        e.Selected = false;
    for (TJoint& j : Model.Joints)
        j.Selected = false;
}

void TOrderEditor::RemoveElement(TElement& e)
{
    // The model's removal also drops its joints, its construction when no other element
    // has it, its glass outline, insert choices and glazing-bar layout.
    Model.RemoveElement(e);
}

bool TOrderEditor::NewFrame()
{
    if (Silent)
        return false;
    const std::optional<TNewFrameEntry> entry = Dialogs.newFrame();
    if (!entry) {
        Modified = false;
        CloseRequested = true;
        return false;
    }
    return NewFrame(entry->W, entry->H);
}

bool TOrderEditor::NewFrame(double w, double h)
{
    w = RoundTo(w, 1);
    h = RoundTo(h, 1);
    // A frame of no width or height (or a negative one) would have no opening.
    if (!(w > 0) || !(h > 0))
        return false;
    const TIzdData before = Model;
    try {
        const double x0 = Model.Elements.empty() ? 0 : Model.MinX - w - 20;
        const int consNo = Model.NewConstruction().ConsNo;
        const TRealPoint corners[] = {{x0, 0}, {x0, h}, {x0 + w, h}, {x0 + w, 0}};
        for (int i = 0; i < 4; ++i) {
            TElement& e = Model.NewElement(etFrame);
            e.ConstNo = consNo;
            e.P1 = corners[i];
            e.P2 = corners[(i + 1) % 4];
            Model.AssignProfileData(e);
            MakeArcCentre(e);
        }
        RebuildModel();
    } catch (...) {
        Model = before;
        throw;
    }
    changed();
    return true;
}

bool TOrderEditor::ScaleToSize(double w, double h)
{
    // A size of 0, or a product without width or height, gives no factor to scale by.
    if (!(w > 0) || !(h > 0) || !(Model.ProductWidth > 0) || !(Model.ProductHeight > 0))
        return false;
    return step(QStringLiteral("масштабирование"), [&] {
        const double kx = w / Model.ProductWidth;
        double ky = h / Model.ProductHeight;
        for (const TElement& e : Model.Elements)
            if (e.R != 0)
                ky = kx; // arcs stay round
        auto scale = [kx, ky](TRealPoint& p) {
            p.X *= kx;
            p.Y *= ky;
        };
        for (TElement& e : Model.Elements) {
            scale(e.P1);
            scale(e.P2);
            if (e.R != 0) {
                e.R *= kx;
                MakeArcCentre(e);
            }
        }
        for (TJoint& j : Model.Joints) {
            scale(j.Point1);
            scale(j.Point2);
            j.Changed = true;
        }
        for (TGlassPoint& g : Model.GlassPoints) {
            scale(g.P);
            if (g.R != 0) {
                g.R *= kx;
                scale(g.CenPoint);
            }
        }
        for (TConstruction& c : Model.Constructions)
            c.NeedsAxes = true;
        RebuildModel();
        return true;
    });
}

bool PointOnElement(const TElement& e, TRealPoint p)
{
    if (e.R == 0) {
        const double len = Distance(e.P1, e.P2);
        if (len == 0)
            return SamePoint(p, e.P1);
        const double cross = ((e.P2.X - e.P1.X) * (p.Y - e.P1.Y) - (e.P2.Y - e.P1.Y) * (p.X - e.P1.X)) / len;
        return std::fabs(cross) <= GeomEps && InExtent(e.P1, e.P2, p);
    }
    return std::fabs(Distance(e.Centre, p) - e.R) <= GeomEps && OnElemArc(e, p);
}

bool SpansMoreThanHalf(TRealPoint c, TRealPoint p1, TRealPoint p2, bool clockwise)
{
    const double a1 = std::atan2(p1.Y - c.Y, p1.X - c.X);
    const double a2 = std::atan2(p2.Y - c.Y, p2.X - c.X);
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    while (sweep > 2 * M_PI)
        sweep -= 2 * M_PI;
    return sweep > M_PI;
}

} // namespace velaris
