// The binary window layout: its exact form, the restore checks and rules, and the
// registry value it lives in.
#include "db/window_layout.h"

#include <QFile>
#include <gtest/gtest.h>

#include "platform/registry.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Two grids with different column counts and a negative left edge, so one value exercises signed
// words and grid records of unequal length. The exact bytes in the encoding test are worked out
// from these numbers, so a change here means a change there.
WindowLayout sample()
{
    WindowLayout l;
    l.width = 800;
    l.height = 600;
    l.left = -10;
    l.top = 25;
    l.maximized = true;
    l.grids = {{QStringLiteral("Grid"), {100, 50}}, {QStringLiteral("Lines"), {70}}};
    return l;
}

// Names, order and column counts mirror the grids of sample(), which is what lets its bytes
// decode.
const std::vector<GridShape> SampleShape{{QStringLiteral("Grid"), 2}, {QStringLiteral("Lines"), 1}};

TEST(WindowLayout, EncodesLittleEndianWordsWithPaddedNames)
{
    // Each number is a 32-bit word, low byte first: 800 is 0x320, so 20 03 00 00, and -10 in two's
    // complement is f6 ff ff ff. Both names take eight bytes with zero filling. The word before
    // each name is 2 in both records although Lines has a single width, so it is not that grid's
    // column count. The whole comes to 20 + 20 + 16 = 56 bytes.
    const QByteArray bytes = encodeLayout(sample());
    const QByteArray expected = QByteArray::fromHex("20030000"
                                                    "58020000"
                                                    "f6ffffff"
                                                    "19000000"
                                                    "01000000" // 800, 600, -10, 25, maximized
                                                    "02000000"
                                                    "4772696400000000"
                                                    "64000000"
                                                    "32000000" // n=2, "Grid\0\0\0\0", 100, 50
                                                    "02000000"
                                                    "4c696e6573000000"
                                                    "46000000"); // n=2, "Lines\0\0\0", 70
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(WindowLayout, RoundTripsWhenTheGridsAreTheSame)
{
    const auto restored = decodeLayout(encodeLayout(sample()), SampleShape);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->width, 800);
    EXPECT_EQ(restored->height, 600);
    EXPECT_EQ(restored->left, -10);
    EXPECT_EQ(restored->top, 25);
    EXPECT_TRUE(restored->maximized);
    ASSERT_EQ(restored->grids.size(), 2u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(restored->grids[0].columnWidths, (std::vector<int>{100, 50}));
    EXPECT_EQ(restored->grids[1].columnWidths, (std::vector<int>{70}));
}

TEST(WindowLayout, ChangedGridSetIsIgnoredEntirely)
{
    const QByteArray bytes = encodeLayout(sample());
    // Even an added grid with no columns counts as a change, and so does an empty shape list.
    const std::vector<std::vector<GridShape>> changed{
        {{QStringLiteral("Grid"), 2}},                               // a grid fewer
        {{QStringLiteral("Grid"), 3}, {QStringLiteral("Lines"), 1}}, // a column more
        {{QStringLiteral("Grid"), 2}, {QStringLiteral("Lines"), 1}, {QStringLiteral("X"), 0}},
        {},
    };
    for (const auto& shape : changed)
        EXPECT_FALSE(decodeLayout(bytes, shape)) << shape.size();
    EXPECT_FALSE(decodeLayout(QByteArray(), SampleShape));
    // One byte short, 55 of 56, is enough to reject the value; nothing is restored from the part
    // that is intact.
    EXPECT_FALSE(decodeLayout(bytes.left(bytes.size() - 1), SampleShape));
}

TEST(WindowLayout, WidthsGoOnlyToTheGridOfTheSameNameAtTheSamePlace)
{
    // Same sizes, names swapped in place: neither grid takes the other's widths.
    WindowLayout l = sample();
    l.grids = {{QStringLiteral("Aaaa"), {1}}, {QStringLiteral("Bbbb"), {2}}};
    // Both names have four letters and both grids one column, so only the names can tell that the
    // places differ.
    const auto restored = decodeLayout(encodeLayout(l), {{QStringLiteral("Bbbb"), 1}, {QStringLiteral("Aaaa"), 1}});
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->grids[0].columnWidths.empty());
    EXPECT_TRUE(restored->grids[1].columnWidths.empty());
    EXPECT_EQ(restored->width, 800); // the window's own part still applies
}

TEST(WindowLayout, RestoreRules)
{
    // The last two fields are the expected answers, the first three the inputs. Across these cases
    // a child window loses its position when firstTwoMaximized is set, and takes the maximized
    // state only when it is the sole child.
    struct Case {
        bool child, firstTwoMaximized;
        int children;
        bool position, maximized;
    };
    const Case cases[] = {
        {false, true, 5, true, true}, // the main window always takes both
        {true, false, 1, true, true},  {true, true, 1, false, true},
        {true, false, 3, true, false}, {true, true, 2, false, false},
    };
    for (const Case& c : cases) {
        const RestoreRules r = restoreRules(c.child, c.firstTwoMaximized, c.children);
        EXPECT_EQ(r.position, c.position) << c.child << c.firstTwoMaximized << c.children;
        EXPECT_EQ(r.maximized, c.maximized) << c.child << c.firstTwoMaximized << c.children;
    }
}

TEST(WindowLayout, LivesInTheMachineHiveUnderSizeForm)
{
    Registry registry;
    saveLayout(registry, QStringLiteral("TInvoiceForm"), sample());
    EXPECT_EQ(registry.readBytes(Hive::Machine, QStringLiteral("SizeFormTInvoiceForm")), encodeLayout(sample()));
    // Pins the hive as well as the name: a save that also wrote to the user hive would fail here.
    EXPECT_TRUE(registry.readBytes(Hive::User, QStringLiteral("SizeFormTInvoiceForm")).isEmpty());
    const auto restored = restoreLayout(registry, QStringLiteral("TInvoiceForm"), SampleShape);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->grids[1].columnWidths, std::vector<int>{70});
    // A name without a stored value gives no layout, even when the caller expects no grids at all.
    EXPECT_FALSE(restoreLayout(registry, QStringLiteral("TNeverSaved"), {}));
}

} // namespace
