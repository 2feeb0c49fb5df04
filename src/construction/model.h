// The construction of one product in memory: its six record lists and the model
// operations shared by the editor, the rebuild and the calculation.
#pragma once

#include <QString>
#include <vector>

#include "construction/element.h"
#include "construction/joint_code.h"
#include "construction/real_point.h"
#include "construction/record_list.h"

namespace velaris {

namespace catalogue {
class Catalogue;
}
class ModelDialogs;

struct TJoint {
    TElement* ElemA = nullptr;
    TElement* ElemB = nullptr;
    int ConNo = 0;     // chosen connection, 0 = none
    TRealPoint Point1; // meeting point; overlap start
    TRealPoint Point2; // overlap end
    JointCode Code;    // low nibble ElemA, high nibble ElemB
    double Size1 = 0;
    bool HasConnection = false;
    double Angle = 0;
    bool Seen = false; // scratch flag of the rebuild
    bool Selected = false;
    bool Changed = false; // connection must be chosen again
    bool Biss = false;
};

struct TElemInsert {
    TElement* Elem = nullptr;
    int VklNo = -1; // -1 = choose automatically
    bool Fixed = false;
};

struct TGlassPoint {
    int GlassNo = 0;
    TRealPoint P;
    TRealPoint CornPoint; // derived glass corner
    TRealPoint CenPoint;  // centre of the arc segment starting here
    double R = 0;         // 0 = straight segment
    double R1 = 0;        // derived glass radius
    bool Clockw = false;
};

// Derived opening-kind flags of a construction.
constexpr int OpenKindTilt = 0x11;
constexpr int OpenKindTurn = 0x22;
constexpr int OpenKindOnMullion = 0x44;

struct TConstruction {
    int ConsNo = 0;
    TElement* AxisElem = nullptr; // hinge side of this axis
    double MinAl = 0, MaxAl = 0;  // radians
    int FurnNo = 0;               // 0 = no fittings
    TElement* HandleElem = nullptr;
    bool FixRuch = true; // handle at the middle of its side
    int HRuch = 0;
    QString ArtRuch;
    QString ArtPetl;
    TRealPoint HandlePoint;  // derived
    TRealPoint AxisOpposite; // derived
    int OpenKind = 0;        // derived
    double Area = 0;         // derived, m²
    double GlassWeight = 0;  // derived
    int W = 0, H = 0;
    bool NeedsAxes = false;
    int Color = UnknownArticleColor;
};

// Alignment flags of a glazing-bar layout (6 bits).
enum TBarAlign : int {
    baLeft = 1,
    baRight = 2,
    baHCentre = 4,
    baTop = 8,
    baBottom = 16,
    baVCentre = 32,
};
constexpr int BarAlignMask = 0x3F;

struct TGlazingBar {
    QString Artikl;
    TElement* Fill = nullptr;
    double Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
    int Rotation = 0;
    double BarWidth = 0;
    int Color = UnknownArticleColor;
    int Align = 0;
};

class TIzdData {
public:
    RecordList<TElement> Elements;
    RecordList<TJoint> Joints;
    RecordList<TGlassPoint> GlassPoints;
    RecordList<TElemInsert> Inserts;
    RecordList<TConstruction> Constructions;
    RecordList<TGlazingBar> GlazingBars;

    // Product-level state kept with the construction so that snapshots and headless
    // callers carry it along.
    int SysNo = 0;             // profile system
    double MinX = 0, MinY = 0; // product box (0, 0 after normalising)
    double ProductWidth = 0, ProductHeight = 0;
    bool ContoursClosed = true;      // maintained by the rebuild
    bool ConstructionErrors = false; // a sash contour could not be walked
    bool Loading = false;            // the product is being loaded (no new-frame dialog)

    // Where profile data, connections and fittings are read, and who answers the
    // model's questions. Not owned; copies share them.
    catalogue::Catalogue* catalogue = nullptr;
    ModelDialogs* dialogs = nullptr;

    TIzdData() = default;
    TIzdData(catalogue::Catalogue* cat, ModelDialogs* dlg) : catalogue(cat), dialogs(dlg) {}
    // Copies duplicate every record in list order and re-point references to the
    // element at the same list position in the copy.
    TIzdData(const TIzdData& other);
    TIzdData& operator=(const TIzdData& other);
    TIzdData(TIzdData&&) noexcept = default;
    TIzdData& operator=(TIzdData&&) noexcept = default;

    // Empties all six lists.
    void clear();

    // Fills the element's profile data from another element with the same article
    // or from the catalogue; true when the data changed.
    bool AssignProfileData(TElement& e);
    // New element of the kind at the head of Elements; throws UserError when the
    // profile system has no article of that kind.
    TElement& NewElement(int kind);
    QString DefaultArticle(int kind);
    TConstruction& NewConstruction();
    void NumberElements();

    // Next joint after `after` (or from the head) matching e and code; only joints
    // with Seen set count.
    TJoint* FindJoint(const TElement& e, JointCode code, const TJoint* after = nullptr) const;
    TJoint* FindJointOf(const TElement& a, const TElement& b) const;

    // Area in m² of the construction's outline, signed by its sense. A contour that
    // is broken or does not come back within as many steps as there are elements
    // clears ContoursClosed and gives 0.
    double ConstructionArea(int consNo);
    double ConstructionWeight(int consNo) const;

    // Removes every joint that refers to e.
    void DropJoints(const TElement& e);
    // Deletes an element with its joints and insert choices and clears every other
    // reference to it (axes, handle sides, glazing-bar fills).
    void RemoveElement(const TElement& e);

    TElement* FindElement(int elNo);
    const TElement* FindElement(int elNo) const;
    int MaxElNo() const;

private:
    void copyFrom(const TIzdData& other);
    const TJoint* outlineJointAtP2(const TElement& e, const TElement& start) const;
    double weighConstruction(int no, std::vector<int>& counted) const;
};

// The outline points of one glass, in list order.
std::vector<const TGlassPoint*> GlassRun(const TIzdData& izd, int glassNo);
// The glass corner a glass point stands for: its own point where no corner is derived.
TRealPoint GlassCorner(const TGlassPoint& g);

// Centre of a profile piece's outline (label and construction drawing points).
TRealPoint PieceCentre(const TElement& e);

} // namespace velaris
