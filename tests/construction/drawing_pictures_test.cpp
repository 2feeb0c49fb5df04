// Tests of the stored pictures of a product: the scheme and its two label overlays
// as SVG with the ElTyp text, stored in InvSpec on both drivers, drawn back, and the
// command-line picture of a stored product.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "construction/drawing.h"
#include "construction/drawing_fixtures.h"
#include "construction/persistence.h"
#include "construction/product_pictures.h"
#include "db/engine.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// Draws the SVG at its own size on white, the colour that inkOf takes for empty paper. If drawing
// fails, the test is marked as failed but the blank image is still returned.
QImage rendered(const QByteArray& svg)
{
    QImage image(SchemePictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    EXPECT_TRUE(DrawStoredPicture(canvas, QRectF(QPointF(0, 0), QSizeF(SchemePictureSize)), svg));
    return image;
}

// Every pixel that is not pure white counts, pale anti-aliased edges too, so the result is only
// good for rough lower bounds.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return ink;
}

QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

} // namespace

TEST(SchemePictures, DefaultProfilesOnlyLeaveTheLabelPictureEmpty)
{
    DrawingWindow w;
    twoSashWindow(w);
    // Selection marks must not get into stored pictures: DrawSchemePictures clears them in the
    // model itself, which is why it changes the product it draws.
    w.izd.Elements[0].Selected = true;
    w.izd.Joints[0].Selected = true;
    const TSchemePictures p = DrawSchemePictures(w.izd, false);
    EXPECT_FALSE(w.izd.Elements[0].Selected);
    EXPECT_FALSE(w.izd.Joints[0].Selected);

    QSvgRenderer scheme(p.Scheme);
    ASSERT_TRUE(scheme.isValid());
    EXPECT_EQ(scheme.viewBox(), QRect(QPoint(0, 0), SchemePictureSize));
    EXPECT_GT(inkOf(rendered(p.Scheme)), 5000);
    // The angle brackets match the text of an SVG element, so a 1400 among the coordinates does
    // not count.
    EXPECT_TRUE(text(p.Scheme).contains(QStringLiteral(">1400<"))) << "size lines are on";

    // This picture labels only articles that differ from the defaults, and this window has none.
    EXPECT_TRUE(p.SchemeSimpl.isEmpty());
    // Each article is listed once, however many elements use it: both sashes share the STV line
    // and both fills the GLASS line.
    EXPECT_EQ(text(p.ElTyp), QStringLiteral("Элементы\nRAMA - Рама 60\nIMP - Импост 80\nSTV - Створка 70\n"
                                            "GLASS - Стеклопакет 4-16-4\n"));

    // Fills and the impost are numbered, and every construction number is placed.
    ASSERT_FALSE(p.SchCnstr.isEmpty());
    // Labels are looked up as whole element texts, so number 1 is not found inside 10 or 11.
    const QString numbers = text(p.SchCnstr);
    for (const TElement& e : w.izd.Elements) {
        if (e.ElementType == etFill || e.ElementType == etImpost) {
            EXPECT_TRUE(numbers.contains(QStringLiteral(">Э%1<").arg(e.ElNo))) << e.ElNo;
        }
    }
    for (int k : {1, 2, 3})
        EXPECT_TRUE(numbers.contains(QStringLiteral(">K%1<").arg(k))) << k;
}

TEST(SchemePictures, OtherArticlesAndLayoutsAreLabelledAndExplained)
{
    DrawingWindow door;
    doorWithNet(door);
    const TSchemePictures p = DrawSchemePictures(door.izd, false);
    // The door sash and the net are not default articles, so here the label picture has content.
    ASSERT_FALSE(p.SchemeSimpl.isEmpty());
    EXPECT_TRUE(QSvgRenderer(p.SchemeSimpl).isValid());
    // Four door sash sides share one label; the net has the next one.
    EXPECT_EQ(text(p.SchemeSimpl).count(QStringLiteral(">A1<")), 4);
    // The net is one element and gets one label, while the sash label is repeated on every side.
    EXPECT_EQ(text(p.SchemeSimpl).count(QStringLiteral(">A2<")), 1);
    // The default articles come first with their names; after an empty line follow the labels with
    // article codes only, and no line break ends the text.
    EXPECT_EQ(text(p.ElTyp), QStringLiteral("Элементы\nRAMA - Рама 60\nGLASS - Стеклопакет 4-16-4\n\n"
                                            "A1 - DOOR\nA2 - NET"));

    DrawingWindow bars;
    glazingBarWindow(bars);
    // The same call with true draws in the scheme mode, which leaves out the size lines that the
    // first test expects with false.
    const TSchemePictures q = DrawSchemePictures(bars.izd, true);
    // Glazing bars are kept in a list of their own, apart from the elements, yet they take part in
    // the labelling.
    EXPECT_TRUE(text(q.SchemeSimpl).contains(QStringLiteral(">A1<")));
    EXPECT_TRUE(text(q.ElTyp).endsWith(QStringLiteral("\n\nA1 - BAR")));
    EXPECT_FALSE(text(q.Scheme).contains(QStringLiteral(">1200<"))) << "no size lines in the scheme mode";
}

