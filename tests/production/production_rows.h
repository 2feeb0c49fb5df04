// Rows of a test database for the production tests: profile articles, products with
// their production mark and their cut pieces in OrdSpec, written as the calculation
// and the warehouse leave them.
#pragma once

#include <QString>

#include "construction/persistence.h"
#include "db/engine.h"

namespace velaris::production::test {

// Writes single rows straight through the engine, so a test decides exactly what the planner and
// the task writer will read, and reads a product's mark back the same way. The product key ties
// the rows together, but InvSpec holds it as InvNum, Department and OrdNo, while OrdSpec holds it
// as InvNo, DepNo and OrdNo. The tables must exist before the first call.
inline void addArticle(db::Engine& e, const QString& artikl, int elementType = 2, int length1 = 6000, int optim = 1,
                       int typPr = 1)
{
    // Length1 is in millimetres, unlike the metres of OrdSpec.Len, so the default is a bar of 6 m.
    e.insertRow(QStringLiteral("TypeProf"), {{"Artikl", artikl},
                                             {"ElementType", elementType},
                                             {"Length1", length1},
                                             {"Optim", optim},
                                             {"TypPr", typPr},
                                             {"Name", artikl}});
}

inline void addProduct(db::Engine& e, const TProductKey& k, double qty, int made)
{
    e.insertRow(QStringLiteral("InvSpec"),
                {{"InvNum", k.InvNo}, {"Department", k.DepNo}, {"OrdNo", k.OrdNo}, {"Qty", qty}, {"Made", made}});
}

// One OrdSpec line: `qty` pieces of `lenM` metres of element `elemNo`.
inline void addPiece(db::Engine& e, const TProductKey& k, int elemNo, const QString& artikl, double lenM, double alp1,
                     double alp2, double qty = 1)
{
    // ConsNo is fixed at 1, so elemNo is what tells the pieces of one product apart. Len goes in
    // unconverted: 1.48 here is a piece of 1480 mm in the task.
    e.insertRow(QStringLiteral("OrdSpec"), {{"InvNo", k.InvNo},
                                            {"DepNo", k.DepNo},
                                            {"OrdNo", k.OrdNo},
                                            {"ElemNo", elemNo},
                                            {"ConsNo", 1},
                                            {"Artikl", artikl},
                                            {"Qty", qty},
                                            {"Len", lenM},
                                            {"Width", 0},
                                            {"Radius", 0},
                                            {"GlassNo", 0},
                                            {"Alp1", alp1},
                                            {"Alp2", alp2},
                                            {"Dop", 0}});
}

inline int madeOf(db::Engine& e, const TProductKey& k)
{
    // Queries the stored mark on each call, so a test sees what reached the database and not what
    // a window holds.
    return e
        .scalar(QStringLiteral("SELECT Made FROM InvSpec WHERE InvNum=:I AND Department=:D AND OrdNo=:O"),
                {{"I", k.InvNo}, {"D", k.DepNo}, {"O", k.OrdNo}})
        .toInt();
}

} // namespace velaris::production::test
