// Reference pictures: five products drawn offscreen and compared with the stored PNGs
// pixel by pixel within a small tolerance. VELARIS_UPDATE_GOLDEN=1 writes them anew
// (look at every one before committing it).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <functional>

#include "construction/drawing.h"
#include "construction/drawing_fixtures.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// The directory comes from a source path set at compile time, so reference pictures are read from
// and written to the source tree, whatever the working directory of the run.
QString goldenDir() { return QStringLiteral(VELARIS_SOURCE_DIR "/tests/construction/golden"); }

// The View switches are set before DrawProduct, which fits the product into the given size. The
// white fill matters because a new QImage holds undefined pixels.
QImage render(TIzdData& izd, QSize size, bool sizeLines)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    TProductDrawing drawing(izd);
    drawing.View.SizeLines = sizeLines;
    drawing.View.OpeningSymbols = true;
    QPainter canvas(&image);
    drawing.DrawProduct(canvas, size.width(), size.height());
    // Painting ends before the image is returned, so no active painter still holds it.
    canvas.end();
    return image;
}

// Pixels whose channels differ by more than 48 (anti-aliasing and font hinting shifts
// stay below); at most a small share of them may differ.
double differingShare(const QImage& a, const QImage& b)
{
    // b is read at the coordinates of a, so both pictures must have one size; compareWithGolden
    // asserts this before calling.
    long long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                ++differing;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// The ASSERT macros here leave only this function, so the calling loop goes on to its next product
// after a failure.
void compareWithGolden(const QString& name, const QImage& image)
{
    const QString path = goldenDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariable("VELARIS_UPDATE_GOLDEN") == QStringLiteral("1")) {
        QDir().mkpath(goldenDir());
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing reference picture " << path.toStdString()
                                  << " (VELARIS_UPDATE_GOLDEN=1 writes it)";
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), image.size());
    // The share is taken of the whole picture, background included: at 400 × 480 there are 192000
    // pixels, and 0.002 lets 384 of them differ.
    const double share = differingShare(image, golden);
    // The failing picture is kept in the temporary directory, so that it can be laid beside the
    // reference.
    if (share > 0.002)
        image.save(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-actual.png"));
    EXPECT_LE(share, 0.002) << name.toStdString() << ": the drawing differs from its reference picture";
}

struct GoldenCase {
    const char* name;
    std::function<void(DrawingWindow&)> build;
    QSize size;
    bool sizeLines;
};

} // namespace

TEST(GoldenPictures, ReferenceProductsDrawAsStored)
{
    const GoldenCase cases[] = {
        {"fixed_window", fixedWindow, {400, 480}, true},
        {"two_sash_window", twoSashWindow, {520, 480}, true},
        {"arched_window", archedWindow, {420, 480}, true},
        {"door_with_net", doorWithNet, {360, 560}, true},
        {"glazing_bar_window", glazingBarWindow, {353, 245}, false},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window, because the build functions add to the model they are
        // given.
        DrawingWindow w;
        c.build(w);
        // Checked before the comparison, so that a product with open contours is never written as
        // a reference in update mode. A failure here ends the test with the remaining cases
        // undrawn.
        ASSERT_TRUE(w.izd.ContoursClosed);
        compareWithGolden(QString::fromLatin1(c.name), render(w.izd, c.size, c.sizeLines));
    }
}
