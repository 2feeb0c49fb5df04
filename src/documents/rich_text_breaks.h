// Where a laid-out rich text may be cut between pages: below a line that no other
// line (of a neighbouring table cell, say) straddles.
#pragma once

#include <vector>

class QTextDocument;
class QPaintDevice;

namespace velaris::documents {

class RichTextBreaks {
public:
    // Lays the document out over `width` report units at the report's resolution.
    RichTextBreaks(QTextDocument& document, double width);

    double height() const { return height_; }
    // The lowest cut in (from, limit]; `limit` itself when there is none (a line
    // taller than the room is then cut where the room ends).
    double nextCut(double from, double limit) const;
    // True when some cut lies in (from, limit].
    bool fits(double from, double limit) const;

    // The header rows of a table that a page starting at `at` continues: their top
    // and bottom, to be printed again above the rows that follow. None: top == bottom.
    struct Stretch {
        double top = 0, bottom = 0;
    };
    Stretch repeatedHeader(double at) const;

private:
    struct TableHeader {
        double top, headerBottom, bottom;
    };
    std::vector<double> cuts_; // ascending
    std::vector<TableHeader> headers_;
    double height_ = 0;
};

// A paint device of the report's resolution, for laying texts out the same way everywhere.
QPaintDevice* reportLayoutDevice();

} // namespace velaris::documents
