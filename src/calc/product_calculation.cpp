/*
 * Guards and runs the calculation of one product and gathers its outcome into a single result.
 * Blocking conditions are checked first, so a refused product never reaches TCalculation;
 * afterwards the figures and merged lines are copied out, and a stored product may also be checked
 * against the stock.
 */
#include "calc/product_calculation.h"

#include "platform/messages.h"
#include "platform/rounding.h"

namespace velaris::calc {

QString calculationBlocker(const TIzdData& izd)
{
    if (!izd.ContoursClosed)
        return QStringLiteral("Есть незамкнутые контуры");
    // Only the first joint without a connection is reported, and a joint side without an element
    // shows an empty article.
    for (const TJoint& j : izd.Joints)
        if (j.ConNo <= 0)
            return QStringLiteral("Отсутствует соединение: Артикулы ") + (j.ElemA ? j.ElemA->Artikl : QString()) +
                   QStringLiteral(" и ") + (j.ElemB ? j.ElemB->Artikl : QString()) + QStringLiteral("\rугол ") +
                   QString::number(Round(j.Angle)) + QStringLiteral("°");
    return {};
}

// The catalogue lives for this call only, so nothing read is reused by the next one.
ProductCalcResult CalculateProduct(db::Engine& engine, TIzdData& izd, TProductKey& key, CalcModes modes,
                                   CalcReporter& reporter, const CalcOwner& owner)
{
    catalogue::CalcCatalogue catalogue(engine);
    return CalculateProduct(engine, izd, key, modes, reporter, catalogue, owner);
}

ProductCalcResult CalculateProduct(db::Engine& engine, TIzdData& izd, TProductKey& key, CalcModes modes,
                                   CalcReporter& reporter, catalogue::CalcCatalogue& catalogue, const CalcOwner& owner)
{
    ProductCalcResult r;
    r.failText = calculationBlocker(izd);
    if (!r.failText.isEmpty()) {
        reporter.failure(r.failText);
        return r;
    }
    // A shared catalogue keeps counting across runs, so the difference gives this run's reads: 40
    // before and 52 after make 12.
    const int readsBefore = catalogue.roundTrips();
    TCalculation calc(&engine, izd, catalogue, reporter, modes);
    calc.currentDepartment = owner.department;
    calc.employee = owner.employee;
    // Run may fill in the key, which the stock check below relies on. The figures are copied even
    // after a failure, so callers must look at ok first.
    r.ok = calc.Run(key);
    r.failText = calc.FailText;
    r.PriceTotal = calc.PriceTotal;
    r.DealTotal = calc.DealTotal;
    r.ShapeCoef = calc.ShapeCoef;
    r.CurShortName = calc.CurShortName;
    r.lines = mergeOnKey(calc.SpecLines);
    r.roundTrips = catalogue.roundTrips() - readsBefore;
    // A stored calculation ends with the stock check when "Пров.склад" asks for it.
    if (r.ok && !modes.SchemeMode && !modes.NoSaveMode && warehouse::stockCheckEnabled(engine))
        r.stockShortages = warehouse::productShortages(engine, {key.InvNo, key.DepNo, key.OrdNo});
    return r;
}

} // namespace velaris::calc
