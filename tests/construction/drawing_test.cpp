// Tests of the drawing's numeric rules: the fit, the conversions, size-line values and
// texts, callout stacking, glazing-bar positions, arcs, zoom, colours and what a drawn
// picture shows for selections and joints without a connection.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "construction/drawing.h"
#include "construction/drawing_fixtures.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// A new QImage holds uninitialised pixels, so the white fill is what makes the colour and ink
// counts in these tests repeatable.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Counts exact matches only: a pixel blended with its neighbour by smoothing is not counted. Tests
// therefore ask for more than some number of pixels when a mark must be there, and for zero when
// it must not.
int countPixels(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

// Builds a new TProductDrawing on every call, so no scale, offset or flag is carried from one
// picture to the next. The model comes by reference, which lets a test change it between two calls
// and compare the results. SizeLines has to be set before DrawProduct because the fit depends on
// it.
QImage drawn(TIzdData& izd, QSize size, bool sizeLines)
{
    QImage image = blank(size);
    TProductDrawing drawing(izd);
    drawing.View.SizeLines = sizeLines;
    drawing.DrawProduct(image, size.width(), size.height());
    return image;
}

// Appends a bare element without rebuilding the product, so a test sets the product's width and
// height itself. ElNo is the count after the append, which makes the first element number 1.
// Callers keep the returned reference while adding more elements, so they rely on pushBack leaving
// earlier elements in place.
TElement& element(TIzdData& izd, int kind, TRealPoint p1, TRealPoint p2)
{
    TElement& e = izd.Elements.pushBack();
    e.ElNo = izd.Elements.count();
    e.ElementType = kind;
    e.P1 = p1;
    e.P2 = p2;
    return e;
}

} // namespace

// --- fit and conversions ---------------------------------------------------------------

TEST(Fit, WithoutSizeLinesScalesBy85PercentAndCentres)
{
    DrawingWindow w;
    w.frame(0, 0, 1000, 500);
    w.rebuild();
    TProductDrawing d(w.izd);
    d.View.SizeLines = false;
    QImage image = blank({353, 245});
    d.DrawProduct(image, 353, 245);

    // The width decides here: 0.85 * 353 / 1000 = 0.30005, while the height would allow 0.85 * 245
    // / 500 = 0.4165. The smaller scale must win or the product would run off the canvas.
    EXPECT_DOUBLE_EQ(d.View.Scale, 0.85 * 353 / 1000);
    EXPECT_NEAR(d.View.Scale, 0.30005, 1e-12);
    EXPECT_EQ(d.View.OffsetX, 26);  // Round((353 − 300.05) / 2) = Round(26.475)
    // OffsetY is the device row of the product's bottom edge, because the model's Y grows upwards.
    // That is why the drawn height is added to the canvas height here, where the width was
    // subtracted for OffsetX.
    EXPECT_EQ(d.View.OffsetY, 198); // Round((245 + 150.025) / 2) = Round(197.5125)
    EXPECT_EQ(d.View.FitW, 353);
    EXPECT_EQ(d.View.FitH, 245);
    EXPECT_FALSE(d.View.FitNeeded);
    EXPECT_DOUBLE_EQ(d.View.ViewDistance, 5000);
    // The view centre is the model point under the middle of the canvas, worked out from the
    // offsets after they were rounded. It is therefore 502 and 252, not the product's exact middle
    // of 500 and 250.
    EXPECT_DOUBLE_EQ(d.View.ViewCentreX, 502); // Round((176.5 − 26) / 0.30005)
    EXPECT_DOUBLE_EQ(d.View.ViewCentreY, 252); // Round((198 − 122.5) / 0.30005)
    // The product's corners land where the offsets say; the picture is centred.
    EXPECT_EQ(d.ModelToDevice({0, 0}), QPoint(26, 198));
    // 26 + 300.05 rounds to 326, and 198 - 150.025 rounds to 48.
    EXPECT_EQ(d.ModelToDevice({1000, 500}), QPoint(326, 48));
}

