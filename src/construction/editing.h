// The editing operations of a product's construction, headless: the model with its
// undo stack, the user's entries through EditDialogs, and one entry point per command.
// Every operation checks its selection, pushes its named undo step, changes the
// model, rebuilds, and withdraws the step (restoring the snapshot) when it does not
// take place or fails half-way. A restored snapshot replaces the model's records, so
// callers look elements up again after an operation instead of keeping pointers.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "construction/edit_dialogs.h"
#include "construction/model.h"
#include "construction/undo.h"

namespace velaris {

namespace catalogue {
class Catalogue;
}
class Messages;

// Bounds of the entries.
constexpr int MaxGlazingBarCells = 50;
constexpr double MaxGlazingBarStep = 10000;

// Why a glazing-bar entry cannot be applied, empty when it can: a cell count is a whole
// number of 1…50 cells, a step a positive length, a direction goes by one of them, and
// fills without a layout yet need the article, both directions and both alignments.
// The dialog checks it while it is open; the editor again for scripted entries.
QString GlazingBarEntryError(const TGlazingBarEntry& entry, bool allHaveLayout);

class TOrderEditor {
public:
    TOrderEditor(catalogue::Catalogue* catalogue, EditDialogs& dialogs, Messages& messages, bool silent = false);
    TOrderEditor(const TOrderEditor&) = delete;

    TIzdData Model;
    TOrdUndoData Undo;
    EditDialogs& Dialogs;
    Messages& Msg;
    // Batch run: no dialog is opened (a division takes its proposed line, a move its
    // proposed shift, the other dialogs count as cancelled) and no new frame is asked.
    bool Silent = false;
    bool Modified = false;
    double Scale = 1;            // drawing scale in pixels per mm, for drags
    int Revision = 0;            // number of the model's state; 0 as loaded
    bool CloseRequested = false; // the new-frame dialog was cancelled: the window closes
    // Called after every undo push, withdrawal and undo, so that the main window can
    // refresh its "Отмена действия" button.
    std::function<void()> UndoChanged;

    // --- undo ----------------------------------------------------------------------
    void PushUndo(const QString& name);
    void CancelUndo();
    bool CanUndo() const { return Undo.CanUndo(); }
    // Takes back the newest step and rebuilds the restored model, so that the
    // contours-closed flag, the status and the modified flag are true to it.
    bool UndoStep();
    // The product was stored: the current revision is the saved one.
    void MarkSaved();
    QString Status() const;

    // --- commands (true when the product changed) ------------------------------------
    bool NewFrame();
    bool NewFrame(double w, double h);
    bool Divide(bool vertical);
    bool RemoveDivision();
    bool DeleteElements();
    bool SplitProfile();
    bool JoinProfiles();
    bool Equalise(bool lightOpening);
    // Mouse drag from device point (x0, y0) to (x, y): proposes the shift in whole tens
    // of mm, asks the move dialog and moves the selection.
    bool DragSelection(double x0, double y0, double x, double y);
    bool AddMosquitoNet();
    bool EditGlazingBars();
    bool ChangeJoint();
    bool ChangeInsert();
    bool ChangeFittings();
    bool ApplyElementProperties();
    bool ApplyElementProperties(const TElementPropertiesEntry& entry);
    bool ScaleToSize(double w, double h);
    // The editor's system command: asks for another profile system and moves the
    // product to it (below). False when the choice was cancelled or is the same system.
    bool ChangeSystem();
    // Moves the product to system `sysNo`: every element of a kind the system has a
    // default article for takes that article and its profile data, then the rebuild
    // runs. One undo step.
    bool ChangeSystem(int sysNo);

    // --- building blocks -----------------------------------------------------------
    // The rebuild of an editing step: the new-frame question is not asked here.
    void RebuildModel();
    void RemoveElement(TElement& e);
    TElement& SplitElement(TElement& e, TRealPoint x);
    bool SplitContour(int consNo, TRealPoint& a, TRealPoint& b);
    void RemoveSash(int consNo);
    int CreateSashInFill(TElement& fill);
    bool AlignImposts();
    // Moves the selected elements and joints by (dx, dy) with what hangs on them;
    // shows "Перемещение невыполнимо!" and puts every point back when it cannot be done.
    bool MoveSelection(double dx, double dy);
    // The shift a drag proposes, in whole tens of millimetres.
    std::pair<double, double> ProposedShift(double x0, double y0, double x, double y) const;

    std::vector<TElement*> Selection();
    void ClearSelection();

private:
    // Runs one editing step under a pushed undo step: when the body reports no change
    // or throws, the snapshot is put back and the step withdrawn; a change marks the
    // product modified and, when it left no element, asks for a new frame.
    bool step(const QString& name, const std::function<bool()>& body);
    void changed();
    void askForFrameWhenEmpty();
    void undoChanged();
    void show(const QString& text);
    int savedRevision_ = 0;
    int lastRevision_ = 0;
};

// Whether p lies on the element's construction line between its ends.
bool PointOnElement(const TElement& e, TRealPoint p);
// Whether a piece of the arc about c from p1 to p2 in the given sense spans more than
// a half circle.
bool SpansMoreThanHalf(TRealPoint c, TRealPoint p1, TRealPoint p2, bool clockwise);

} // namespace velaris
