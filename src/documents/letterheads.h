// Letterheads (`Blankfr`): the firm's header pictures and details printed on invoices.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

struct Letterhead {
    int BlankNo = 0; // 0: not stored yet
    QString BlankName;
    double BlankWidth = 0, BlankHeight = 0; // cm; the preview scales by them when both are above 0
    int DefDep = 0;
    int OtherDep = 1; // offered to other departments when above 0
    QString Details;
};

// A new letterhead of the department: DefDep = department, OtherDep 1.
Letterhead newLetterhead(int department);
std::vector<Letterhead> letterheads(db::Engine& engine);
// Stores a letterhead; a new one takes "SELECT Max(BlankNo) …" + 1 (1 for the first).
void storeLetterhead(db::Engine& engine, Letterhead& letterhead);
// The "Отд." column text for OtherDep and back: "-" stores 0, anything else 1.
QString otherDepText(int otherDep);
int otherDepFromText(const QString& text);

// Limits of a picture accepted for a letterhead.
inline constexpr qint64 MaxPictureBytes = 20LL * 1024 * 1024;
inline constexpr int MaxPictureSide = 10000;
// Reads a picture file (PNG, JPEG, SVG, BMP) and stores it into the letterhead with
// PictTyp 1 for ".bmp" names, 2 for others. A file that cannot be read, is larger
// than 20 MB or 10 000 px a side throws UserError ("Файл картинки испорчен: " + name,
// or the limit) and leaves the stored picture unchanged.
void loadLetterheadPicture(db::Engine& engine, int blankNo, const QString& file);
QByteArray letterheadPicture(db::Engine& engine, int blankNo);

} // namespace velaris::documents