TEST(Fit, WithSizeLinesLeavesTheMeasuredMarginsBelowAndRight)
{
    // Three imposts give five height values: the columns are wider than the minimum
    // margin c, the single width row is not.
    DrawingWindow w;
    grid(w, 1000, 1600, 1, 4, false);
    w.rebuild();
    TProductDrawing d(w.izd);
    QImage image = blank({600, 500});
    d.DrawProduct(image, 600, 500);

    // The expected margins are computed from the font measured on this very image, not written as
    // literals, since text metrics differ between machines and paint devices.
    const QFontMetrics fm(TProductDrawing::SizeLineFont(), &image);
    // The minimum margin c is the width of six digits, and the pitch s of a row or column is 1.4
    // text heights, rounded to whole pixels.
    const int c = 6 * fm.horizontalAdvance(QLatin1Char('0'));
    const int s = static_cast<int>(std::lround(1.4 * fm.height()));
    // The band of rows is a gap of s / 3 in whole-number division, one pitch per row and one
    // closing pixel. A single field across the width gives one row; four fields in the height give
    // four columns.
    EXPECT_EQ(d.View.RowsHeight, s / 3 + 1 * s + 1);
    EXPECT_EQ(d.View.ColumnsWidth, s / 3 + 4 * s + 1);
    // These two checks guard the formulas below: f and g hold only while the row fits into the
    // minimum margin and the columns do not. With another font or product the expected values
    // would need the other case.
    ASSERT_LT(d.View.RowsHeight, c);
    ASSERT_GE(d.View.ColumnsWidth, c);
    // f and g are the pixels taken from the canvas width and height before scaling. The columns
    // add to f, while the single row already fits inside the margins counted in g.
    const int f = d.View.ColumnsWidth + 2 * c, g = 2 * c;
    // With size lines on, the measured margins replace the 85 percent factor, and the tighter
    // direction again sets the scale.
    const double scale = std::min((600.0 - f) / 1000, (500.0 - g) / 1600);
    EXPECT_DOUBLE_EQ(d.View.Scale, scale);
    // The rounding comes before c is added, so the order matters for matching to the pixel. By
    // default nearbyint takes halves to the even neighbour.
    EXPECT_EQ(d.View.OffsetX, static_cast<int>(std::nearbyint((600 - 1000 * scale - f) * 0.5)) + c);
    EXPECT_EQ(d.View.OffsetY, static_cast<int>(std::nearbyint((500 + 1600 * scale - g) * 0.5)) + c);
    // The columns fit right of the product inside the canvas.
    EXPECT_LE(d.ModelToDevice({1000, 0}).x() + d.View.ColumnsWidth, 600);
    EXPECT_LE(d.View.OffsetY + d.View.RowsHeight, 500);
}

TEST(Fit, DegenerateProductsDrawAtScaleOneAndTinyCanvasesAtAHundredth)
{
    TIzdData empty;
    TProductDrawing d(empty);
    QImage image = blank({200, 100});
    d.DrawProduct(image, 200, 100);
    // An empty product has no extent to divide by, so the fit falls back to scale 1.
    EXPECT_DOUBLE_EQ(d.View.Scale, 1);

    DrawingWindow w;
    fixedWindow(w);
    TProductDrawing tiny(w.izd);
    QImage small = blank({20, 20});
    tiny.DrawProduct(small, 20, 20); // the margins alone are wider than the canvas
    // Canvas minus margins is negative here, which would give a negative scale and a mirrored
    // picture. The lower limit of 0.01 keeps the scale positive, which converting back to model
    // coordinates also needs.
    EXPECT_DOUBLE_EQ(tiny.View.Scale, 0.01);
}

