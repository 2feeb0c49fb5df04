// Product sketches inside rich text as vector pictures: the stored SVG is drawn
// where the text shows the sketch, so pages record paths, not pixels, and the PDF
// keeps the sketch sharp at any zoom.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <vector>

class QTextDocument;

namespace velaris::documents {

struct Sketch {
    QUrl url;       // the <img src> that stands for it in the band's HTML
    QByteArray svg; // InvSpec.Scheme
    QSizeF size;    // as shown, report units
};

// Replaces the images named by the sketches with vector sketch objects.
void placeSketches(QTextDocument& document, const std::vector<Sketch>& sketches);

} // namespace velaris::documents
