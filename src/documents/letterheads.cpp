/*
 * Keeps letterheads in the Blankfr table, with the picture in a column of the same row. Fields and
 * picture travel separately: letterheads and storeLetterhead handle the fields,
 * loadLetterheadPicture and letterheadPicture the raw image bytes. A picture is stored by an
 * UPDATE, so storeLetterhead must have given the letterhead its BlankNo first.
 */
#include "documents/letterheads.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "db/engine.h"
#include "documents/document_data.h"
#include "platform/user_error.h"

namespace velaris::documents {

Letterhead newLetterhead(int department)
{
    Letterhead l;
    l.DefDep = department;
    l.OtherDep = 1;
    return l;
}

std::vector<Letterhead> letterheads(db::Engine& engine)
{
    std::vector<Letterhead> rows;
    // The braces fill Letterhead by position, so the columns are read in the order of its fields.
    // Details is held as UTF-8 bytes, matching toUtf8 in storeLetterhead.
    for (const QVariantMap& r :
         allRows(engine, "SELECT BlankNo, BlankName, BlankWidth, BlankHeight, DefDep, OtherDep, Details "
                         "FROM Blankfr ORDER BY BlankNo"))
        rows.push_back({field(r, "BlankNo").toInt(), fieldText(r, "BlankName"), field(r, "BlankWidth").toDouble(),
                        field(r, "BlankHeight").toDouble(), field(r, "DefDep").toInt(), field(r, "OtherDep").toInt(),
                        QString::fromUtf8(field(r, "Details").toByteArray())});
    return rows;
}

void storeLetterhead(db::Engine& engine, Letterhead& l)
{
    db::Transaction t(engine);
    QVariantMap values{{"BlankName", l.BlankName}, {"BlankWidth", l.BlankWidth}, {"BlankHeight", l.BlankHeight},
                       {"DefDep", l.DefDep},       {"OtherDep", l.OtherDep},     {"Details", l.Details.toUtf8()}};
    if (l.BlankNo == 0) {
        // Max over an empty table is null, which toInt turns into 0, so the first letterhead gets
        // 1; after 7 comes 8.
        l.BlankNo = engine.scalar("SELECT Max(BlankNo) as MaxBl FROM BlankFr").toInt() + 1;
        values.insert("BlankNo", l.BlankNo);
        values.insert("PictTyp", 1);
        engine.insertRow("Blankfr", values);
    } else {
        values.insert("BlankNo", l.BlankNo);
        // PictTyp is left out, so the value stored with the picture survives an edit of the other
        // fields.
        engine.exec("UPDATE Blankfr SET BlankName=:BlankName, BlankWidth=:BlankWidth, BlankHeight=:BlankHeight, "
                    "DefDep=:DefDep, OtherDep=:OtherDep, Details=:Details WHERE BlankNo=:BlankNo",
                    values);
    }
    t.commit();
}

QString otherDepText(int otherDep) { return otherDep > 0 ? QStringLiteral("+") : QStringLiteral("-"); }
int otherDepFromText(const QString& text) { return text.trimmed() == u"-" ? 0 : 1; }

void loadLetterheadPicture(db::Engine& engine, int blankNo, const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const UserError damaged(QStringLiteral("Файл картинки испорчен: ") + name);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw damaged;
    if (in.size() > MaxPictureBytes)
        throw UserError(QStringLiteral("Файл картинки больше 20 МБ: ") + name);
    const QByteArray bytes = in.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The dimensions are checked before decoding. A format that cannot report them gives an
    // invalid size of -1 by -1, which passes the limit and leaves the verdict to read().
    const QSize size = reader.size();
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
        throw UserError(QStringLiteral("Картинка больше 10 000 точек по стороне: ") + name);
    reader.setAutoTransform(false);
    // Decoding only proves the picture readable: the image is dropped and the file's own bytes are
    // stored.
    if (reader.read().isNull())
        throw damaged;
    const int pictTyp = name.toLower().contains(u".bmp") ? 1 : 2;
    db::Transaction t(engine);
    // Zero changed rows means no letterhead has this number; the throw comes before the commit.
    if (engine.exec("UPDATE Blankfr SET BlankPict=:BlankPict, PictTyp=:PictTyp WHERE BlankNo=:BlankNo",
                    {{"BlankPict", bytes}, {"PictTyp", pictTyp}, {"BlankNo", blankNo}}) == 0)
        throw UserError(QStringLiteral("Бланк не найден"));
    t.commit();
}

QByteArray letterheadPicture(db::Engine& engine, int blankNo)
{
    return engine.scalar("SELECT BlankPict FROM Blankfr WHERE BlankNo=:BlankNo", {{"BlankNo", blankNo}}).toByteArray();
}

} // namespace velaris::documents