TEST(Fit, RunsAgainOnlyWhenNeededWithoutSizeLines)
{
    DrawingWindow w;
    fixedWindow(w);
    TProductDrawing d(w.izd);
    d.View.SizeLines = false;
    QImage image = blank({300, 300});
    d.DrawProduct(image, 300, 300);
    const double first = d.View.Scale;
    d.View.Scale = 7; // a stale value survives while nothing asks for a new fit
    d.DrawProduct(image, 300, 300);
    EXPECT_DOUBLE_EQ(d.View.Scale, 7);
    // The flag alone is enough to bring back the first scale, although neither the canvas nor the
    // product has changed.
    d.View.FitNeeded = true;
    d.DrawProduct(image, 300, 300);
    EXPECT_DOUBLE_EQ(d.View.Scale, first);
    // Here the flag is not raised: the new canvas width by itself must cause the fit, which then
    // records 600 in FitW.
    QImage wider = blank({600, 300});
    d.DrawProduct(wider, 600, 300);
    EXPECT_EQ(d.View.FitW, 600);

    // Switching the size lines changes the margins, so the setter must raise FitNeeded and ask for
    // one repaint. The opening symbols stay on.
    int repaints = 0;
    d.Repaint = [&repaints] { ++repaints; };
    d.SetSizeLines(true);
    EXPECT_TRUE(d.View.FitNeeded);
    EXPECT_TRUE(d.View.OpeningSymbols);
    EXPECT_EQ(repaints, 1);
}

TEST(Conversions, DeviceToModelUndoesModelToDeviceWithinHalfAPixel)
{
    TIzdData izd;
    TProductDrawing d(izd);
    for (double scale : {0.01, 0.137, 0.30005, 1.0, 3.7}) {
        d.View.Scale = scale;
        d.View.OffsetX = 17;
        d.View.OffsetY = 401;
        for (double x = -500; x <= 3000; x += 123.45)
            for (double y = -200; y <= 2500; y += 97.3) {
                // The device point is rounded to whole pixels, so the way back can miss by half a
                // pixel, which is 0.5 / scale in model units: 50 units at scale 0.01. Multiplying
                // the error by the scale lets one limit serve all the scales.
                const QPoint p = d.ModelToDevice({x, y});
                const TRealPoint back = d.DeviceToModel(p.x(), p.y());
                EXPECT_LE(std::fabs(back.X - x) * scale, 0.5 + 1e-9) << scale << " " << x;
                EXPECT_LE(std::fabs(back.Y - y) * scale, 0.5 + 1e-9) << scale << " " << y;
            }
    }
    // Y grows upwards in the model and downwards on the device.
    d.View.Scale = 1;
    // With offsets 17 and 401 at scale 1, X becomes 17 + 10 = 27 and Y becomes 401 - 10 = 391.
    EXPECT_EQ(d.ModelToDevice({10, 10}), QPoint(27, 391));
    EXPECT_EQ(d.ProjectPoint({10, 10}), d.ModelToDevice({10, 10}));
}

// --- size lines ------------------------------------------------------------------------

TEST(SizeLines, ValuesAreRoundedToTenthsAndKeptOnlyWhenTheyDiffer)
{
    struct Case {
        double a, b;
        std::vector<double> expected;
    };
    // Rounding comes before comparing: 1000.04 becomes 1000.0 and merges with its neighbour,
    // 1000.1 stays apart, and 700.46 and 700.54 both become 700.5.
    const Case cases[] = {
        {1000.04, 1000.0, {0, 1000, 1500}},
        {1000.0, 1000.1, {0, 1000, 1000.1, 1500}},
        {700.46, 700.54, {0, 700.5, 1500}},
    };
    for (const Case& c : cases) {
        TIzdData izd;
        // A slightly leaning impost brings two close X values from one element, while its ends in
        // Y coincide with the product's edges and add nothing.
        element(izd, etImpost, {c.a, 0}, {c.b, 300});
        izd.ProductWidth = 1500;
        izd.ProductHeight = 300;
        const TSizeValues v = SizeLineValues(izd);
        ASSERT_EQ(v.X.size(), c.expected.size()) << c.a << " " << c.b;
        for (std::size_t i = 0; i < v.X.size(); ++i)
            EXPECT_DOUBLE_EQ(v.X[i], c.expected[i]);
        EXPECT_EQ(v.Y, (std::vector<double>{0, 300}));
    }
}

