/*
 * Runs one product's editor window from opening and locking through editing and calculation to
 * closing. Menu commands, double clicks and finished drags go through command(), which refuses
 * them during a load or a run, stops the sash motion, shows errors and refreshes the window.
 * Calculations bypass it and guard themselves with calculating_, because their dialogs keep the
 * event loop alive. Mouse input is collected as a press, then becomes a click, a rubber band or a
 * move, depending on how far the pointer travels.
 */
#include "construction/ui/order_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>

#include "calc/product_calculation.h"
#include "calc/ui/calc_dlg.h"
#include "construction/geometry.h"
#include "construction/persistence.h"
#include "construction/rebuild.h"
#include "construction/ui/dialog_exec.h"
#include "construction/ui/hit_test.h"
#include "construction/ui/inv_dep_dlg.h"
#include "construction/ui/order_canvas.h"
#include "construction/ui/prof_sys_dlg.h"
#include "construction/ui/ru_number.h"
#include "db/engine.h"
#include "db/locks.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::ui {

namespace {

// Measured in device pixels between the press and the current point.
constexpr int DragThreshold = 5;
constexpr int MotionIntervalMs = 100;
const QString LayoutName = QStringLiteral("OrderForm");
const QSize MinEditorSize(320, 240);

// Null for a form that is not inside an MDI window, such as a hidden one.
QMdiSubWindow* subWindowOf(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

} // namespace

TOrderForm::TOrderForm(db::TMainData& data, bool silent, QWidget* parent)
    : QWidget(parent), Silent(silent), data_(data), catalogue_(data.engine()),
      dialogs_(data.engine(), data.messages(), data.registry()),
      editor_(&catalogue_, dialogs_, data.messages(), silent), drawing_(editor_.Model)
{
    setObjectName(QStringLiteral("TOrderForm"));
    setWindowTitle(QStringLiteral("Изделие"));
    // The MDI window owns the form and deletes it. A form without one belongs to whoever created
    // it, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    dialogs_.parent = this;
    dialogs_.model = &editor_.Model;
    drawing_.View.Detailed = data.detailedDrawing;
    drawing_.Repaint = [this] { repaint(); };

    scroll_ = new QScrollArea(this);
    // The scroll area must not stretch the canvas: layoutCanvas() sizes it from the viewport and
    // the zoom. The event filter below reports each resize of the viewport for that.
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    canvas_ = new TOrderCanvas;
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    resize(640, 520);

    canvas_->paint = [this](QPainter& p) { paint(p); };
    canvas_->mousePress = [this](QMouseEvent* e) { mousePress(e); };
    canvas_->mouseMove = [this](QMouseEvent* e) { mouseMove(e); };
    canvas_->mouseRelease = [this](QMouseEvent* e) { mouseRelease(e); };
    canvas_->mouseDoubleClick = [this](QMouseEvent* e) { mouseDoubleClick(e); };
    // Only Delete is taken here. For other keys false lets the canvas pass the event up to its
    // parents.
    canvas_->keyPress = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete)
            return false;
        runCommand(EditorCommand::DeleteElement);
        return true;
    };
    timer_.setInterval(MotionIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

// Covers forms that are destroyed without a close event, as OpenEditor does with a hidden one that
// fails to load. After a normal close the lock is already given back and the second call does
// nothing.
TOrderForm::~TOrderForm()
{
    timer_.stop();
    releaseLock();
}

std::unique_ptr<TOrderForm> TOrderForm::CreateHidden(db::TMainData& data)
{
    return std::make_unique<TOrderForm>(data, true);
}

bool TOrderForm::SameProduct(int invNo, int depNo, int ordNo) const
{
    // Product number 0 stands for a product not stored yet, so two new windows are never taken for
    // the same one.
    return OrdNo != 0 && InvNo == invNo && DepNo == depNo && OrdNo == ordNo;
}

// Returns the window already showing this product, a new one, or null when the lock is refused or
// loading fails. Without an area, or when silent, a new form has no owner and the caller must
// delete it.
TOrderForm* TOrderForm::OpenEditor(QMdiArea* area, db::TMainData& data, int invNo, int invN, int depNo, int ordNo,
                                   bool silent, const QString& contNo, const AddChild& addChild)
{
    if (ordNo != 0 && area != nullptr)
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* other = qobject_cast<TOrderForm*>(sub->widget());
                other && other->SameProduct(invNo, depNo, ordNo)) {
                area->setActiveSubWindow(sub);
                other->setFocus();
                return other;
            }

    auto form = std::make_unique<TOrderForm>(data, silent);
    form->InvNo = invNo;
    form->InvN = invN;
    form->DepNo = depNo;
    form->OrdNo = ordNo;
    form->ContNo = contNo;
    // The lock covers the invoice and department, not the single product. A new product has
    // neither yet, and Calculate() takes the lock once it is stored.
    if (ordNo != 0) {
        const db::LockResult lock = data.setLock(invNo, depNo, db::lock_kind::Invoice);
        if (lock == db::LockResult::Refused)
            return nullptr;
        // Every hold the lock service granted is given back on close; it deletes the
        // row only when this program wrote it.
        form->lockHeld_ = true;
    }

    // Up to here a refused lock simply destroys the form. From now on the MDI window owns it, or
    // the failure branch below deletes it by hand.
    TOrderForm* w = form.release();
    QMdiSubWindow* sub = nullptr;
    if (area != nullptr && !silent) {
        sub = addChild ? addChild(w) : area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The last editor's place, unless it was too small to show a product; else the
        // whole work area of the main window.
        const QRect work = area->viewport()->rect();
        const auto layout = data.restoreLayout(LayoutName, {});
        if (layout && layout->width >= MinEditorSize.width() && layout->height >= MinEditorSize.height()) {
            sub->setGeometry(QRect(layout->left, layout->top, layout->width, layout->height).intersected(work));
            if (layout->maximized)
                sub->setWindowState(Qt::WindowMaximized);
        } else {
            sub->setGeometry(work);
        }
        // The form is the context object, so the connection ends with it. The lambda only compares
        // the address of the sub-window.
        QObject::connect(area, &QMdiArea::subWindowActivated, w,
                         [w, sub](QMdiSubWindow* active) { w->activated(active == sub); });
        w->show();
        sub->show();
        area->setActiveSubWindow(sub);
    }
    w->SetCaption();
    bool loaded = false;
    try {
        loaded = w->LoadProduct();
    } catch (const UserError& e) {
        // A system without a frame article, for one: the window cannot start.
        data.messages().error(e.text());
    }
    if (!loaded) {
        // Clearing Modified keeps closeEvent() from asking about changes in a window that never
        // started. Closing the sub-window also deletes the form in it.
        w->editor_.Modified = false;
        if (sub != nullptr) {
            sub->close();
        } else {
            delete w;
        }
        return nullptr;
    }
    w->afterChange();
    return w;
}

