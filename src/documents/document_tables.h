// The table bands of the documents: what a table macro prints, as rich text (HTML
// with the pictures it refers to), for the document types it belongs to.
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "documents/document_data.h"
#include "documents/macros.h"
#include "documents/sketch_object.h"

class QTextDocument;

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

// Whether a table macro prints in documents of this type.
bool tableBelongsTo(int entry, int type);

struct BandContent {
    QString html;
    std::vector<std::pair<QUrl, QImage>> images;
    std::vector<Sketch> sketches; // drawn as vectors where their images stand
    bool empty() const { return html.isEmpty(); }
    // The content as a document ready for the rich-text band.
    std::unique_ptr<QTextDocument> document() const;
};

// The band of one table macro; empty when it prints nothing (another type's macro,
// a header entry, no rows). Texts from the database are escaped.
BandContent tableBand(db::Engine& engine, const TableMacro& macro, const DocumentData& data);

// Helpers the bands share: an HTML table with a header row.
class HtmlTable {
public:
    explicit HtmlTable(const QStringList& headers, const QList<int>& rightAligned = {});
    void addRow(const QStringList& cells, bool bold = false);
    int rowCount() const { return rows_; }
    QString html() const;

private:
    QString html_;
    QList<int> right_;
    int rows_ = 0;
};

QString escaped(const QString& text);

} // namespace velaris::documents