TEST(SizeLines, HandleHeightCountsOnlyOffTheStandardHeightOnAnUprightSide)
{
    TIzdData izd;
    // Both sashes end on the product's own edges, so a value of 950 can come only from the handle.
    TElement& upright = element(izd, etSash, {800, 1200}, {800, 0});
    TElement& lying = element(izd, etSash, {0, 1200}, {800, 1200});
    izd.ProductWidth = 800;
    izd.ProductHeight = 1200;
    TConstruction& c = izd.Constructions.pushBack();
    c.HandleElem = &upright;
    c.HandlePoint = {800, 950};
    c.FixRuch = true;
    EXPECT_EQ(SizeLineValues(izd).Y, (std::vector<double>{0, 1200}));
    // The handle point is unchanged; clearing FixRuch is what brings 950 into the heights. Moving
    // the handle to the lying side below takes it out again, although the flag stays false.
    c.FixRuch = false;
    EXPECT_EQ(SizeLineValues(izd).Y, (std::vector<double>{0, 950, 1200}));
    c.HandleElem = &lying;
    EXPECT_EQ(SizeLineValues(izd).Y, (std::vector<double>{0, 1200}));
}

TEST(SizeLines, GlassCornersCountWhenNoElementGivesAValue)
{
    TIzdData izd;
    TElement& fill = element(izd, etFill, {0, 0}, {1000, 1000});
    fill.GlassNo = 2;
    // Both points of an entry count. In X the first points give 0, 500 and 1000 and the second
    // ones 40, 500 and 960; the repeated 500 is kept once. The fill's own ends do not stop the
    // glass corners from being used.
    izd.GlassPoints.pushBack({2, {0, 0}, {40, 40}, {}});
    izd.GlassPoints.pushBack({2, {500, 1000}, {500, 960}, {}});
    izd.GlassPoints.pushBack({2, {1000, 0}, {960, 40}, {}});
    izd.ProductWidth = 1000;
    izd.ProductHeight = 1000;
    const TSizeValues v = SizeLineValues(izd);
    EXPECT_EQ(v.X, (std::vector<double>{0, 40, 500, 960, 1000}));
    EXPECT_EQ(v.Y, (std::vector<double>{0, 40, 960, 1000}));

    // With any element value the glass corners stay out.
    element(izd, etFrame, {0, 0}, {0, 1000});
    EXPECT_EQ(SizeLineValues(izd).X, (std::vector<double>{0, 1000}));
}

TEST(SizeLines, RowsMeasureFromTheFirstValueInTheRussianFormat)
{
    // Four values give three rows, since each row runs from the first value to one of the later
    // ones. The text uses a decimal comma and drops a zero fraction: 700, not 700,0.
    const auto rows = SizeRows({0, 700, 1400.5, 2000.2});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Text, QStringLiteral("700"));
    EXPECT_EQ(rows[1].Text, QStringLiteral("1400,5"));
    EXPECT_EQ(rows[2].Text, QStringLiteral("2000,2"));
    EXPECT_DOUBLE_EQ(rows[2].From, 0);
    EXPECT_DOUBLE_EQ(rows[2].To, 2000.2);
    EXPECT_TRUE(SizeRows({5}).empty());

    // The text is the distance and not the position: 800.5 - 100 = 700.5.
    const auto shifted = SizeRows({100, 800.5});
    EXPECT_EQ(shifted[0].Text, QStringLiteral("700,5"));
}