// Lets the user start from a standard scheme or from a bare profile system. Returns false when the
// dialog is cancelled or the new frame asks for the window to close. InvNo, DepNo and OrdNo stay
// as they are, so a product made from a scheme is not tied to that scheme.
bool TOrderForm::chooseSystemForNew()
{
    TProfSysDlg dlg(data_.engine(), data_.registry(), data_.messages(), this);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return false;
    if (dlg.SchemeChosen) {
        // Standard schemes are kept under invoice 0.
        TProductKey scheme{0, dlg.SchemeDepNo, dlg.SchemeOrdNo};
        // Messages from loading the scheme are collected here and not shown.
        RecordingMessages quiet;
        const TLoadResult r = velaris::LoadProduct(data_.engine(), scheme, editor_.Model, &quiet, true);
        editor_.Model.SysNo = r.Header.SysNo;
        editor_.ScaleToSize(dlg.SchemeW, dlg.SchemeH);
        // Elements taken from a scheme are not stored under this product, so closing has to ask
        // about them.
        editor_.Modified = true;
        SetCaption();
        return true;
    }
    editor_.Model.SysNo = dlg.SysNo;
    SetCaption();
    if (editor_.Model.Elements.empty()) {
        editor_.NewFrame();
        return !editor_.CloseRequested;
    }
    editor_.Modified = true;
    return true;
}

