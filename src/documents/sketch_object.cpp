/*
 * Swaps images in a QTextDocument for inline objects that paint stored SVG. placeSketches
 * registers one shared handler with the document's layout, matches image fragments to sketches by
 * URL text, and puts the SVG and the size into the character format of each replacement. From then
 * on the layout hands that format to the handler to reserve space and to paint, so the sketches
 * passed in need not outlive the call.
 */
#include "documents/sketch_object.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextObjectInterface>

#include "construction/product_pictures.h"

namespace velaris::documents {

namespace {

constexpr int SketchObjectType = QTextFormat::UserObject + 1;
enum SketchProperty { SketchSvg = QTextFormat::UserProperty + 1, SketchSize };

class SketchHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return format.property(SketchSize).toSizeF();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        DrawStoredPicture(*painter, rect, format.property(SketchSvg).toByteArray());
    }
};

SketchHandler& handler()
{
    // registerHandler takes no ownership, so the handler must outlive the layouts it is registered
    // with. A static does, and having no state it can serve several documents.
    static SketchHandler h;
    return h;
}

} // namespace

void placeSketches(QTextDocument& document, const std::vector<Sketch>& sketches)
{
    if (sketches.empty())
        return;
    document.documentLayout()->registerHandler(SketchObjectType, &handler());
    QHash<QString, const Sketch*> byName;
    // The key is matched as plain text against the image name; of two sketches with one URL the
    // later wins.
    for (const Sketch& s : sketches)
        byName.insert(s.url.toString(), &s);
    // Each image character of a sketch gets the sketch object's format instead,
    // replaced from the end so the positions found stay valid.
    std::vector<std::pair<QTextFragment, const Sketch*>> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                if (const Sketch* s = byName.value(fragment.charFormat().toImageFormat().name()))
                    found.push_back({fragment, s});
        }
    QTextCursor c(&document);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        QTextCharFormat object;
        object.setObjectType(SketchObjectType);
        object.setProperty(SketchSvg, it->second->svg);
        object.setProperty(SketchSize, it->second->size);
        c.setPosition(it->first.position());
        c.setPosition(it->first.position() + it->first.length(), QTextCursor::KeepAnchor);
        // Inserting over the selection replaces the image. The layout calls a handler just for
        // this character, and only when its format carries the registered object type.
        c.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
}

} // namespace velaris::documents

#include "sketch_object.moc"
