// Plays recorded report pages onto a paged device: a printer or a PDF file.
#pragma once

#include <QString>

#include "documents/report.h"

class QPagedPaintDevice;
class QPainter;
class QPicture;

namespace velaris::documents {

// A page range, 1-based and inclusive; 0 for `last` means up to the last page.
struct PageRange {
    int first = 1;
    int last = 0;
};

// The range checked against the page count; throws UserError when it holds no page.
PageRange checkedRange(const ReportPages& pages, PageRange range);
// Parses "A-B" or "A" (a --pages option); throws UserError on anything else.
PageRange parsePageRange(const QString& text);

// Draws one page at the painter's origin in the device's own units (a widget's
// pixels, a printer's dots), scaled to its resolution.
void drawPage(QPainter& painter, const QPicture& page);

// Sets the device's paper and margins from the pages' metrics and paints the pages
// of the range, one device page each, scaled from report units to the device.
void paintPages(const ReportPages& pages, QPagedPaintDevice& device, PageRange range = {});

void writePdf(const ReportPages& pages, const QString& fileName, PageRange range = {}, const QString& title = {});

} // namespace velaris::documents