// Fills the model from the database, or starts a new product when the department or product number
// is 0. False means the window should not stay open. A load error is shown but does not end the
// call: what matters afterwards is whether the model has elements.
bool TOrderForm::LoadProduct(double width, double height)
{
    drawing_.SetSizeLines(true);
    SetCaption();
    if (DepNo == 0 || OrdNo == 0) {
        // A silent form, or a caller that passes a width, gets the empty model back without a
        // dialog.
        if (Silent || width != 0)
            return true;
        return chooseSystemForNew();
    }
    // While this is set, paint() draws only the background and command() refuses edits, so an
    // event handled during the load cannot touch a half-filled model.
    busy_ = true;
    // Remembered so that the override cursor is restored exactly when it was set here.
    const bool waiting = cursor().shape() == Qt::ArrowCursor;
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const TLoadResult r = velaris::LoadProduct(data_.engine(), TProductKey{InvNo, DepNo, OrdNo}, editor_.Model,
                                                   &data_.messages(), Silent);
        Price = r.Header.Price;
        PriceDeal = r.Header.PriceDeal;
        if (width != 0 && hasElements())
            editor_.ScaleToSize(width, height);
    } catch (const UserError& e) {
        if (!Silent)
            data_.messages().error(e.text());
    } catch (const db::DbError& e) {
        if (!Silent)
            data_.messages().error(e.text());
    }
    if (waiting)
        QApplication::restoreOverrideCursor();
    busy_ = false;
    // Must come before chooseSystemForNew(), which marks the product as modified again. Scaling to
    // a requested size during the load does not count as a change.
    editor_.MarkSaved();
    drawing_.View.FitNeeded = true;
    // A stored product without elements is drawn anew, as a new one is.
    if (hasElements() || Silent || chooseSystemForNew())
        return true;
    // Cancelling the choice for a stored product still gives it a new frame, whereas for a new
    // product it ends the opening. Only a request to close stops here.
    if (editor_.CloseRequested)
        return false;
    editor_.NewFrame();
    return !editor_.CloseRequested;
}

// A nonzero InvN is shown in place of InvNo. With InvNo 12, InvN 0, DepNo 3 and OrdNo 2 the
// caption reads "Изделие №2 по счету №12 отдел №3"; with InvN 7 it names invoice 7.
void TOrderForm::SetCaption()
{
    QString caption;
    if (DepNo != 0 && OrdNo != 0) {
        if (InvNo != 0)
            caption = QStringLiteral("Изделие №") + QString::number(OrdNo) + QStringLiteral(" по счету №") +
                      QString::number(InvN != 0 ? InvN : InvNo) + QStringLiteral(" отдел №") + QString::number(DepNo);
        else
            caption = QStringLiteral("Типовая схема №") + QString::number(OrdNo) + QStringLiteral(" отдел №") +
                      QString::number(DepNo);
    } else {
        caption = QStringLiteral("Новое ОКНО");
    }
    if (!ContNo.isEmpty())
        caption = QStringLiteral("Контракт ") + ContNo + QLatin1Char(' ') + caption;
    setWindowTitle(caption);
}

void TOrderForm::ReportError(const QString& text)
{
    // Set for silent forms too: they show no message, so the flag carries the failure.
    CalcFailed = true;
    if (!Silent)
        data_.messages().error(text);
}