TEST(SizeLines, ArePaintedOnlyWhenSwitchedOn)
{
    DrawingWindow w;
    fixedWindow(w);
    // Ink in the band below the product's bottom edge: the rows of the widths.
    auto inkBelowProduct = [&w](bool sizeLines) {
        QImage image = blank({400, 480});
        TProductDrawing d(w.izd);
        d.View.SizeLines = sizeLines;
        d.DrawProduct(image, 400, 480);
        int ink = 0;
        // OffsetY is the bottom edge of the product; starting three pixels lower keeps the frame's
        // own outline out of the count.
        for (int y = d.View.OffsetY + 3; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkBelowProduct(true), 50);
    EXPECT_EQ(inkBelowProduct(false), 0);
}

// --- callouts --------------------------------------------------------------------------

TEST(Callouts, StackUpwardsWithoutOverlapLeftOfTheirAnchor)
{
    std::vector<QRect> placed;
    const QSize text(20, 10);
    // The box ends 10 pixels left of the anchor and starts 6 above it, so it spans columns 168 to
    // 190 and rows 94 to 106. QRect's right and bottom are inclusive, hence the extra 1 in the
    // height. PlaceCallout also adds its result to placed, which is how later calls know what to
    // avoid.
    const QRect first = PlaceCallout({200, 100}, text, placed);
    EXPECT_EQ(first.right(), 190);
    EXPECT_EQ(first.left(), 190 - 20 - 2);
    EXPECT_EQ(first.top(), 100 - 6);
    EXPECT_EQ(first.height(), 10 + 2 + 1);

    // The same anchor would give the same box, so it moves up until its last row, 93, lies just
    // above row 94.
    const QRect second = PlaceCallout({200, 100}, text, placed);
    EXPECT_EQ(second.bottom(), first.top() - 1);
    EXPECT_EQ(second.left(), first.left());

    // A label that after passing the second one would still meet the first is checked
    // again from the start: here it must climb past both.
    const QRect third = PlaceCallout({205, 95}, text, placed);
    ASSERT_EQ(placed.size(), 3u);
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t k = i + 1; k < placed.size(); ++k)
            EXPECT_FALSE(placed[i].intersects(placed[k])) << i << " " << k;
    EXPECT_LT(third.bottom(), second.top());

    // Far away, a label stays where it was put.
    const QRect apart = PlaceCallout({500, 300}, text, placed);
    EXPECT_EQ(apart.right(), 490);
    EXPECT_EQ(apart.top(), 294);
}

TEST(Callouts, NetLabelLiesRightOfAndAboveItsPoint)
{
    // The box keeps 10 pixels from the point on both axes, and its size is the text plus 10 across
    // and 4 upwards.
    const QRect box = NetLabelBox({100, 200}, {8, 12});
    EXPECT_EQ(box.left(), 110);
    EXPECT_EQ(box.bottom(), 190);
    EXPECT_EQ(box.right(), 110 + 8 + 10);
    EXPECT_EQ(box.top(), 190 - 12 - 4);
}

TEST(Callouts, DrawnLabelsOfOneAnchorStackAndRadiiAreLabelled)
{
    DrawingWindow w;
    archedWindow(w);
    TProductDrawing d(w.izd);
    QImage image = blank({400, 400});
    d.DrawProduct(image, 400, 400);
    // The painter is opened only after DrawProduct, which paints on the same image and sets the
    // scale and offsets that place the callouts. A QImage takes one active painter at a time.
    QPainter canvas(&image);
    std::vector<QRect> placed;
    const QRect a = d.Callout(canvas, {500, 500}, placed, QStringLiteral("A1"));
    const QRect b = d.Callout(canvas, {500, 500}, placed, QStringLiteral("A2"));
    EXPECT_EQ(b.bottom(), a.top() - 1);
    EXPECT_LT(a.right(), d.ModelToDevice({500, 500}).x());

    // The arched frame piece gets one radius label.
    const QImage before = image.copy();
    d.DrawRadii(canvas);
    canvas.end();
    EXPECT_NE(image, before);
}

