// The entries the editing operations ask of the user: one interface that the editor
// window answers with its dialogs and tests or headless callers with scripted answers.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "construction/contours.h"
#include "construction/model_dialogs.h"
#include "construction/real_point.h"

namespace velaris {

// New frame: width and height in mm (already rounded to 0.1 mm by the dialog).
struct TNewFrameEntry {
    double W = 0;
    double H = 0;
};

// The move dialog's inputs: the proposed shift, the selection's distances from the
// left and bottom edges, the spans to the right and top edges and which edge pairs apply.
struct TMoveRequest {
    double Dx = 0, Dy = 0;
    double Left = 0, Bottom = 0;
    double Width = 0, Height = 0; // ProductWidth, ProductHeight
    bool CommonX = false, CommonY = false;
};
struct TMoveEntry {
    double Dx = 0, Dy = 0;
};

// The connection dialog: two articles, the angle text, the seam length and the names
// of the fitting connections with the current one.
struct TConnectionRequest {
    QString Artikl1, Artikl2;
    QString AngleText; // whole degrees + "°"
    int SeamLength = 0;
    QStringList Names;
    int Current = -1; // index into Names, -1 when the joint's connection is not listed
};

// The insert dialog: what the insert query of the element needs; the answer is the
// chosen insert number, none on cancel.
struct TInsertRequest {
    int VklNo = -1;
    QString Artikl;
    int Len = 0;
    int Alp = 0;
    int Rad = 0;
    double S = 0; // area of the construction
    double P = 0; // glass weight of the construction
    int Kr = 0;
    int KrSht = 0;
};

// The element property dialog: the values of the selection, each with its common
// flag; the answer carries only what is to be applied.
struct TElementProperties {
    QString Artikl;
    int ElementType = 0;
    TRealPoint P1, P2;
    double R = 0;
    bool More180 = false, ArcClockw = true;
    bool CommonArtikl = true, CommonType = true, CommonP1X = true, CommonP1Y = true, CommonP2X = true, CommonP2Y = true,
         CommonR = true, CommonArcFlags = true;
    bool HasFill = false; // coordinates and arc values are disabled
    double FillArea = 0;  // m², shown for fills
};
struct TElementPropertiesEntry {
    std::optional<QString> Artikl;
    std::optional<int> ElementType;
    std::optional<double> P1X, P1Y, P2X, P2Y, R;
    std::optional<bool> More180, ArcClockw;
};

// The glazing-bar dialog for the selected fills. Numbers not given are −1.
struct TGlazingBarRequest {
    int SysNo = 0;
    bool AllHaveLayout = true; // else every field is required
};
struct TGlazingBarEntry {
    enum Action { Cancel, Apply, Remove } action = Cancel;
    QString Artikl; // empty: keep the article
    double BarWidth = 0;
    int Color = 0;
    double CountW = -1, StepW = -1; // across the width: a cell count or a step
    double CountH = -1, StepH = -1; // in height
    int Align = 0;                  // TBarAlign flags
};

// The fittings dialog of one sash.
struct TFittingsValues {
    int FurnNo = 0;
    QString ArtRuch, ArtPetl;
    int HRuch = 0;
    bool FixRuch = true;
    TRealPoint HandlePoint;
    int Color = 0;
};
struct TFittingsRequest {
    std::vector<TSashSide> Sides;
    TFittingsValues Values;
};

class EditDialogs : public ModelDialogs {
public:
    // "Параметры новой рамы"; none on cancel.
    virtual std::optional<TNewFrameEntry> newFrame() = 0;
    // "Делим контур": the proposed ends of the dividing line, none on cancel.
    virtual std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) = 0;
    // "Деление элемента": the proposed point, none on cancel.
    virtual std::optional<TRealPoint> divideElement(TRealPoint proposed) = 0;
    // "Перемещаем элементы и соединения"; cancel is a zero move.
    virtual TMoveEntry move(const TMoveRequest& request) = 0;
    // "Соединение": the chosen name's index, none on cancel.
    virtual std::optional<int> connection(const TConnectionRequest& request) = 0;
    // "Арматура, вставки": the chosen insert, none on cancel.
    virtual std::optional<int> insert(const TInsertRequest& request) = 0;
    // "Свойства элемента": what to apply, none on cancel.
    virtual std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties& values) = 0;
    // "Свойства раскладки".
    virtual TGlazingBarEntry glazingBars(const TGlazingBarRequest& request) = 0;
    // "Фурнитура": the new values, none on cancel.
    virtual std::optional<TFittingsValues> fittings(const TFittingsRequest& request) = 0;

    // Editing operations never let the rebuild ask this; they ask for a new frame
    // themselves once they are over.
    void productEmptied(TIzdData&) override {}
};

} // namespace velaris
