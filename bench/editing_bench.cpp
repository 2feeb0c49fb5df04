// Time of one editing operation (dividing an opening; moving an impost with the sash
// bars lying on it) including its undo snapshot and rebuild, in a two-sash window and
// in a 4 × 5 grid of sashes (about 120 elements), against two rebuilds of the same
// product: of the unchanged product (rebuildUnchanged: the goal's denominator), and
// of the product as the operation hands it to its rebuild (rebuildAfterDivision,
// rebuildAfterMove: new joints to connect, fills to place again), which shows the
// operation's own overhead. Each timed region is measured on the thread's CPU clock
// around exactly the work named, so resetting the product between iterations is not
// counted and costs no pause of the timer. The undo stack is kept across iterations,
// as in an editor after its first ten steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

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
            if (e.ElementType == etImpost && e.P1.X == e.P2.X &&
                (best == nullptr ||
                 std::abs(e.P1.X - ed.Model.ProductWidth / 2) < std::abs(best->P1.X - ed.Model.ProductWidth / 2)))
                best = &e;
        return best;
    }
};

// CPU time of this thread in seconds.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `timed` once per iteration after the untimed `prepare`, reporting the time of
// `timed` alone.
template <class Prepare, class Timed>
void measure(benchmark::State& state, Prepare prepare, Timed timed)
{
    for (auto _ : state) {
        prepare();
        const double t0 = threadSeconds();
        timed();
        state.SetIterationTime(threadSeconds() - t0);
    }
}

// Records the division line the operation proposes, and takes it.
class RecordingDialogs : public AcceptingDialogs {
public:
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) override
    {
        line = {a, b};
        return line;
    }
    std::pair<TRealPoint, TRealPoint> line;
};

void rebuildUnchanged(benchmark::State& state, Build build)
{
    Bench b(build);
    measure(
        state, [] {}, [&] { b.ed.RebuildModel(); });
    state.counters["elements"] = b.ed.Model.Elements.count();
}

void divideOpening(benchmark::State& state, Build build)
{
    Bench b(build);
    const TIzdData start = b.ed.Model;
    measure(
        state,
        [&] {
            b.ed.Model = start;
            b.ed.ClearSelection();
            b.fill()->Selected = true;
        },
        [&] {
            if (!b.ed.Divide(true))
                state.SkipWithError("the division was refused");
        });
    state.counters["elements"] = start.Elements.count();
}

// The rebuild that the division runs: the product with the new impost across the
// opening, as the operation builds it, before anything is derived for it.
void rebuildAfterDivision(benchmark::State& state, Build build)
{
    Bench b(build);
    RecordingDialogs recording;
    TOrderEditor probe{&b.w.cat, recording, b.messages, false};
    probe.Model = b.ed.Model;
    TElement* fill = nullptr;
    for (TElement& e : probe.Model.Elements)
        if (e.ElementType == etFill && fill == nullptr)
            fill = &e;
    fill->Selected = true;
    const int consNo = fill->ConstNo;
    if (!probe.Divide(true)) {
        state.SkipWithError("the division was refused");
        return;
    }
    TIzdData changed = b.ed.Model;
    TElement& imp = changed.NewElement(etImpost);
    imp.P1 = recording.line.first;
    imp.P2 = recording.line.second;
    imp.ConstNo = consNo;
    changed.AssignProfileData(imp);
    measure(
        state, [&] { b.ed.Model = changed; }, [&] { b.ed.RebuildModel(); });
}

// The undo snapshot alone: a deep copy of the product onto the stack.
void snapshotAlone(benchmark::State& state, Build build)
{
    Bench b(build);
    measure(
        state, [&] { b.ed.CancelUndo(); }, [&] { b.ed.PushUndo(QStringLiteral("деление")); });
}

void moveImpost(benchmark::State& state, Build build)
{
    Bench b(build);
    double dx = 10;
    measure(
        state,
        [&] {
            b.ed.ClearSelection();
            b.middleImpost()->Selected = true;
        },
        [&] {
            if (!b.ed.DragSelection(0, 0, dx, 0))
                state.SkipWithError("the move was refused");
            dx = -dx;
        });
    state.counters["elements"] = b.ed.Model.Elements.count();
}

// The rebuild that the move runs: the product with the impost and what hangs on it
// moved by the operation's own building block, its joints marked for new connections.
void rebuildAfterMove(benchmark::State& state, Build build)
{
    Bench b(build);
    b.ed.ClearSelection();
    b.middleImpost()->Selected = true;
    if (!b.ed.MoveSelection(10, 0)) {
        state.SkipWithError("the move was refused");
        return;
    }
    const TIzdData changed = b.ed.Model;
    measure(
        state, [&] { b.ed.Model = changed; }, [&] { b.ed.RebuildModel(); });
}

} // namespace

BENCHMARK_CAPTURE(rebuildUnchanged, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(divideOpening, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterDivision, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveImpost, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterMove, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(snapshotAlone, two_sash, twoSash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildUnchanged, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(divideOpening, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterDivision, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveImpost, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebuildAfterMove, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(snapshotAlone, grid_4x5_sashes, gridOfSashes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
