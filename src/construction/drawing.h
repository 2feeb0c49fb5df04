// The drawing of a product onto any canvas: the fit of the product into the canvas,
// the model-to-device conversions, and the pass that draws elements, fills, nets,
// symbols, joint marks and size lines. QtGui only, so it draws headless.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "construction/model.h"
#include "construction/sash_motion.h"

class QPainter;
class QPaintDevice;
class QFont;
class QPolygon;

namespace velaris {

// Zoom of the editor window in percent: at least 100, and at most 1000 so that the
// zoomed canvas cannot exhaust memory.
constexpr int MinDrawZoom = 100;
constexpr int MaxDrawZoom = 1000;

// View state the editor keeps for its construction.
struct TDrawView {
    int Zoom = 100;
    double Scale = 1;             // pixels per millimetre of the current fit
    int OffsetX = 0, OffsetY = 0; // device position of the model origin
    int FitW = -1, FitH = -1;     // canvas size of the last fit
    bool FitNeeded = true;
    bool SizeLines = true;
    bool OpeningSymbols = true;
    int RowsHeight = 0, ColumnsWidth = 0;
    double ViewDistance = 0; // eye distance of the sash-motion perspective, mm
    double ViewCentreX = 0, ViewCentreY = 0;
    QColor Background;
    bool Detailed = false; // setting "Детальн.прорисовка"
};

// Colours of articles are stored with red in the low byte (0x800000 is navy).
QColor ArticleColor(int bgr);
constexpr int NavyColor = 0x800000;
constexpr int RedColor = 0x0000FF;

// Whether the setting "Детальн.прорисовка" turns the detailed drawing on: any value
// other than "Нет".
bool DetailedDrawing(const QString& settingText);

// The editor panel size for a zoom: the client area at 100 %, scaled above.
QSize ZoomedCanvasSize(QSize client, int zoom);

// --- arcs ------------------------------------------------------------------------------

// The polyline of the arc about `centre` from `from` to `to` in the given sense, both
// ends included: Round(scale · s / 3) points, s being the arc's extent on a circle of 4R
// per turn, but never fewer than two segments (and a bounded number). A sweep that
// vanishes stays a short arc unless the arc is longer than a half circle. Throws
// UserError "Не могу нарисовать дугу" when no point can be computed.
std::vector<TRealPoint> ArcPoints(TRealPoint centre, TRealPoint from, TRealPoint to, bool clockwise, bool more180,
                                  double scale);

// --- glazing bars --------------------------------------------------------------------

// The most bars one direction of a layout may draw: a tiny step must not hang the editor.
constexpr int MaxBarsPerDirection = 100;

// Distances of the bar lines from the low edge (left or bottom) across a length:
// with a step (step > 0) the first lies at d — the step when aligned to the low edge,
// the remainder when aligned to the high edge, half the remainder when centred (a first
// distance of 0 becomes the step) — and further bars follow every step while inside;
// with a count n (count > 0) every length/n.
enum class TBarSide { Low, High, Centred };
std::vector<double> BarOffsets(double length, double step, double count, TBarSide align);

// --- size lines ------------------------------------------------------------------------

// Coordinates measured by the size lines, rounded to 0.1 mm, distinct by at least 0.1,
// ascending.
struct TSizeValues {
    std::vector<double> X, Y;
};
TSizeValues SizeLineValues(const TIzdData& izd);
// Row k (or column k) measures from the first value to the (k + 1)-th; its text is the
// length in the Russian number format without a trailing ",0".
struct TSizeRow {
    double From = 0, To = 0;
    QString Text;
};
std::vector<TSizeRow> SizeRows(const std::vector<double>& values);

// --- callouts ------------------------------------------------------------------------

// Places a label box of the text size left of the device anchor p, moved upward past
// every placed box it meets, and appends it to `placed`.
QRect PlaceCallout(QPoint p, QSize text, std::vector<QRect>& placed);
// The label box of a mosquito net: right of and above its label point.
QRect NetLabelBox(QPoint p, QSize textOfM);

// The fill of the opening a mosquito net covers: same construction, same light box.
const TElement* NetFill(const TIzdData& izd, const TElement& net);

// The anchor of labels on an element (callouts, split dialog).
TRealPoint LabelPoint(const TIzdData& izd, const TElement& e);

// --- the drawing -----------------------------------------------------------------------

class TProductDrawing {
public:
    explicit TProductDrawing(TIzdData& izd);

    TDrawView View;
    // The sash motion being shown, none when at rest (owned by the editor).
    TSashMotion* Motion = nullptr;
    // The dashed rectangle of a mouse drag in progress (device).
    std::optional<QRect> DragRect;
    // Repaints the canvas after a view change (the editor's paint box).
    std::function<void()> Repaint;

    // Draws the whole product into a canvas of W × H pixels. An arc that cannot be
    // drawn throws UserError "Не могу нарисовать дугу"; the painter is left as it was.
    void DrawProduct(QPainter& canvas, int W, int H);
    void DrawProduct(QPaintDevice& device, int W, int H);

    QPoint ModelToDevice(TRealPoint p) const;
    TRealPoint DeviceToModel(double sx, double sy) const;
    // ModelToDevice after the rotation of the sash motion being drawn.
    QPoint ProjectPoint(TRealPoint p) const;

    // Draws a label left of the anchor and records its box in `placed`; returns the box.
    QRect Callout(QPainter& canvas, TRealPoint anchor, std::vector<QRect>& placed, const QString& text);
    // Radius callouts of a document sketch.
    void DrawRadii(QPainter& canvas);

    void SetZoom(int percent);
    void SetSizeLines(bool on);

    // The fit for a canvas of W × H (run by DrawProduct when needed).
    void Fit(QPainter& canvas, int W, int H);

    // Font of the size lines and the fit's margins; a pixel size, so that every device
    // (screen, image, SVG) lays the size lines out alike.
    static QFont SizeLineFont();

    TIzdData& izd() { return izd_; }
    const TIzdData& izd() const { return izd_; }

private:
    void drawConstructions(QPainter& canvas);
    void drawConstruction(QPainter& canvas, const TConstruction* c, int consNo);
    void drawElement(QPainter& canvas, const TElement& e);
    void drawElementWith(QPainter& canvas, const TElement& e, bool selected);
    void drawGlazingBars(QPainter& canvas, const TElement& fill);
    void drawNets(QPainter& canvas, bool labels);
    void drawOpeningSymbol(QPainter& canvas, const TConstruction& c);
    void drawFittingSymbols(QPainter& canvas, int consNo);
    void drawJointMarks(QPainter& canvas);
    void drawDragRect(QPainter& canvas);
    // Draws (or only measures, filling RowsHeight and ColumnsWidth) the size lines.
    void sizeLines(QPainter& canvas, bool measureOnly);

    // Model outline of an element (closed polygon, arcs as polylines).
    std::vector<TRealPoint> elementOutline(const TElement& e) const;
    std::vector<TRealPoint> glassOutline(const TElement& fill) const;
    QPolygon project(const std::vector<TRealPoint>& points) const;

    TIzdData& izd_;
    // The rotation ProjectPoint applies while one construction of the motion is drawn.
    std::optional<TSashRotation> rotation_;
    int rotatedConsNo_ = 0;
};

} // namespace velaris
