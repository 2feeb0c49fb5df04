// The saved report file (.xrt): the recorded pages of a run, so a report can be
// printed again later without its data.
//
//   "VXRT" magic, quint16 format version, the page metrics (six qint32, mm),
//   quint32 page count, then per page: quint32 length and that many bytes of
//   QPicture data. Big-endian QDataStream, stream version pinned to Qt 6.4.
#pragma once

#include <QByteArray>
#include <QString>

#include "documents/report.h"

namespace velaris::documents {

QByteArray encodeReport(const ReportPages& pages);
// Throws UserError on a damaged or foreign file; never reads past the end.
ReportPages decodeReport(const QByteArray& bytes);

void saveReport(const ReportPages& pages, const QString& fileName);
ReportPages loadReport(const QString& fileName);

} // namespace velaris::documents
