// The stored pictures of a product, written as SVG and read back with QSvgRenderer.
#include "construction/product_pictures.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QStringList>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "construction/drawing.h"

namespace velaris {

namespace {

// One SVG picture of the stored size drawn by `draw`.
template <class Draw>
QByteArray svgPicture(Draw draw)
{
    // Declared before the buffer and the generator, which write into it and so must be destroyed
    // first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(SchemePictureSize);
    generator.setViewBox(QRect(QPoint(0, 0), SchemePictureSize));
    // At 96 dpi a browser shows the picture at its logical size in pixels.
    generator.setResolution(96);
    // Size, view box and resolution have to be set before this, since the generator does not
    // accept changes while a painter is active on it.
    QPainter canvas(&generator);
    draw(canvas);
    // The generator writes out the SVG document when painting ends, so this must come before the
    // bytes are returned.
    canvas.end();
    return bytes;
}

// Labels of the overlays: size 6 on silver, as the documents expect them.
void labelStyle(QPainter& canvas)
{
    // At 96 dpi 8 pixels equal 6 points (6 * 96 / 72).
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    canvas.setFont(font);
    canvas.setBrush(QColor(192, 192, 192));
    canvas.setPen(QPen(Qt::black, 1));
}

// Only the low four bits of OpenKind count: 0x10 gives false, 0x12 gives true. One matching
// construction with this number is enough.
bool openingKind(const TIzdData& izd, int consNo)
{
    for (const TConstruction& c : izd.Constructions)
        if (c.ConsNo == consNo && (c.OpenKind & 0x0F) != 0)
            return true;
    return false;
}

} // namespace

// The selection flags cleared here stay cleared in the caller's product. One TProductDrawing
// serves all three pictures, so its view settings are made once, before the first is drawn.
TSchemePictures DrawSchemePictures(TIzdData& izd, bool schemeMode)
{
    for (TElement& e : izd.Elements)
        e.Selected = false;
    for (TJoint& j : izd.Joints)
        j.Selected = false;

    TProductDrawing drawing(izd);
    drawing.View.SizeLines = !schemeMode;
    drawing.View.OpeningSymbols = true;
    const int W = SchemePictureSize.width(), H = SchemePictureSize.height();

    TSchemePictures pictures;
    pictures.Scheme = svgPicture([&](QPainter& canvas) { drawing.DrawProduct(canvas, W, H); });

    // SchemeSimpl and its explanation: elements whose article is no default profile.
    QStringList lines{QStringLiteral("Элементы")};
    // One flag per element, by index: set once a text line covers the element's article, first for
    // default profiles and then for labelled ones. Both passes share it, so no element is
    // explained twice.
    std::vector<bool> marked(izd.Elements.size(), false);
    if (izd.catalogue != nullptr)
        for (const catalogue::SysProfRow& row : izd.catalogue->defaultProfiles(izd.SysNo)) {
            bool any = false;
            // No early exit, as each element with this article has to be marked; one left out
            // would get an "A" label below.
            for (std::size_t i = 0; i < izd.Elements.size(); ++i)
                if (izd.Elements[i].Artikl == row.Artikl) {
                    marked[i] = true;
                    any = true;
                }
            if (any) {
                const auto profile = izd.catalogue->profile(row.Artikl);
                lines << row.Artikl + QStringLiteral(" - ") + (profile ? profile->Name : QString());
            }
        }
    lines << QString();
    bool labelled = false;
    // The callback also appends to lines, and svgPicture runs it at once. The text may therefore
    // be joined only after this call.
    const QByteArray simpl = svgPicture([&](QPainter& canvas) {
        labelStyle(canvas);
        std::vector<QRect> placed;
        int n = 1;
        for (std::size_t i = 0; i < izd.Elements.size(); ++i) {
            if (marked[i])
                continue;
            const TElement& e = izd.Elements[i];
            const QString label = QStringLiteral("A") + QString::number(n);
            lines << label + QStringLiteral(" - ") + e.Artikl;
            // Elements sharing an article share one label. With unmarked articles X, Y, X the
            // first and third get A1 and the second A2. Starting at i is enough, because an
            // earlier element with the same article would have marked this one.
            for (std::size_t k = i; k < izd.Elements.size(); ++k)
                if (!marked[k] && izd.Elements[k].Artikl == e.Artikl) {
                    drawing.Callout(canvas, LabelPoint(izd, izd.Elements[k]), placed, label);
                    marked[k] = true;
                }
            labelled = true;
            ++n;
        }
        // Layouts continue the numbering of the elements, but each takes its own number even when
        // articles repeat. A layout without a fill still gets its text line, just no callout.
        for (const TGlazingBar& layout : izd.GlazingBars) {
            const QString label = QStringLiteral("A") + QString::number(n);
            if (layout.Fill != nullptr)
                drawing.Callout(canvas, LabelPoint(izd, *layout.Fill), placed, label);
            lines << label + QStringLiteral(" - ") + layout.Artikl;
            labelled = true;
            ++n;
        }
    });
    if (labelled)
        pictures.SchemeSimpl = simpl;
    // Written even when SchemeSimpl stays empty, so the text holds at least its heading.
    pictures.ElTyp = lines.join(QLatin1Char('\n')).toUtf8();

    // SchCnstr: element numbers of fills, imposts and mullions, construction numbers.
    auto numbered = [](const TElement& e) {
        return e.ElementType == etFill || e.ElementType == etImpost || e.ElementType == etMullion;
    };
    int highest = 0;
    for (const TConstruction& c : izd.Constructions)
        highest = std::max(highest, c.ConsNo);
    const bool anyNumbered = std::any_of(izd.Elements.begin(), izd.Elements.end(), numbered);
    // A lone construction numbered 1 with no fill, impost or mullion needs no overlay, so the
    // picture stays empty.
    if (anyNumbered || highest > 1)
        pictures.SchCnstr = svgPicture([&](QPainter& canvas) {
            labelStyle(canvas);
            std::vector<QRect> placed;
            for (const TElement& e : izd.Elements)
                if (numbered(e))
                    drawing.Callout(canvas, LabelPoint(izd, e), placed, QStringLiteral("Э") + QString::number(e.ElNo));
            // Walks numbers rather than constructions: gaps are skipped, and constructions sharing
            // a number get one label.
            for (int k = 0; k <= highest; ++k) {
                const bool exists = std::any_of(izd.Constructions.begin(), izd.Constructions.end(),
                                                [k](const TConstruction& c) { return c.ConsNo == k; });
                if (!exists)
                    continue;
                bool found = false;
                TRealPoint corner;
                for (const TElement& e : izd.Elements) {
                    if (e.ConstNo != k || !IsProfile(e))
                        continue;
                    // Finds the top-left corner. Y points up, so the largest Y wins and equal Y is
                    // settled by the smaller X: of (0, 1400), (900, 1400) and (0, 0) it takes (0,
                    // 1400).
                    for (const TRealPoint& p : {e.Corner1, e.Corner2, e.Corner3, e.Corner4})
                        if (!found || p.Y > corner.Y || (p.Y == corner.Y && p.X < corner.X)) {
                            corner = p;
                            found = true;
                        }
                }
                // Millimetres to the right and down from the corner: (0, 1400) puts the label at
                // (20, 1380), or at (100, 1300) for a construction with an opening kind.
                const double shift = openingKind(izd, k) ? 100 : 20;
                drawing.Callout(canvas, {corner.X + shift, corner.Y - shift}, placed,
                                QStringLiteral("K") + QString::number(k));
            }
        });
    return pictures;
}

SchemePictureWriter SchemePicturesWriter()
{
    // Captures nothing, so the writer can be kept and called at any time.
    return [](TIzdData& izd, bool schemeMode) { return DrawSchemePictures(izd, schemeMode); };
}

bool DrawStoredPicture(QPainter& canvas, const QRectF& target, const QByteArray& picture)
{
    // Empty bytes are the stored form of a cleared picture, so they are turned away before any
    // parsing.
    if (picture.isEmpty())
        return false;
    QSvgRenderer renderer(picture);
    if (!renderer.isValid())
        return false;
    // Reached only with a parsed picture, so on false the canvas is untouched. The target's
    // proportions decide the result; a target not shaped 353 to 245 may distort the picture.
    renderer.render(&canvas, target);
    return true;
}

} // namespace velaris