TEST(SchemePictures, ASingleFramelessConstructionHasNoNumberPicture)
{
    DrawingWindow w;
    w.construction(1);
    w.add("RAMA", {0, 0}, {0, 1000}); // an open frame side: no fill, one construction
    w.rebuild();
    // There is no fill or impost to number and a single construction needs no number, so the
    // picture is left empty rather than stored blank.
    EXPECT_TRUE(DrawSchemePictures(w.izd, false).SchCnstr.isEmpty());

    QImage image(10, 10, QImage::Format_RGB32);
    QPainter canvas(&image);
    // Bytes that are no SVG and an empty value are both reported by false, so a caller can tell
    // that nothing was drawn.
    EXPECT_FALSE(DrawStoredPicture(canvas, QRectF(0, 0, 10, 10), QByteArray("no picture")));
    EXPECT_FALSE(DrawStoredPicture(canvas, QRectF(0, 0, 10, 10), QByteArray()));
}

namespace {

// The fixture catalogue written into the database tables, so that the stored product
// is loaded and rebuilt over the same articles.
void writeCatalogue(db::Engine& engine, const catalogue::MemoryCatalogue& cat)
{
    // The column names are those of the database tables. A field the fixtures rely on must be
    // written here too, or the product rebuilt from the database can differ from the one in
    // memory.
    for (const catalogue::TypeProfRow& p : cat.profiles)
        engine.insertRow("TypeProf", {{"Artikl", p.Artikl},
                                      {"Name", p.Name},
                                      {"ElementType", p.ElementType},
                                      {"Width", p.Width},
                                      {"SizeB", p.SizeB},
                                      {"SizeF", p.SizeF},
                                      {"Color", p.Color},
                                      {"Thickness", p.Thickness},
                                      {"Density", p.Density}});
    for (const catalogue::SysProfRow& r : cat.sysProf)
        engine.insertRow("SysProf", {{"No1", r.No1},
                                     {"SysNo", r.SysNo},
                                     {"Artikl", r.Artikl},
                                     {"Prof", r.Prof},
                                     {"Dflt", r.Dflt},
                                     {"FurnNo", r.FurnNo},
                                     {"Color", r.Color}});
    // Connections are numbered here from 1 in list order, which gives each row its own ConNo.
    int conNo = 1;
    for (const catalogue::ConnectRow& c : cat.connects)
        engine.insertRow("Connect", {{"ConNo", conNo++},
                                     {"Name", c.Name},
                                     {"Artikl1", c.Artikl1},
                                     {"Artikl2", c.Artikl2},
                                     {"MinAlpha", c.MinAlpha},
                                     {"MaxAlpha", c.MaxAlpha},
                                     {"OutSide", c.OutSide},
                                     {"Size1", c.Size1},
                                     {"Biss", c.Biss ? 1 : 0},
                                     {"Hiden", 0}});
    // MaxP and Hiden are fixed values for every fitting, while the number of sides and the handle
    // side come from the row.
    for (const catalogue::FurnTypeRow& t : cat.furnTypes)
        engine.insertRow("FurnType", {{"FurnNo", t.FurnNo},
                                      {"Name", t.Name},
                                      {"SideNum", t.SideNum},
                                      {"MaxP", 500.0},
                                      {"Ruchka", t.Ruchka},
                                      {"Hiden", 0}});
    // The length, angle and radius limits are fixed here instead of being read from the row. The
    // length range of 0 to 9000 takes in the 2100 side of the door; the axis mark and opening
    // angles come from the fixture.
    for (const catalogue::FurndetRow& d : cat.furnDets)
        engine.insertRow("Furndet", {{"FurnNo", d.FurnNo},
                                     {"SideNo", d.SideNo},
                                     {"MinLength", 0},
                                     {"MaxLength", 9000},
                                     {"MinAlp", 0},
                                     {"MaxAlp", 360},
                                     {"MinRadius", 0},
                                     {"MaxRadius", 0},
                                     {"Os", d.Os},
                                     {"MinAl", d.MinAl},
                                     {"MaxAl", d.MaxAl}});
}

} // namespace

using StoredPicturesTest = velaris::test::DbTest;