// Checks the product, asks for a target if it has no complete key, then runs the calculation and
// takes over its prices and key. Returns true only if a run took place and did not fail.
// closeEvent() relies on this and keeps the window open on false.
bool TOrderForm::Calculate()
{
    if (ReadOnly || calculating_)
        return false;
    const QString blocker = calc::calculationBlocker(editor_.Model);
    if (!blocker.isEmpty()) {
        ReportError(blocker);
        return false;
    }
    bool noSave = false;
    // Invoice 0 is allowed, since it marks a standard scheme. A silent form is never asked.
    if ((InvNo < 0 || DepNo <= 0 || OrdNo <= 0) && !Silent) {
        TInvDepDlg dlg(data_.engine(), data_.messages(), data_.department, this);
        if (ExecDialog(dlg) != QDialog::Accepted)
            return false;
        InvNo = dlg.InvNo;
        DepNo = dlg.DepNo;
        OrdNo = dlg.OrdNo;
        noSave = dlg.NoSave;
        // DepNo 0 is the answer for both a new invoice and no saving, so it passes without the
        // other numbers being checked.
        if (!(DepNo == 0 || (InvNo >= 0 && DepNo > 0 && OrdNo > 0))) {
            ReportError(QStringLiteral("Значения должны быть больше нуля"));
            return false;
        }
    }
    // A window that shows a standard scheme saves it as a scheme. The no-save answer also has
    // invoice 0, but its department 0 keeps it out of here.
    if (InvNo == 0 && DepNo > 0 && OrdNo > 0 && !Silent) {
        const bool ok = SaveAsStandardScheme();
        if (ok)
            editor_.MarkSaved();
        SetCaption();
        return ok;
    }

    setSashMotion(false);
    calc::TCalcInput input;
    input.Key = {InvNo, DepNo, OrdNo};
    input.Modes.SilentMode = Silent;
    // A silent run never stores its result.
    input.Modes.NoSaveMode = Silent || noSave;
    input.Price = Price;
    input.PriceDeal = PriceDeal;
    input.Modified = editor_.Modified;
    input.Department = data_.department;
    input.Employee = data_.employee;
    // The run lets the event loop work: nothing may edit or close this window meanwhile.
    calculating_ = true;
    bool ok = false;
    {
        // The dialog lives in its own block: it is a child of this form and must be gone before
        // calculating_ is cleared and a postponed close can go ahead.
        calc::TCalcDlg dlg(data_.engine(), editor_.Model, input, data_.messages(), this);
        if (Silent)
            dlg.RunSilently();
        else
            ExecDialog(dlg);
        // Taken over even when the run fails or is cancelled, so the next run starts from the
        // session's totals.
        Price = dlg.session().PriceTotal;
        PriceDeal = dlg.session().DealTotal;
        // Closing the dialog without a run counts as a failure, and CalcFailed is set for it
        // below.
        ok = dlg.hasRun() && !dlg.session().CalcFailed;
        if (ok && !input.Modes.NoSaveMode) {
            const bool newRelease = !lockHeld_ && dlg.session().key().OrdNo != 0 && !Silent;
            // The session's key replaces the one asked for, so a product with DepNo 0 and OrdNo 0
            // gets the numbers the session holds after the run.
            InvNo = dlg.session().key().InvNo;
            DepNo = dlg.session().key().DepNo;
            OrdNo = dlg.session().key().OrdNo;
            editor_.MarkSaved();
            // A product stored for the first time is now one of its invoice's: hold its lock.
            if (newRelease && data_.setLock(InvNo, DepNo, db::lock_kind::Invoice) != db::LockResult::Refused)
                lockHeld_ = true;
        } else if (!ok) {
            CalcFailed = true;
        }
    }
    calculating_ = false;
    SetCaption();
    afterChange();
    if (closePending_) {
        closePending_ = false;
        // Queued so that this method and its callers have returned first: closing the sub-window
        // deletes the form they run in.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QMdiSubWindow* sub = subWindowOf(this))
                    sub->close();
                else
                    close();
            },
            Qt::QueuedConnection);
    }
    return ok;
}

// Runs the calculation dialog in scheme mode. Unlike Calculate(), it leaves the window's own
// numbers and Modified alone, so a product added as a scheme stays the product it was. Calculate()
// marks it saved itself when the window shows a scheme.
bool TOrderForm::SaveAsStandardScheme()
{
    if (calculating_)
        return false;
    setSashMotion(false);
    calc::TCalcInput input;
    // A product without a department is saved under the user's own: DepNo 0 with department 4
    // gives 4.
    input.Key = {InvNo, DepNo > 0 ? DepNo : data_.department, OrdNo};
    input.Modes.SchemeMode = true;
    input.Modified = true;
    input.Department = data_.department;
    input.Employee = data_.employee;
    calculating_ = true;
    bool ok = false;
    {
        calc::TCalcDlg dlg(data_.engine(), editor_.Model, input, data_.messages(), this);
        ExecDialog(dlg);
        ok = dlg.hasRun() && !dlg.session().CalcFailed;
        // The user is told where the scheme went: it is found later by this number.
        if (ok && !Silent)
            data_.messages().inform(QStringLiteral("Типовая схема №%1 отдел №%2 сохранена")
                                        .arg(dlg.session().key().OrdNo)
                                        .arg(dlg.session().key().DepNo),
                                    QStringLiteral("Добавить типовую схему"));
    }
    calculating_ = false;
    afterChange();
    return ok;
}

void TOrderForm::releaseLock()
{
    if (!lockHeld_)
        return;
    // Cleared first, so a failing release is not tried again by the destructor. InvNo and DepNo
    // must still be those the lock was taken with.
    lockHeld_ = false;
    try {
        // An exception must not leave this method, because the destructor calls it too.
        data_.clearLock(InvNo, DepNo, db::lock_kind::Invoice);
    } catch (const std::exception& e) {
        qWarning("editor: releasing the invoice lock failed: %s", e.what());
    }
}

