// The package file "Velarix.vx": the files of a directory one after another, each as
// name length (1 byte), name, size (4 bytes, little-endian), packed file time
// (4 bytes, little-endian) and data, then one zero byte and the 32-bit sum of every
// byte before it. A package too large for its medium continues in volumes
// ("Velari1.vx", "Velari2.vx", ...), copied in blocks of 1024 bytes.
//
// Reading checks the whole package before a single file is written: each name must
// be a plain allowed file name, each size at most the bytes that remain, and the sum
// must match.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "platform/user_error.h"

namespace velaris {
class Messages;
}

namespace velaris::exchange {

inline const QString PackageFileName = QStringLiteral("Velarix.vx");
inline constexpr int VolumeBlockSize = 1024;

// Any fault of a package read from another department.
class DamagedPackage : public UserError {
public:
    DamagedPackage()
        : UserError(QStringLiteral("Сообщение от другого отдела принято с ошибкой! Информация не обновлена!"))
    {
    }
};

struct PackedFile {
    QString name;
    QDateTime time;
    QByteArray data;
};

// The file-system time packed into 32 bits: date in the high word
// ((year - 1980) << 9 | month << 5 | day), time in the low word
// (hour << 11 | minute << 5 | second / 2).
quint32 packedTime(const QDateTime& time);
QDateTime unpackedTime(quint32 packed);

// The sum modulo 2^32 of the bytes, each unsigned.
quint32 byteSum(const char* data, qint64 size, quint32 start = 0);

// Name of volume k of a package file: 0 is the file itself; k >= 1 takes the first
// 7 - (digits of k) characters of the base name, then k, then the extension.
QString volumeName(const QString& fileName, int k);

// A name a package may carry: 1 to 255 characters of letters, digits, "_", "-" and
// ".", not starting with a dot, so never a path or "..".
bool isPlainFileName(const QString& name);

// The package bytes of the files, in order.
QByteArray packFiles(const std::vector<PackedFile>& files);
// The files of a package. Throws DamagedPackage for a bad sum, a name that is not
// plain or not `allowed`, a size beyond the bytes that remain, or a short package.
std::vector<PackedFile> unpackFiles(const QByteArray& package, const std::function<bool(const QString&)>& allowed);

// Where volumes are written. A volume that reaches `volumeBytes` (0: no limit but
// the medium's) counts as a full medium, as a full diskette would.
struct VolumeOptions {
    qint64 volumeBytes = 0;
};

// Packs every plain file of `dir` (except the package itself) into `packageFile`,
// deleting each packed file. Files named "vela*.vx" (any case) beside the package
// are deleted first. A full medium asks "Вставьте следующий диск" and goes on in
// the next volume; the interrupted block is cut off the full volume and written
// again whole in the next. Throws UserError on failure. Returns the volumes written.
int packDirectory(const QString& dir, const QString& packageFile, Messages& messages,
                  const VolumeOptions& options = {});

// Reads the package (with its volumes) and recreates its files in `dir` with their
// times, after checking the whole package. Throws DamagedPackage or UserError.
// Returns the names of the files written.
QStringList unpackToDirectory(const QString& packageFile, const QString& dir, Messages& messages,
                              const std::function<bool(const QString&)>& allowed);

} // namespace velaris::exchange