// --- glazing bars ----------------------------------------------------------------------

TEST(GlazingBars, BarLinesFollowStepCountAndAlignment)
{
    struct Case {
        double length, step, count;
        TBarSide align;
        std::vector<double> expected;
    };
    // For length 1000 and step 300 three steps fit and 100 is left over. Centred splits the rest,
    // starting at 50; High puts it before the first bar, starting at 100; Low leaves it after the
    // last bar at 900. A count gives the number of fields, so 3 over 1200 makes two bars, 400
    // apart.
    const Case cases[] = {
        {900, 300, 0, TBarSide::Centred, {300, 600}}, // remainder 0: first at the step
        {1000, 300, 0, TBarSide::Centred, {50, 350, 650, 950}},
        {1000, 300, 0, TBarSide::High, {100, 400, 700}},
        {1000, 300, 0, TBarSide::Low, {300, 600, 900}},
        {1200, 0, 3, TBarSide::Centred, {400, 800}},
        {1200, 0, 3, TBarSide::High, {400, 800}}, // a count ignores the alignment
        {1000, 0, 0, TBarSide::Centred, {}},
        {-1000, 300, 0, TBarSide::Low, {300, 600, 900}}, // a box measured backwards
    };
    for (const Case& c : cases) {
        const auto got = BarOffsets(c.length, c.step, c.count, c.align);
        ASSERT_EQ(got.size(), c.expected.size()) << c.length << " " << c.step << " " << c.count;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9);
    }
    // A tiny step or a huge count would ask for a million bars or more; the result is cut off at
    // MaxBarsPerDirection.
    EXPECT_EQ(BarOffsets(1000, 0.001, 0, TBarSide::Low).size(), static_cast<std::size_t>(MaxBarsPerDirection));
    EXPECT_EQ(BarOffsets(1000, 0, 1e9, TBarSide::Low).size(), static_cast<std::size_t>(MaxBarsPerDirection));
}

TEST(GlazingBars, AreDrawnOnlyWithBothRulesAndInsideTheGlass)
{
    DrawingWindow w;
    w.frame(0, 0, 1200, 1200);
    w.rebuild();
    TElement& fill = *w.fillOf(1);
    TGlazingBar& bars = w.addBars(fill, 0, 0, 2, 0, 0); // no height rule
    const QColor barColour(255, 0, 0);
    // Colours in the model keep red in the lowest byte, so 0x0000FF is the pure red that is
    // counted.
    bars.Color = 0x0000FF;
    EXPECT_EQ(countPixels(drawn(w.izd, {300, 300}, false), barColour), 0);

    bars.Y2 = 2;
    const QImage image = drawn(w.izd, {300, 300}, false);
    EXPECT_GT(countPixels(image, barColour), 100);
    // The bars stop at the glass: nothing red outside the glass box.
    TProductDrawing d(w.izd);
    d.View.SizeLines = false;
    QImage probe = blank({300, 300});
    d.DrawProduct(probe, 300, 300);
    // The lower corner has the larger device Y, so the test below looks beyond lo.y downwards and
    // hi.y upwards, with one pixel of tolerance for rounding.
    const QPoint lo = d.ModelToDevice(fill.Corner1), hi = d.ModelToDevice(fill.Corner3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x < lo.x() - 1 || x > hi.x() + 1 || y > lo.y() + 1 || y < hi.y() - 1) {
                ASSERT_NE(image.pixelColor(x, y), barColour) << x << "," << y;
            }
        }
    // The middle crossing of the bars is red.
    EXPECT_EQ(image.pixelColor(d.ModelToDevice({600, 600})), barColour);
}

// --- arcs ------------------------------------------------------------------------------

