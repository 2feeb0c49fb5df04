/*
 * Turns recorded pages into one block of bytes and back, and stores that block in a file.
 * saveReport() and loadReport() handle the file, while encodeReport() and decodeReport() know the
 * layout and must change together, field by field. Failures reach the caller as UserError, and
 * decoding returns pages only after the whole input has been checked.
 */
#include "documents/report_file.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include "platform/user_error.h"

namespace velaris::documents {

namespace {

constexpr char Magic[4] = {'V', 'X', 'R', 'T'};
// The reader accepts this exact number only, so raising it makes files saved earlier unreadable
// unless decodeReport() learns to handle both.
constexpr quint16 FormatVersion = 1;
constexpr int StreamVersion = QDataStream::Qt_6_4;
constexpr int MaxPages = 100000;

[[noreturn]] void damaged(const QString& why)
{
    throw UserError(QStringLiteral("Файл отчета поврежден или не является отчетом Веларис: %1").arg(why));
}

} // namespace

QByteArray encodeReport(const ReportPages& pages)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out.writeRawData(Magic, sizeof Magic);
    const PageMetrics& m = pages.metrics;
    // The explicit integer widths fix the size of the fields in the file whatever the platform's
    // int is.
    out << FormatVersion << qint32(m.PageWidth) << qint32(m.PageHeight) << qint32(m.LeftMargin) << qint32(m.RightMargin)
        << qint32(m.TopMargin) << qint32(m.BottomMargin) << quint32(pages.count());
    for (const QPicture& page : pages.pages) {
        const QByteArray data(page.data(), page.size());
        out << quint32(data.size());
        out.writeRawData(data.constData(), int(data.size()));
    }
    return bytes;
}

ReportPages decodeReport(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    char magic[sizeof Magic] = {};
    if (in.readRawData(magic, sizeof magic) != int(sizeof magic) || memcmp(magic, Magic, sizeof Magic) != 0)
        damaged(QStringLiteral("нет заголовка"));
    quint16 version = 0;
    qint32 size[6] = {};
    quint32 count = 0;
    in >> version;
    for (qint32& v : size)
        in >> v;
    in >> count;
    // One check covers the whole header: a QDataStream keeps its first error, and later reads do
    // not clear it.
    if (in.status() != QDataStream::Ok)
        damaged(QStringLiteral("заголовок обрезан"));
    if (version != FormatVersion)
        damaged(QStringLiteral("версия формата %1").arg(version));
    ReportPages pages;
    // Filled by position, so the order of PageMetrics' members must match the order written by
    // encodeReport(); swapping two margins in the struct would swap them in loaded reports.
    pages.metrics = {size[0], size[1], size[2], size[3], size[4], size[5]};
    for (qint32 v : size)
        if (v < 0 || v > 5000)
            damaged(QStringLiteral("размер страницы"));
    if (count > MaxPages)
        damaged(QStringLiteral("число страниц %1").arg(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        // The length is compared with the bytes left before memory is reserved, so a damaged
        // length of 3000000000 in a small file ends in an error and not in a huge allocation.
        const qint64 left = bytes.size() - in.device()->pos();
        if (in.status() != QDataStream::Ok || qint64(length) > left)
            damaged(QStringLiteral("страница %1 обрезана").arg(i + 1));
        QByteArray data(qsizetype(length), Qt::Uninitialized);
        in.readRawData(data.data(), int(length));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QPicture page;
        if (!page.load(&buffer))
            damaged(QStringLiteral("страница %1 испорчена").arg(i + 1));
        pages.pages.append(page);
    }
    // Leftover bytes mean the page count and the contents disagree, so the file is rejected rather
    // than shown with pages missing.
    if (!in.atEnd())
        damaged(QStringLiteral("лишние данные после последней страницы"));
    return pages;
}

void saveReport(const ReportPages& pages, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed save
    // leaves an existing report as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeReport(pages)) < 0 || !file.commit())
        throw UserError(QStringLiteral("Не удается записать файл %1").arg(fileName));
}

ReportPages loadReport(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не удается открыть файл %1").arg(fileName));
    return decodeReport(file.readAll());
}

} // namespace velaris::documents