void TOrderForm::closeEvent(QCloseEvent* event)
{
    if (calculating_) {
        // The close is put off, not lost: Calculate() repeats it when the run is over.
        closePending_ = true;
        event->ignore();
        return;
    }
    if (editor_.Modified && !ReadOnly && !Silent) {
        TSaveOrdForm query(this);
        ExecDialog(query);
        // A failed or cancelled calculation keeps the window open, so the changes are not lost.
        if (query.Chosen == TSaveOrdForm::Cancel || (query.Chosen == TSaveOrdForm::Recalculate && !Calculate())) {
            event->ignore();
            return;
        }
        if (query.Chosen == TSaveOrdForm::Discard)
            editor_.Modified = false;
    }
    setSashMotion(false);
    if (QMdiSubWindow* sub = subWindowOf(this)) {
        db::WindowLayout layout;
        layout.left = sub->x();
        layout.top = sub->y();
        layout.width = sub->width();
        layout.height = sub->height();
        layout.maximized = sub->isMaximized();
        try {
            // A failure here is only logged, so it cannot keep the window from closing.
            data_.saveLayout(LayoutName, layout);
        } catch (const std::exception& e) {
            qWarning("editor: saving the window layout failed: %s", e.what());
        }
    }
    releaseLock();
    showStatus(QString());
    event->accept();
}

// --- commands ----------------------------------------------------------------------

void TOrderForm::command(const std::function<void()>& body)
{
    // Dropped silently, not queued: the model is being filled or calculated at this moment.
    if (calculating_ || busy_)
        return;
    // The motion holds the constructions it turns; an edit may replace them.
    setSashMotion(false);
    try {
        body();
    } catch (const UserError& e) {
        data_.messages().error(e.text());
    } catch (const db::DbError& e) {
        data_.messages().error(e.text());
    }
    // Runs after an error too, since the body may have changed part of the model before it threw.
    afterChange();
    if (editor_.CloseRequested) {
        editor_.CloseRequested = false;
        // Clearing Modified avoids the question about changes. The close is queued because the
        // sub-window takes this form with it, and the form's own event handler may still be on the
        // stack.
        editor_.Modified = false;
        if (QMdiSubWindow* sub = subWindowOf(this))
            QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
    }
}

void TOrderForm::runCommand(EditorCommand c)
{
    // Both calculations stay outside command(): they set calculating_ themselves and show their
    // own dialogs.
    if (c == EditorCommand::Calculate) {
        if (!calculating_)
            Calculate();
        return;
    }
    if (c == EditorCommand::AddTypicalScheme) {
        if (!calculating_)
            SaveAsStandardScheme();
        return;
    }
    command([this, c] {
        TOrderEditor& ed = editor_;
        switch (c) {
        case EditorCommand::Undo:
            if (ed.UndoStep())
                drawing_.View.FitNeeded = true;
            break;
        case EditorCommand::SplitVertical:
            ed.Divide(true);
            break;
        case EditorCommand::SplitHorizontal:
            ed.Divide(false);
            break;
        case EditorCommand::RemoveSplit:
            ed.RemoveDivision();
            break;
        case EditorCommand::DeleteElement:
            ed.DeleteElements();
            break;
        case EditorCommand::ElementProperties:
            // Without a selection there is nothing to apply. The selection is dropped afterwards
            // so that the next command starts afresh.
            if (!ed.Selection().empty()) {
                ed.ApplyElementProperties();
                ed.ClearSelection();
            }
            break;
        case EditorCommand::JointProperties:
            ed.ChangeJoint();
            break;
        case EditorCommand::Reinforcement:
            ed.ChangeInsert();
            break;
        case EditorCommand::Fittings:
            ed.ChangeFittings();
            break;
        case EditorCommand::SplitProfile:
            ed.SplitProfile();
            break;
        case EditorCommand::JoinProfiles:
            ed.JoinProfiles();
            break;
        case EditorCommand::EqualizeGeometric:
            ed.Equalise(false);
            break;
        case EditorCommand::EqualizeLight:
            ed.Equalise(true);
            break;
        case EditorCommand::MosquitoNets:
            ed.AddMosquitoNet();
            break;
        case EditorCommand::GlazingBars:
            ed.EditGlazingBars();
            break;
        case EditorCommand::ProfileSystem:
            if (ed.ChangeSystem())
                SetCaption();
            break;
        // An unlisted command changes nothing, but command() has still stopped the motion and
        // refreshes the window.
        default:
            break;
        }
    });
}