VELARIS_DB_TEST_P(StoredPicturesTest, StoredPicturesDrawBackAndTheToolDrawsTheProduct)
{
    createSchema();
    DrawingWindow w;
    // The constructor of DrawingWindow has already filled the catalogue, so it can be written
    // before the door is built.
    writeCatalogue(engine(), w.cat);
    doorWithNet(w);
    TProductKey key{21, 1, 0};
    TStoreOptions options;
    // StoreProduct gets the pictures through this callback; options without it would give no
    // pictures to compare below.
    options.pictures = SchemePicturesWriter();
    StoreProduct(engine(), key, w.izd, options);

    // Built only after StoreProduct, so the queries and later the tool use the order number that
    // the key holds after storing.
    const QVariantMap where{{"InvNo", key.InvNo}, {"DepNo", key.DepNo}, {"OrdNo", key.OrdNo}};
    const QString condition = " FROM InvSpec WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)";
    const QByteArray scheme = engine().scalar("SELECT Scheme" + condition, where).toByteArray();
    const QByteArray simpl = engine().scalar("SELECT SchemeSimpl" + condition, where).toByteArray();
    const QByteArray elTyp = engine().scalar("SELECT ElTyp" + condition, where).toByteArray();
    const QByteArray numbers = engine().scalar("SELECT SchCnstr" + condition, where).toByteArray();
    // Compared byte for byte, so drawing the same product twice must give identical SVG; anything
    // that varies between two calls would break this.
    EXPECT_EQ(scheme, DrawSchemePictures(w.izd, false).Scheme);
    EXPECT_TRUE(text(elTyp).endsWith(QStringLiteral("A1 - DOOR\nA2 - NET")));
    EXPECT_FALSE(numbers.isEmpty());

    // Drawn back, the scheme shows the door: its oak sash, its blue glass and the
    // net's hatch over it.
    const QImage back = rendered(scheme);
    int oak = 0, glass = 0, net = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QColor c = back.pixelColor(x, y);
            // Only exact colour matches count, so blended edge pixels are left out. Oak is stored
            // as 0x2A5A8C with red in the low byte and must appear as RGB 140, 90, 42.
            oak += c == ArticleColor(Oak) ? 1 : 0;
            glass += c == ArticleColor(GlassBlue) ? 1 : 0;
            net += c == ArticleColor(NetGrey) ? 1 : 0;
        }
    EXPECT_GT(oak, 300);
    EXPECT_GT(glass, 300);
    EXPECT_GT(net, 300);
    EXPECT_GT(inkOf(rendered(simpl)), 20);

    // The tool is looked for beside the test program. Without it the test ends as skipped here,
    // after the checks of the stored pictures have run.
    const QString cli = QCoreApplication::applicationDirPath() + "/velaris-cli";
    if (!QFileInfo::exists(cli))
        GTEST_SKIP() << "velaris-cli is not built in " << cli.toStdString();
    // A local database is named by its directory, a server database by a URL put together from the
    // user and path of the test target.
    const QString db = isLocal() ? databaseDirectory() : "postgresql://" + target().user + "@" + target().path;
    QTemporaryDir out;
    // Runs the tool on the stored door and returns its exit code; extra holds the output options,
    // which follow the fixed ones. The limit of 60 seconds keeps a hanging tool from blocking the
    // tests.
    auto run = [&](const QStringList& extra) {
        QProcess p;
        p.start(cli, QStringList{"picture", "--db", db, "--invoice", "21", "--department", "1", "--product",
                                 QString::number(key.OrdNo)} +
                         extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    const QString png = out.filePath("door.png"), svg = out.filePath("door.svg");
    ASSERT_EQ(run({"--out", png, "--width", "300", "--height", "600"}), 0);
    // Reading the file back checks the size as well as the exit code, since a picture that cannot
    // be loaded has an empty size.
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(300, 600));
    // The loaded and rebuilt door draws as the one built here.
    TProductDrawing drawing(w.izd);
    QImage here(300, 600, QImage::Format_RGB32);
    here.fill(Qt::white);
    drawing.DrawProduct(here, 300, 600);
    // No tolerance here, unlike the reference pictures: both images are drawn on the same machine,
    // so any difference comes from storing, loading or rebuilding. The conversion brings the
    // loaded PNG to the format of the other image, so that only pixels are compared.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), here);

    // The ending of the output name selects the format; the SVG keeps the fixed scheme size, as no
    // width or height is given.
    ASSERT_EQ(run({"--out", svg, "--no-size-lines"}), 0);
    QSvgRenderer stored(svg);
    EXPECT_TRUE(stored.isValid());
    EXPECT_EQ(stored.viewBox(), QRect(QPoint(0, 0), SchemePictureSize));

    // An ending the tool does not write and a width of 0 must both end in a non-zero exit code.
    EXPECT_NE(run({"--out", out.filePath("door.bmp")}), 0);
    EXPECT_NE(run({"--out", png, "--width", "0"}), 0);
    // Started separately because run always asks for the stored product, while this call names
    // product 99, which was never stored.
    QProcess missing;
    missing.start(cli,
                  {"picture", "--db", db, "--invoice", "21", "--department", "1", "--product", "99", "--out", png});
    // The exit code means something only once the process has finished, so a timeout stops the
    // test here.
    ASSERT_TRUE(missing.waitForFinished(60000));
    EXPECT_NE(missing.exitCode(), 0);
}

INSTANTIATE_DB_SUITE(StoredPicturesTest);