TEST(Arcs, PointCountFollowsTheScaleWithAtLeastTwoSegments)
{
    // A quarter of a circle of radius 300 has the extent R = 300.
    const auto fine = ArcPoints({0, 0}, {0, 300}, {300, 0}, true, false, 1.0);
    EXPECT_EQ(fine.size(), 100u);
    for (const TRealPoint& p : fine)
        EXPECT_NEAR(std::hypot(p.X, p.Y), 300, 1e-9);
    EXPECT_GT(fine[50].X, 0); // clockwise from the top runs through the upper right
    EXPECT_GT(fine[50].Y, 0);
    // At this scale the arc is less than a pixel across, yet three points, that is two segments,
    // remain; one segment would flatten it to its chord. The next check caps the other end at 1000
    // points.
    EXPECT_EQ(ArcPoints({0, 0}, {0, 300}, {300, 0}, true, false, 0.001).size(), 3u);
    EXPECT_LE(ArcPoints({0, 0}, {0, 300}, {300, 0}, true, false, 1e6).size(), 1000u);
}

TEST(Arcs, ShortArcStaysShortAndOnlyALongOneClosesTheCircle)
{
    // The end lies a hair counter-clockwise of the start, so the sweep is almost zero. It must not
    // be taken for a full turn, which would reach X = -100.
    const TRealPoint c{0, 0}, a{100, 0}, b{100, 1e-12};
    for (const TRealPoint& p : ArcPoints(c, a, b, false, false, 1.0))
        EXPECT_NEAR(p.X, 100, 1e-6);
    // Equal start and end points are ambiguous; the last flag being true selects the full circle.
    // The points need not hit the leftmost spot exactly, hence the tolerance of 1.
    const auto full = ArcPoints(c, a, a, false, true, 1.0);
    double minX = 1e9;
    for (const TRealPoint& p : full)
        minX = std::min(minX, p.X);
    EXPECT_NEAR(minX, -100, 1);
    // Counter-clockwise from the right through the top to the left is the upper half.
    for (const TRealPoint& p : ArcPoints(c, {100, 0}, {-100, 0}, false, false, 1.0))
        EXPECT_GE(p.Y, -1e-9);
}

TEST(Arcs, ArcWithoutRadiusCannotBeDrawn)
{
    try {
        // The start coincides with the centre, so the radius is zero and gives no direction to
        // begin from. FAIL is reached only if nothing is thrown.
        ArcPoints({5, 5}, {5, 5}, {10, 5}, true, false, 1.0);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не могу нарисовать дугу"));
    }
}

// --- view state ------------------------------------------------------------------------

TEST(View, ZoomIsHeldBetweenOneAndTenTimes)
{
    TIzdData izd;
    TProductDrawing d(izd);
    // Zoom is a percentage, so 100 is the fitted size and 1000 ten times that; values outside the
    // range move to the nearer end.
    for (auto [in, out] : {std::pair{50, 100}, {100, 100}, {150, 150}, {1000, 1000}, {100000, 1000}}) {
        d.SetZoom(in);
        EXPECT_EQ(d.View.Zoom, out) << in;
    }
    EXPECT_EQ(ZoomedCanvasSize({400, 300}, 100), QSize(400, 300));
    EXPECT_EQ(ZoomedCanvasSize({400, 301}, 150), QSize(600, 452)); // 451.5 to even
    // The size function applies the limit itself, so a caller that bypasses SetZoom still gets at
    // most ten times the canvas.
    EXPECT_EQ(ZoomedCanvasSize({400, 300}, 1000000), QSize(4000, 3000));
}

