// Products for the stage tests, drawn in the editor's model over the in-memory
// catalogue of the construction tests (construction/window_fixtures.h: frame RAMA 60
// wide with mitred corners of connection 1, impost IMP, sash STV, glass GLASS) and
// rebuilt as the editor leaves them; the stages then run on the calculation's view.
#pragma once

#include <optional>
#include <vector>

#include "calc/calc_run.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"

namespace velaris::calc::test {

struct ModelProduct : fixtures::Window {
    // The view of the rebuilt product, numbered as the calculation numbers it; made on
    // first use, so that a test draws (and may change the catalogue) before.
    ProductView& view()
    {
        if (!view_) {
            rebuild();
            view_.emplace(izd);
        }
        return *view_;
    }
    // Rebuilds once, before the view is taken (a test may then set what the editor sets).
    void rebuild()
    {
        if (rebuilt_)
            return;
        TRebuildOptions silent;
        silent.Silent = true;
        Rebuild(izd, silent);
        rebuilt_ = true;
    }
    // Lines a stage adds, oldest first, with the run's failure.
    template <class Stage>
    std::vector<TSpecLine> run(catalogue::CalcCatalogue& cat, Stage stage, bool* failed = nullptr,
                               QString* text = nullptr)
    {
        CalcReporter reporter;
        CalcRun r(view(), cat, reporter);
        stage(r);
        if (failed)
            *failed = r.CalcFailed;
        if (text)
            *text = r.FailText;
        return {r.spec.lines().rbegin(), r.spec.lines().rend()};
    }
    // The joints between the two articles get connection `conNo`, mitred or butt.
    void useConnection(const QString& art1, const QString& art2, int conNo, bool biss)
    {
        for (auto& c : cat.connects)
            if (c.Artikl1 == art1 && c.Artikl2 == art2) {
                c.ConNo = conNo;
                c.Name.clear();
                c.Biss = biss;
            }
        cat.forget();
    }

private:
    bool rebuilt_ = false;
    std::optional<ProductView> view_;
};

} // namespace velaris::calc::test
