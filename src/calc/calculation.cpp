/*
 * Takes one product from its geometry to a priced, saved specification. Run first settles the
 * inserts and stops before any later stage if a profile is left without one; otherwise the stages
 * append lines to the specification held by a shared CalcRun, whose failure flag makes the
 * remaining stages and the save drop out. Scheme mode skips the stages that add articles but still
 * goes through the save step. Totals, lines and failure text end up in the object's public fields
 * for the caller.
 */
#include "calc/calculation.h"

#include "calc/connection_stage.h"
#include "calc/fittings_stage.h"
#include "calc/insert_choice.h"
#include "calc/insert_stage.h"
#include "calc/pricing.h"
#include "db/engine.h"

#include <set>

namespace velaris::calc {

TCalculation::TCalculation(db::Engine* engine, TIzdData& izd, catalogue::CalcCatalogue& catalogue,
                           CalcReporter& reporter, CalcModes m)
    : modes(m), engine_(engine), izd_(izd), catalogue_(catalogue), reporter_(reporter)
{
}

int TCalculation::progressMaximum() const
{
    // Constructions sharing a ConsNo count once. With 4 elements, 4 joints and 1 construction with
    // fittings the sum is 164 + 4 + 1 + 30 = 199, and 1.1 times that, truncated, gives 218.
    std::set<int> withFittings;
    for (const TConstruction& c : izd_.Constructions)
        if (c.FurnNo >= 1)
            withFittings.insert(c.ConsNo);
    const double estimate = 1.1 * (41.0 * double(izd_.Elements.size()) + double(izd_.Joints.size()) +
                                   double(izd_.Constructions.size()) + 30.0 * double(withFittings.size()));
    return int(estimate);
}

bool TCalculation::Run(TProductKey& key)
{
    ProductView product(izd_);
    CalcRun run(product, catalogue_, reporter_);
    CalcFailed = false;
    FailText.clear();
    reporter_.status(QString());
    reporter_.progress(0);

    // A standard scheme stored from another product becomes the department's next one.
    if (modes.SchemeMode && !(key.InvNo == 0 && key.DepNo >= 1 && key.OrdNo >= 1)) {
        // The key belongs to the caller, who sees these zeros; DepNo is kept.
        key.InvNo = 0;
        key.OrdNo = 0;
    }

    const int cls = shapeClass(izd_);
    ShapeCoef = engine_ ? shapeCoef(cls, *engine_) : 1;
    const int maximum = progressMaximum();
    reporter_.setProgressMaximum(maximum);

    reporter_.status(QStringLiteral("Рассчитываются вставки и арматура"));
    const bool chosen = ChooseInserts(product, catalogue_, reporter_);
    bool undefined = !chosen;
    for (const InsertChoice& i : product.inserts)
        if (i.Elem && IsProfile(*i.Elem) && i.VklNo <= 0)
            undefined = true;
    for (const TElement* e : product.elements)
        if (IsProfile(*e) && !product.insertOf(*e))
            undefined = true;
    if (undefined) {
        run.fail(QStringLiteral("Есть неопределенные вставки/арматура"));
        CalcFailed = true;
        FailText = run.FailText;
        reporter_.status(QString());
        return false;
    }

    if (!modes.SchemeMode) {
        if (!run.CalcFailed)
            CalcInserts(run);
        if (!run.CalcFailed)
            CalcGlazingBars(run);
        reporter_.status(QStringLiteral("Рассчитывается фурнитура"));
        if (!run.CalcFailed)
            CalcFittings(run);
        reporter_.status(QStringLiteral("Рассчитываются соединения"));
        if (!run.CalcFailed)
            CalcConnections(run);
    }
    // Copied before the save and whatever the outcome, so after a failed stage this holds the
    // lines built up to then.
    SpecLines = run.spec.lines();

    reporter_.status(QStringLiteral("Сохраняется спецификация"));
    if (!run.CalcFailed) {
        SaveOptions options;
        options.SchemeMode = modes.SchemeMode;
        options.NoSaveMode = modes.NoSaveMode;
        options.ShapeCoef = ShapeCoef;
        options.onStage = onSaveStage;
        options.currentDepartment = currentDepartment;
        options.employee = employee;
        const SaveResult r = SaveSpecification(run, engine_, izd_, key, options);
        PriceTotal = r.PriceTotal;
        DealTotal = r.DealTotal;
        CurShortName = r.CurShortName;
    }
    reporter_.status(QString());
    // Read after the save, which works on the same run and can fail it too.
    CalcFailed = run.CalcFailed;
    FailText = run.FailText;
    if (CalcFailed && FailText.isEmpty())
        FailText = QStringLiteral("Произошел сбой в вычислениях");
    reporter_.progress(maximum);
    return !CalcFailed;
}

} // namespace velaris::calc