void TOrderForm::setDimensionLines(bool on)
{
    drawing_.SetSizeLines(on);
    drawing_.View.FitNeeded = true;
    repaint();
    notify();
}

void TOrderForm::setSashMotion(bool on)
{
    // Calling it again with the same state does nothing, so callers can stop the motion without
    // asking whether it runs.
    if (on == motion_.Active())
        return;
    if (on) {
        if (calculating_ || !hasElements())
            return;
        drawing_.Motion = &motion_;
        // When the motion cannot start, the drawing is detached from it again and the timer stays
        // off.
        if (!motion_.Start(drawing_, canvas_->size())) {
            drawing_.Motion = nullptr;
            return;
        }
        // The first frame is taken at once, so paint() has a picture before the first timer tick
        // 100 ms later.
        motionFrame_ = motion_.Frame();
        timer_.start();
    } else {
        // The timer stops first, so no further frame is asked of a motion that has ended.
        timer_.stop();
        motion_.Stop(drawing_);
        drawing_.Motion = nullptr;
        motionFrame_ = QImage();
    }
    repaint();
    notify();
}

void TOrderForm::tick()
{
    if (!motion_.Active())
        return;
    // Drawn at the current canvas size, so a resize or a new zoom shows with the next tick.
    motionFrame_ = motion_.Tick(drawing_, canvas_->size());
    canvas_->update();
}

void TOrderForm::setZoom(int percent)
{
    drawing_.SetZoom(percent);
    drawing_.View.FitNeeded = true;
    layoutCanvas();
    notify();
}

// The common end of loading, commands and calculation runs: the drawing is fitted again, the
// status line is refreshed and the listener is told.
void TOrderForm::afterChange()
{
    drawing_.View.FitNeeded = true;
    showStatus(editor_.Status());
    repaint();
    notify();
}

void TOrderForm::notify()
{
    if (listener_)
        listener_();
}

void TOrderForm::showStatus(const QString& text)
{
    status_ = text;
    // A form outside a main window has no status bar, and the text is then only kept in status_.
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text);
}

void TOrderForm::activated(bool active)
{
    if (active) {
        ShiftHeld = false;
        showStatus(editor_.Status());
    } else if (auto* main = qobject_cast<QMainWindow*>(window())) {
        // Clears the shared bar directly, so the text in status_ survives while another window is
        // active.
        main->statusBar()->clearMessage();
    }
}

// --- drawing -----------------------------------------------------------------------

void TOrderForm::repaint()
{
    // The drawing gets its repaint callback in the constructor before the canvas exists. update()
    // only schedules a paint, so several changes in a row cost one drawing.
    if (canvas_)
        canvas_->update();
}

void TOrderForm::layoutCanvas()
{
    const QSize client = scroll_->viewport()->size();
    canvas_->resize(ZoomedCanvasSize(client, drawing_.View.Zoom));
    drawing_.View.FitNeeded = true;
    canvas_->update();
}

bool TOrderForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutCanvas();
    // The event is only watched, and the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TOrderForm::paint(QPainter& canvas)
{
    // The canvas does not clear itself, so the background is filled before any early return.
    canvas.fillRect(canvas_->rect(), drawing_.View.Background);
    if (busy_)
        return;
    if (motion_.Active() && !motionFrame_.isNull()) {
        canvas.drawImage(0, 0, motionFrame_);
        return;
    }
    try {
        drawing_.DrawProduct(canvas, canvas_->width(), canvas_->height());
    } catch (const UserError& e) {
        // Only logged: an exception must not leave a paint event, and a message box here could set
        // off the next failing paint.
        qWarning("editor: drawing failed: %s", qUtf8Printable(e.text()));
    }
    // The editor receives drags in device pixels and needs the scale of the picture the user sees.
    editor_.Scale = drawing_.View.Scale;
}

// --- mouse -------------------------------------------------------------------------

TRealPoint TOrderForm::toModel(QPoint p) const { return drawing_.DeviceToModel(p.x(), p.y()); }

// Only records the press. Whether it is a click or a drag is settled by mouseMove() and
// mouseRelease().
void TOrderForm::mousePress(QMouseEvent* e)
{
    DownPoint = e->position().toPoint();
    LastPoint = DownPoint;
    ShiftHeld = e->modifiers().testFlag(Qt::ShiftModifier);
    // Nothing is dragged while the sashes move or a calculation runs.
    tracking_ = hasElements() && e->button() == Qt::LeftButton && !calculating_ && !motion_.Active();
}

