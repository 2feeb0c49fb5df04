// The mosquito net of the demo balcony door drawn over the glass of the sash, not over
// the frame it belongs to: its cross hatch stays inside the opening.
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "construction/drawing.h"
#include "support/db_fixture.h"
#include "support/demo_fixture.h"

using namespace velaris;

namespace {

using DrawingNetTest = test::DbTest;

// The colours met in a band of seven pixel rows around model height y, between two
// model X values.
std::set<QRgb> coloursAlong(const QImage& image, const TProductDrawing& d, double x0, double x1, double y)
{
    const QPoint a = d.ModelToDevice({x0, y}), b = d.ModelToDevice({x1, y});
    std::set<QRgb> colours;
    for (int row = a.y() - 3; row <= a.y() + 3; ++row)
        for (int x = a.x(); x <= b.x(); ++x)
            colours.insert(image.pixel(x, row));
    return colours;
}

VELARIS_DB_TEST_P(DrawingNetTest, BalconyDoorNetLiesOverTheGlassOnly)
{
    if (!isLocal())
        GTEST_SKIP() << "the drawing does not depend on the driver";
    createSchema();
    test::DemoProducts demo(engine());
    TIzdData* door = demo.named("Балконная дверь с сеткой");
    ASSERT_NE(door, nullptr);
    for (TElement& e : door->Elements)
        if (e.ElementType == etMosquitoNet)
            e.Color = 0; // black, so that its hatch shows on the white glass and frame

    QImage image(600, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TProductDrawing d(*door);
    d.View.SizeLines = false;
    d.DrawProduct(image, image.width(), image.height());

    // Across the frame bar (64 mm wide, its edges at 0 and 64): one solid colour.
    EXPECT_EQ(coloursAlong(image, d, 12, 48, 1100).size(), 1u);
    // Across the glass of the sash (from x 133 to 667): the hatch lines of the net.
    EXPECT_GE(coloursAlong(image, d, 200, 600, 1100).size(), 2u);
}

INSTANTIATE_DB_SUITE(DrawingNetTest);

} // namespace
