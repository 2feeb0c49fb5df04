// Time of drawing a product (editor canvas, a ten-times zoomed canvas, the stored SVG
// pictures) against the rebuild of the same product, which runs before every repaint.
#include <benchmark/benchmark.h>

#include "gui_bench_main.h"
#include <QImage>
#include <QPainter>

#include "construction/drawing.h"
#include "construction/drawing_fixtures.h"
#include "construction/product_pictures.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

using Build = void (*)(DrawingWindow&);

void gridOfSashes(DrawingWindow& w)
{
    grid(w, 3000, 2400, 3, 4, true);
    w.rebuild();
}

// Argument 0 takes the two-sash window and any other value the grid. The casts give both branches
// the one pointer type that is returned.
Build product(const benchmark::State& state)
{
    return state.range(0) == 0 ? Build(twoSashWindow) : Build(gridOfSashes);
}

void BM_Rebuild(benchmark::State& state)
{
    DrawingWindow w;
    product(state)(w);
    // The product is not reset between iterations, so each rebuild starts from the result of the
    // one before.
    for (auto _ : state) {
        Rebuild(w.izd);
        benchmark::ClobberMemory();
    }
}

void BM_DrawCanvas(benchmark::State& state)
{
    DrawingWindow w;
    product(state)(w);
    // The second argument is the image height and the width is 4/3 of it: 600 gives 800 × 600, and
    // 6000 gives 8000 × 6000, a hundred times the pixels.
    const int side = static_cast<int>(state.range(1));
    QImage image(side * 4 / 3, side, QImage::Format_RGB32);
    TProductDrawing drawing(w.izd);
    for (auto _ : state) {
        // Clearing the image and opening the painter are timed with the drawing. The painter ends
        // with the iteration, before the next fill touches the image.
        image.fill(Qt::white);
        QPainter canvas(&image);
        drawing.DrawProduct(canvas, image.width(), image.height());
    }
}

void BM_SchemePictures(benchmark::State& state)
{
    DrawingWindow w;
    product(state)(w);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawSchemePictures(w.izd, false));
}

} // namespace

BENCHMARK(BM_Rebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The zoomed size runs for the grid alone, so its two rows differ only in canvas size.
BENCHMARK(BM_DrawCanvas)->Args({0, 600})->Args({1, 600})->Args({1, 6000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchemePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return velaris::bench::RunWithGuiApplication(argc, argv); }