// Decides what a drag does once it has passed the threshold: DragMode 1 stretches a rubber band, 2
// moves the selection. The hit is tested where the button went down, since the pointer may have
// left the item by now.
void TOrderForm::startDrag()
{
    TIzdData& izd = editor_.Model;
    const TRealPoint at = toModel(DownPoint);
    bool otherSelected = false;
    for (const TElement& x : izd.Elements)
        otherSelected = otherSelected || (x.Selected && IsProfile(x));
    for (const TJoint& j : izd.Joints)
        otherSelected = otherSelected || j.Selected;

    TJoint* joint = HitJoint(izd, at);
    TElement* element = joint ? nullptr : HitElement(izd, at);
    // An element that is no profile starts a move only if it is selected together with a profile
    // or a joint. Otherwise a drag across it is a rubber band.
    if (element && !IsProfile(*element) && !(element->Selected && otherSelected))
        element = nullptr;
    // An unselected item becomes the whole selection. One already selected keeps the others, so
    // the group moves together.
    if (joint && !joint->Selected) {
        editor_.ClearSelection();
        joint->Selected = true;
    } else if (element && !element->Selected) {
        editor_.ClearSelection();
        element->Selected = true;
    }
    if (!joint && !element) {
        DragMode = 1;
        editor_.ClearSelection();
        DragRect = QRect(DownPoint, DownPoint);
        return;
    }
    DragMode = 2;
    std::optional<TBox> box;
    auto extend = [&box](const TBox& b) {
        if (box)
            box->extend(b);
        else
            box = b;
    };
    for (const TElement& x : izd.Elements)
        if (x.Selected)
            if (const std::optional<TBox> b = ExtentBox(izd, x))
                extend(*b);
    for (const TJoint& j : izd.Joints)
        if (j.Selected)
            extend(TBox::at(j.Point1));
    TBox b = box.value_or(TBox::at(at));
    // Rounded outward to whole millimetres. A lone joint at (100.4, 200) gives (100, 200) to (101,
    // 200), which the minimum size below turns into (100, 200) to (120, 220).
    b.Min = {std::floor(b.Min.X), std::floor(b.Min.Y)};
    b.Max = {std::ceil(b.Max.X), std::ceil(b.Max.Y)};
    // A small selection still gets a rectangle one can see: 20 mm up and right of its
    // upper-left corner.
    if (b.Max.X - b.Min.X < 20 || b.Max.Y - b.Min.Y < 20)
        b = {{b.Min.X, b.Max.Y}, {b.Min.X + 20, b.Max.Y + 20}};
    DragRect = QRect(drawing_.ModelToDevice(b.Min), drawing_.ModelToDevice(b.Max)).normalized();
    DragStart = DownPoint;
}

void TOrderForm::mouseMove(QMouseEvent* e)
{
    if (!tracking_)
        return;
    // The button was released without this canvas being told, so the gesture is given up.
    if (!(e->buttons() & Qt::LeftButton)) {
        tracking_ = false;
        return;
    }
    QPoint p = e->position().toPoint();
    // Keeps the point one pixel inside the canvas: 1 to 798 for a width of 800. The inner max
    // keeps the upper bound from falling below the lower one on a tiny canvas, which std::clamp
    // does not allow.
    p.setX(std::clamp(p.x(), 1, std::max(1, canvas_->width() - 2)));
    p.setY(std::clamp(p.y(), 1, std::max(1, canvas_->height() - 2)));
    if (DragMode == 0) {
        const QPoint d = p - DownPoint;
        // A travel of (3, 3) is about 4.2 pixels and still a click; (3, 4) is exactly 5 and starts
        // a drag.
        if (std::hypot(d.x(), d.y()) < DragThreshold)
            return;
        startDrag();
    }
    if (DragMode == 1) {
        DragRect.setBottomRight(p);
    } else {
        // The rectangle moves by the step since the last event, while the shift shown is reckoned
        // from the start of the drag, so rounding does not add up.
        DragRect.translate(p - LastPoint);
        const auto [dx, dy] = editor_.ProposedShift(DragStart.x(), DragStart.y(), p.x(), p.y());
        showStatus(QStringLiteral("dx=") + ShortNumber(dx) + QStringLiteral(" dy=") + ShortNumber(dy));
    }
    LastPoint = p;
    // The drawing gets an ordered copy. DragRect itself keeps its corner at the press, so the band
    // can be pulled in any direction.
    drawing_.DragRect = DragRect.normalized();
    repaint();
}

