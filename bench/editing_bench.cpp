// Time of one editing operation with its undo snapshot and rebuild, against the
// rebuild alone of the same product: dividing an opening and moving an impost (with
// the sash bars lying on it) in a two-sash window and in a 4 × 5 grid of sashes (about
// 120 elements).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "construction/editing.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// Accepts every offered entry; the benchmarks open no other dialog.
class AcceptingDialogs : public EditDialogs {
public:
    int chooseProfileSystem() override { return 1; }
    std::optional<TNewFrameEntry> newFrame() override { return std::nullopt; }
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) override
    {
        return std::make_pair(a, b);
    }
    std::optional<TRealPoint> divideElement(TRealPoint p) override { return p; }
    TMoveEntry move(const TMoveRequest& r) override { return {r.Dx, r.Dy}; }
    std::optional<int> connection(const TConnectionRequest&) override { return std::nullopt; }
    std::optional<int> insert(const TInsertRequest&) override { return std::nullopt; }
    std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties&) override
    {
        return std::nullopt;
    }
    TGlazingBarEntry glazingBars(const TGlazingBarRequest&) override { return {}; }
    std::optional<TFittingsValues> fittings(const TFittingsRequest&) override { return std::nullopt; }
};

void twoSash(Window& w)
{
    w.frame(0, 0, 1400, 1400);
    w.add("IMP", {700, 0}, {700, 1400});
    w.sash(0, 0, 700, 1400, 2);
    w.sash(700, 0, 700, 1400, 3);
}
void gridOfSashes(Window& w) { grid(w, 3000, 2400, 4, 5, true); }

using Build = void (*)(Window&);

struct Bench {
    Window w;
    AcceptingDialogs dialogs;
    RecordingMessages messages;
    TOrderEditor ed{&w.cat, dialogs, messages, true};

    explicit Bench(Build build)
    {
        build(w);
        Rebuild(w.izd);
        ed.Model = w.izd;
        ed.RebuildModel();
    }
    TElement* fill()
    {
        for (TElement& e : ed.Model.Elements)
            if (e.ElementType == etFill)
                return &e;
        return nullptr;
    }
    // The vertical impost nearest the middle of the product.
    TElement* middleImpost()
    {
        TElement* best = nullptr;
        for (TElement& e : ed.Model.Elements)
            if (e.ElementType == etImpost && e.P1.X == e.P2.X
                && (best == nullptr
                    || std::abs(e.P1.X - ed.Model.ProductWidth / 2) < std::abs(best->P1.X - ed.Model.ProductWidth / 2)))
                best = &e;
        return best;
    }
};

void rebuildAlone(benchmark::State& state, Build build)
{
    Bench b(build);
    for (auto _ : state)
        b.ed.RebuildModel();
    state.counters["elements"] = b.ed.Model.Elements.count();
}

void divideOpening(benchmark::State& state, Build build)
{
    Bench b(build);
    const TIzdData start = b.ed.Model;
    for (auto _ : state) {
        state.PauseTiming();
        b.ed.Model = start;
        b.ed.Undo = TOrdUndoData();
        b.ed.ClearSelection();
        b.fill()->Selected = true;
        state.ResumeTiming();
        if (!b.ed.Divide(true))
            state.SkipWithError("the division was refused");
    }
    state.counters["elements"] = start.Elements.count();
}

// The undo snapshot alone: a deep copy of the product.
void snapshotAlone(benchmark::State& state, Build build)
{
    Bench b(build);
    for (auto _ : state) {
        b.ed.PushUndo(QStringLiteral("деление"));
        b.ed.CancelUndo();
    }
}

// The rebuild of the divided product, its new joints still to be connected, as the
// operation runs it.
void rebuildAfterDivision(benchmark::State& state, Build build)
{
    Bench b(build);
    b.fill()->Selected = true;
    b.ed.Divide(true);
    const TIzdData divided = b.ed.Model;
    for (auto _ : state) {
        state.PauseTiming();
        b.ed.Model = divided;
        for (TJoint& j : b.ed.Model.Joints)
            j.Changed = true;
        state.ResumeTiming();
        b.ed.RebuildModel();
    }
}

void moveImpost(benchmark::State& state, Build build)
{
    Bench b(build);
    double dx = 10;
    for (auto _ : state) {
        b.ed.ClearSelection();
        b.middleImpost()->Selected = true;
        if (!b.ed.DragSelection(0, 0, dx, 0))
            state.SkipWithError("the move was refused");
        dx = -dx;
    }
    state.counters["elements"] = b.ed.Model.Elements.count();
}

} // namespace

BENCHMARK_CAPTURE(rebuildAlone, two_sash, twoSash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(divideOpening, two_sash, twoSash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(snapshotAlone, two_sash, twoSash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveImpost, two_sash, twoSash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterDivision, two_sash, twoSash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAlone, grid_4x5_sashes, gridOfSashes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(divideOpening, grid_4x5_sashes, gridOfSashes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(snapshotAlone, grid_4x5_sashes, gridOfSashes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveImpost, grid_4x5_sashes, gridOfSashes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterDivision, grid_4x5_sashes, gridOfSashes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
