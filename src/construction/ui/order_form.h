// TOrderForm: the construction editor window of one product — its model, undo stack
// and drawing, the mouse (selection, rubber band, dragging), the editor commands of
// the main window, the calculation and the close query. Also usable without a window
// (silent batch runs, document sketches).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "construction/ui/editor_commands.h"
#include "catalogue/catalogue.h"
#include "construction/drawing.h"
#include "construction/editing.h"
#include "construction/sash_motion.h"
#include "construction/ui/editor_dialogs.h"

class QMdiArea;
class QMdiSubWindow;
class QScrollArea;

namespace velaris::db {
class TMainData;
}

namespace velaris::ui {

class TOrderCanvas;

class TOrderForm : public QWidget, public EditorCommands {
    Q_OBJECT
public:
    using AddChild = std::function<QMdiSubWindow*(QWidget*)>;

    // Opens the editor of a product in the area (a new product: InvNo 0, OrdNo 0). A
    // product already open brings its window to the front and returns it; a refused
    // invoice lock or a cancelled new product returns nullptr. `addChild` puts the
    // window into the area (the main window's own way), else the area's. A silent
    // editor (batch runs) stays out of the area and hidden; the caller deletes it.
    static TOrderForm* OpenEditor(QMdiArea* area, db::TMainData& data, int InvNo, int InvN, int DepNo, int OrdNo,
                                  bool Silent, const QString& ContNo, const AddChild& addChild = {});
    // An editor with an empty model, not loaded and not shown (document sketches).
    static std::unique_ptr<TOrderForm> CreateHidden(db::TMainData& data);

    TOrderForm(db::TMainData& data, bool silent, QWidget* parent = nullptr);
    ~TOrderForm() override;

    int InvNo = 0;
    int InvN = 0;
    int DepNo = 0;
    int OrdNo = 0;
    QString ContNo;
    double Price = 0, PriceDeal = 0;
    bool ReadOnly = false;
    bool Silent = false;
    bool CalcFailed = false;
    bool ShiftHeld = false;
    int DragMode = 0; // 0 none, 1 rubber band, 2 moving the selection
    QPoint DownPoint, DragStart, LastPoint;
    QRect DragRect;

    TIzdData& Model() { return editor_.Model; }
    TOrderEditor& Editor() { return editor_; }
    TProductDrawing& Drawing() { return drawing_; }
    TOrderCanvas* Canvas() const { return canvas_; }
    bool Modified() const { return editor_.Modified; }
    bool Busy() const { return busy_; }
    bool Calculating() const { return calculating_; }
    // The text this window last put into the status bar.
    const QString& StatusText() const { return status_; }

    // Reads the product of the window's key (Width, Height 0: as stored); a new
    // product asks for its system and its first frame. False when the window is to
    // close (the choice was cancelled).
    bool LoadProduct(double width = 0, double height = 0);
    bool Calculate();
    bool SaveAsStandardScheme();
    void ReportError(const QString& text);
    void SetCaption();
    bool SameProduct(int invNo, int depNo, int ordNo) const;

    // --- EditorCommands
    void runCommand(EditorCommand command) override;
    bool canUndo() const override { return editor_.CanUndo(); }
    bool dimensionLines() const override { return drawing_.View.SizeLines; }
    void setDimensionLines(bool on) override;
    bool sashMotion() const override { return motion_.Active(); }
    void setSashMotion(bool on) override;
    int zoom() const override { return drawing_.View.Zoom; }
    void setZoom(int percent) override;
    void setCommandsListener(std::function<void()> listener) override { listener_ = std::move(listener); }

    // Called when the window becomes (or stops being) the active child.
    void activated(bool active);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs a command unless a calculation is running: shows what it refuses, then
    // brings the status, the drawing and the main window's controls up to date.
    void command(const std::function<void()>& body);
    void afterChange();
    void showStatus(const QString& text);
    void notify();
    void repaint();
    void paint(QPainter& canvas);
    void layoutCanvas();
    void tick();

    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void startDrag();
    void click();
    void finishRubberBand();
    bool hasElements() const { return !editor_.Model.Elements.empty(); }
    TRealPoint toModel(QPoint p) const;

    bool chooseSystemForNew();
    void releaseLock();

    db::TMainData& data_;
    catalogue::DbCatalogue catalogue_;
    TEditorDialogs dialogs_;
    TOrderEditor editor_;
    TProductDrawing drawing_;
    TSashMotion motion_;
    QImage motionFrame_;
    QTimer timer_;
    QScrollArea* scroll_ = nullptr;
    TOrderCanvas* canvas_ = nullptr;
    std::function<void()> listener_;
    QString status_;
    bool busy_ = false;
    bool calculating_ = false;
    bool closePending_ = false;
    bool lockHeld_ = false;
    bool tracking_ = false;
    bool clickTaken_ = false; // by a double click
};

} // namespace velaris::ui