void TOrderForm::finishRubberBand()
{
    TIzdData& izd = editor_.Model;
    const QRect r = DragRect.normalized();
    // Model Y grows upward and device Y downward, so the bottom left corner on screen holds the
    // smallest model coordinates.
    const TRealPoint a = toModel(r.bottomLeft()), b = toModel(r.topRight());
    auto inside = [&](TRealPoint p) { return p.X >= a.X && p.X <= b.X && p.Y >= a.Y && p.Y <= b.Y; };
    // An element counts only if its whole extent box lies in the band. Touching it is not enough.
    for (TElement& x : izd.Elements)
        if (const std::optional<TBox> box = ExtentBox(izd, x); box && inside(box->Min) && inside(box->Max))
            x.Selected = true;
    for (TJoint& j : izd.Joints)
        if (j.Code.anyPosition() && inside(j.Point1) && (!IsOverlapCode(j.Code) || inside(j.Point2)))
            j.Selected = true;
}

void TOrderForm::mouseRelease(QMouseEvent* e)
{
    tracking_ = false;
    if (DragMode != 0) {
        const int mode = DragMode;
        // Reset before the command runs, because its dialogs process events and a click meanwhile
        // must not find a drag under way.
        DragMode = 0;
        drawing_.DragRect.reset();
        if (mode == 1) {
            finishRubberBand();
        } else {
            showStatus(QString());
            const QPoint p = LastPoint;
            command([this, p] {
                editor_.Scale = drawing_.View.Scale;
                editor_.DragSelection(DragStart.x(), DragStart.y(), p.x(), p.y());
            });
        }
        repaint();
        return;
    }
    // A release after a double click is swallowed once, and the mark is then removed.
    if (e->button() != Qt::LeftButton || clickTaken_) {
        clickTaken_ = false;
        return;
    }
    click();
}

// Toggles the item under the press. Mosquito net labels come first, then joints, then elements.
void TOrderForm::click()
{
    canvas_->setFocus();
    if (!hasElements() || motion_.Active() || DragMode != 0 || calculating_)
        return;
    TIzdData& izd = editor_.Model;
    const TRealPoint at = toModel(DownPoint);
    TElement* net = nullptr;
    const QFontMetrics fm(TProductDrawing::SizeLineFont());
    // Nets are picked by their label, in device pixels, because HitElement() does not look at
    // them. Where labels overlap, the last net in the list wins.
    for (TElement& x : izd.Elements)
        if (x.ElementType == etMosquitoNet &&
            NetLabelBox(drawing_.ModelToDevice(LabelPoint(izd, x)), fm.size(0, QStringLiteral("M")))
                .contains(DownPoint))
            net = &x;
    TJoint* joint = net ? nullptr : HitJoint(izd, at);
    TElement* element = net ? net : joint ? nullptr : HitElement(izd, at);
    // Read before the selection is cleared. A plain click on a selected item therefore leaves
    // nothing selected, even if it was one of several, while with Shift only that item changes.
    const bool wasSelected = joint ? joint->Selected : element ? element->Selected : false;
    if (!ShiftHeld)
        editor_.ClearSelection();
    if (joint && !IsOverlapCode(joint->Code))
        joint->Selected = !wasSelected;
    else if (element)
        element->Selected = !wasSelected;
    repaint();
}

void TOrderForm::mouseDoubleClick(QMouseEvent*)
{
    // The release that ends a double click is no click of its own.
    clickTaken_ = true;
    // Moving the mouse before the second release must not start a drag.
    tracking_ = false;
    if (!hasElements() || DragMode != 0 || calculating_)
        return;
    // The first click of the pair has already changed the selection: with something selected the
    // element properties open, otherwise the joint is changed.
    const bool anySelected = !editor_.Selection().empty();
    command([this, anySelected] {
        if (anySelected) {
            editor_.ApplyElementProperties();
            editor_.ClearSelection();
        } else {
            editor_.ChangeJoint();
        }
    });
}

// Serves Delete when the form itself has the focus. When the canvas has it, its callback takes the
// key and the event does not get here.
void TOrderForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        runCommand(EditorCommand::DeleteElement);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velaris::ui