TEST(View, ArticleColoursKeepRedInTheLowByteAndDetailMeansNotNo)
{
    EXPECT_EQ(ArticleColor(0x800000), QColor(0, 0, 128));
    EXPECT_EQ(ArticleColor(0x0000FF), QColor(255, 0, 0));
    // Three different bytes show the order: the lowest, 0x56, is red and the highest, 0x12, is
    // blue.
    EXPECT_EQ(ArticleColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_FALSE(DetailedDrawing(QStringLiteral("Нет")));
    EXPECT_TRUE(DetailedDrawing(QStringLiteral("Да")));
    EXPECT_TRUE(DetailedDrawing(QString()));
}

// --- what the picture shows ------------------------------------------------------------

TEST(Picture, SelectedElementIsHatchedInNavyAndANavyOneInItsInverse)
{
    DrawingWindow w;
    fixedWindow(w);
    const QColor navy(0, 0, 128);
    // The unselected picture holds no navy at all, so the navy counted later can come only from
    // the selection.
    EXPECT_EQ(countPixels(drawn(w.izd, {300, 300}, false), navy), 0);
    TElement* side = nullptr;
    for (TElement& e : w.izd.Elements)
        if (e.ElementType == etFrame && side == nullptr)
            side = &e;
    side->Selected = true;
    EXPECT_GT(countPixels(drawn(w.izd, {300, 300}, false), navy), 20);

    // Navy hatching on a navy element would be invisible, so the colour is inverted: 0 XOR 255 =
    // 255 for red and green, 128 XOR 255 = 127 for blue.
    side->Color = NavyColor;
    const QImage inverse = drawn(w.izd, {300, 300}, false);
    EXPECT_GT(countPixels(inverse, QColor(255, 255, 127)), 20) << "navy XOR white";
}

TEST(Picture, JointWithoutConnectionIsRingedInRed)
{
    DrawingWindow w;
    fixedWindow(w);
    const QColor red(255, 0, 0);
    EXPECT_EQ(countPixels(drawn(w.izd, {300, 300}, false), red), 0);
    // The loop keeps the last joint whose two elements are both profiles, and the check after it
    // stops the test if there is none.
    TJoint* corner = nullptr;
    for (TJoint& j : w.izd.Joints)
        if (IsProfile(*j.ElemA) && IsProfile(*j.ElemB))
            corner = &j;
    ASSERT_NE(corner, nullptr);
    corner->HasConnection = false;
    EXPECT_GT(countPixels(drawn(w.izd, {300, 300}, false), red), 20);
    // With the connection back, the red must go; the joint is now marked in navy only because it
    // is selected.
    corner->HasConnection = true;
    corner->Selected = true;
    const QImage selected = drawn(w.izd, {300, 300}, false);
    EXPECT_EQ(countPixels(selected, red), 0);
    EXPECT_GT(countPixels(selected, QColor(0, 0, 128)), 20);
}

TEST(Picture, OpeningSymbolJoinsTheHingeSideToTheOppositeSide)
{
    DrawingWindow w;
    twoSashWindow(w);
    TProductDrawing d(w.izd);
    d.View.SizeLines = false;
    QImage with = blank({400, 400});
    d.DrawProduct(with, 400, 400);
    // Nothing else changes between the two pictures, so extra dark pixels come from the opening
    // symbols, and the point converted below fits both.
    d.View.OpeningSymbols = false;
    QImage without = blank({400, 400});
    d.DrawProduct(without, 400, 400);
    // The turn symbol of the right sash passes through the middle of its glass height,
    // near the handle side.
    const TConstruction* turn = nullptr;
    // Only the low four bits of OpenKind are compared, so a value with higher bits set still
    // matches.
    for (const TConstruction& c : w.izd.Constructions)
        if (c.ConsNo == 3 && (c.OpenKind & 0x0F) == (OpenKindTurn & 0x0F))
            turn = &c;
    ASSERT_NE(turn, nullptr);
    ASSERT_NE(turn->AxisElem, nullptr);
    const QPoint apex = d.ModelToDevice(turn->AxisOpposite);
    // Counts dark pixels in a 7 by 7 square reaching left from the point. Frame and sash edges may
    // be dark there in both pictures, so the counts are compared with each other and not with a
    // fixed number.
    auto darkNear = [](const QImage& image, QPoint p) {
        int dark = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -6; dx <= 0; ++dx)
                dark += qGray(image.pixel(p.x() + dx, p.y() + dy)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkNear(with, apex), darkNear(without, apex));
}
