// The package file: packing a directory into it, in volumes, and checking and
// unpacking it again.
#include "exchange/container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <cstring>

#include "platform/messages.h"

namespace velaris::exchange {

namespace {

const QString DiskCaption = QStringLiteral("Диск");
const QString WriteFailed = QStringLiteral("Ошибка записи на диск! Возможно он переполнен");
// Blocks handed to the medium at once.
constexpr qint64 BlocksPerWrite = 64;

// Numbers in the package are little-endian whatever the machine, and readLe32() is the
// counterpart. It checks no bounds; its callers make sure that four bytes are there.
void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 readLe32(const QByteArray& in, qint64 at) { return qFromLittleEndian<quint32>(in.constData() + at); }

// Where the package in `bytes` ends (after its sum), or -1 when the bytes stop
// before that. Throws DamagedPackage for a name that may not be used.
qint64 packageEnd(const QByteArray& bytes, const std::function<bool(const QString&)>& allowed)
{
    const qint64 size = bytes.size();
    qint64 at = 0;
    while (true) {
        if (at >= size)
            return -1;
        // The length byte is read as unsigned, otherwise names longer than 127 characters would
        // come out negative.
        const int nameLength = static_cast<unsigned char>(bytes[at]);
        // A length of zero marks the end and is followed by the four bytes of the sum. One file
        // "a.txt" of 10 bytes takes 1 + 5 + 8 + 10 = 24 bytes, so the zero byte is at 24 and the
        // package ends at 29.
        if (nameLength == 0)
            return at + 1 + 4 <= size ? at + 1 + 4 : -1;
        if (at + 1 + nameLength + 8 > size)
            return -1;
        const QString name = QString::fromLatin1(bytes.constData() + at + 1, nameLength);
        // Names are checked as soon as they are complete, before their data has to be there. Since
        // unpackToDirectory() scans again from the start after each volume, `allowed` may be asked
        // about the same name several times and should answer the same each time.
        if (!isPlainFileName(name) || !allowed(name)) {
            qWarning("package: file name refused: %s", qPrintable(name));
            throw DamagedPackage();
        }
        const quint32 fileSize = readLe32(bytes, at + 1 + nameLength);
        at += 1 + nameLength + 8;
        // Compared with the bytes left rather than added to the position first, so a size field
        // that is too large simply counts as an incomplete package.
        if (qint64(fileSize) > size - at)
            return -1;
        at += fileSize;
    }
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Файл не найден! Проверьте диск!"));
    return file.readAll();
}

// Used by packDirectory() to find the volumes of earlier packages, which it deletes.
bool isVolumeFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^vela.*\\.vx$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// Writes the package into the volumes of `packageFile`: the bytes are gathered and
// handed to the medium in runs of whole blocks, the sum kept on the way.
class VolumeWriter {
public:
    // Splits the path so that further volumes land beside the first. The first volume is opened
    // right here, so construction can already ask the user and throw UserError. Bytes still in the
    // buffer reach the medium only through finish().
    VolumeWriter(const QString& packageFile, Messages& messages, const VolumeOptions& options)
        : dir_(QFileInfo(packageFile).absolutePath()), name_(QFileInfo(packageFile).fileName()), messages_(messages),
          options_(options)
    {
        buffer_.reserve(RunBytes);
        open();
    }

    // Package bytes, counted in the sum.
    void append(const char* data, qint64 size)
    {
        sum_ = byteSum(data, size, sum_);
        appendRaw(data, size);
    }

    // The zero byte and the sum end the package. Returns the volumes written.
    int finish()
    {
        // The zero byte goes through append() and counts in the sum; the sum itself goes through
        // appendRaw() and does not. unpackFiles() relies on this when it checks everything except
        // the last four bytes.
        append("", 1);
        char sum[4];
        qToLittleEndian(sum_, sum);
        appendRaw(sum, 4);
        flush();
        file_.close();
        return volume_ + 1;
    }

private:
    static constexpr qint64 RunBytes = BlocksPerWrite * VolumeBlockSize;

    void appendRaw(const char* data, qint64 size)
    {
        while (size > 0) {
            // The buffer is emptied as soon as it is full, so there is room for at least one byte
            // here and the loop moves on.
            const qint64 take = std::min<qint64>(size, RunBytes - buffer_.size());
            buffer_.append(data, take);
            data += take;
            size -= take;
            if (buffer_.size() == RunBytes)
                flush();
        }
    }

    // Writes the buffer, going on to as many new volumes as it takes. `at` moves past the bytes
    // that a volume has kept, so nothing is lost or written twice.
    void flush()
    {
        qint64 at = 0;
        while (at < buffer_.size()) {
            const qint64 run = buffer_.size() - at;
            const qint64 room = options_.volumeBytes > 0 ? options_.volumeBytes - inVolume_ : run;
            // Without a volume limit the room equals the run and only the medium decides. A volume
            // that has reached its limit gives a room of 0, which skips the write and leads to the
            // next volume.
            const qint64 written = room > 0 ? file_.write(buffer_.constData() + at, std::min(run, room)) : 0;
            if (written == run) {
                inVolume_ += run;
                break;
            }
            // The medium is full: the volume keeps the whole blocks written.
            const qint64 whole = std::max<qint64>(0, written) / VolumeBlockSize * VolumeBlockSize;
            at += whole;
            inVolume_ += whole;
            nextVolume();
        }
        buffer_.clear();
    }

    void open()
    {
        while (true) {
            file_.setFileName(QDir(dir_).filePath(volumeName(name_, volume_)));
            // Unbuffered, so that a full medium shows in the write that meets it.
            if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
                inVolume_ = 0;
                return;
            }
            // Each retry tries the same name again, so the user can change the disk; cancelling
            // ends the packing.
            if (!messages_.askRetryCancel(QStringLiteral("Не могу создать файл. Проверьте диск!"), DiskCaption))
                throw UserError(WriteFailed);
        }
    }

    // The interrupted block is cut off, so the volume ends with whole blocks, and the
    // next volume takes the block again from its start.
    void nextVolume()
    {
        file_.resize(inVolume_);
        file_.close();
        // A volume that took no whole block is removed and its number is used again, so the
        // numbering has no gap and unpackToDirectory() can count through it.
        const bool empty = inVolume_ == 0;
        if (empty)
            file_.remove();
        if (!messages_.askRetryCancel(QStringLiteral("Вставьте следующий диск"), DiskCaption))
            throw UserError(WriteFailed);
        if (!empty)
            ++volume_;
        open();
    }

    QString dir_;
    QString name_;
    Messages& messages_;
    VolumeOptions options_;
    QFile file_;
    // Number of the open volume, starting at 0 for the package file itself; finish() adds one to
    // get the count.
    int volume_ = 0;
    // Bytes kept in the open volume. nextVolume() cuts the file to this length.
    qint64 inVolume_ = 0;
    QByteArray buffer_;
    quint32 sum_ = 0;
};

// The header of one file: name length, name, size, packed time.
QByteArray entryHeader(const QString& name, qint64 size, const QDateTime& time)
{
    // The size field has 32 bits, so larger files are refused. The name pattern allows plain ASCII
    // up to the 255 characters that the single length byte can hold.
    if (!isPlainFileName(name) || size > qint64(UINT32_MAX))
        throw UserError(QStringLiteral("Файл нельзя передать другому отделу: ") + name);
    QByteArray header;
    header.append(char(name.size()));
    header.append(name.toLatin1());
    appendLe32(header, quint32(size));
    appendLe32(header, packedTime(time));
    return header;
}

} // namespace

// Packs the date into the upper 16 bits and the time into the lower 16. For 15.03.2024 14:30:45
// the date is 44 << 9 | 3 << 5 | 15 = 22639 and the time 14 << 11 | 30 << 5 | 22 = 29654. Seconds
// are halved, so 45 comes back as 44.
quint32 packedTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // The year has seven bits counted from 1980, which ends at 2107. Times outside that span, or
    // invalid ones, become the first moment of the format.
    if (!time.isValid() || d.year() < 1980 || d.year() > 2107)
        return (1u << 5 | 1u) << 16; // 01.01.1980 00:00
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 clock = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | clock;
}

// Reverses packedTime() and takes the result as local time. Fields that form no real date, such as
// month 0, give an invalid QDateTime.
QDateTime unpackedTime(quint32 packed)
{
    const quint32 date = packed >> 16;
    const quint32 clock = packed & 0xffff;
    const QDate d(int(date >> 9) + 1980, int(date >> 5 & 0x0f), int(date & 0x1f));
    const QTime t(int(clock >> 11), int(clock >> 5 & 0x3f), int(clock & 0x1f) * 2);
    return QDateTime(d, t);
}

// Adds up all bytes modulo 2^32. Passing an earlier result as start continues the sum, so
// VolumeWriter can feed the package in pieces and get the same value as one call over the whole.
quint32 byteSum(const char* data, qint64 size, quint32 start)
{
    // Eight bytes at a time: the byte pairs of a word add up in four 16-bit lanes,
    // which are folded into the sum before they can overflow.
    constexpr quint64 Lanes = 0x00FF00FF00FF00FFull;
    constexpr qint64 WordsPerFold = 128; // 128 × 2 × 255 < 65 536
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    quint64 sum = start;
    qint64 i = 0;
    while (size - i >= 8 * WordsPerFold) {
        quint64 lanes = 0;
        for (qint64 w = 0; w < WordsPerFold; ++w, i += 8) {
            quint64 word;
            // Copied rather than read through a cast pointer, because the data need not be aligned
            // to eight bytes.
            std::memcpy(&word, bytes + i, 8);
            // The mask picks every second byte and the shift brings the others into the same
            // lanes, so each lane gains two bytes per word. Byte order does not matter for the
            // total.
            lanes += (word & Lanes) + ((word >> 8) & Lanes);
        }
        sum += (lanes & 0xffff) + (lanes >> 16 & 0xffff) + (lanes >> 32 & 0xffff) + (lanes >> 48);
    }
    // Adds what is left after the last full group of 1024 bytes, or everything when the data is
    // shorter than that.
    for (; i < size; ++i)
        sum += bytes[i];
    return quint32(sum);
}

// Volume 0 keeps the name; later ones get their number at the end of a base name cut to seven
// characters in all. "velaris.vx" becomes "velari1.vx" for 1 and "velar12.vx" for 12. Packing and
// unpacking both use this, so they must agree on it.
QString volumeName(const QString& fileName, int k)
{
    if (k == 0)
        return fileName;
    const QFileInfo info(fileName);
    const QString number = QString::number(k);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.completeBaseName().left(std::max<qsizetype>(0, 7 - number.size())) + number + suffix;
}

// Path separators and a leading dot do not fit the pattern, so names like ".." or "a/b" are
// refused. It applies when packing as well as when unpacking.
bool isPlainFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,254}$"));
    return pattern.match(name).hasMatch();
}

// Builds the same format as VolumeWriter, but in memory and in one piece. The sum covers
// everything before it, the zero byte included.
QByteArray packFiles(const std::vector<PackedFile>& files)
{
    QByteArray out;
    for (const PackedFile& f : files)
        out += entryHeader(f.name, f.data.size(), f.time) + f.data;
    out.append('\0');
    appendLe32(out, byteSum(out.constData(), out.size()));
    return out;
}

std::vector<PackedFile> unpackFiles(const QByteArray& package, const std::function<bool(const QString&)>& allowed)
{
    // Besides a package that stops early, where the end is -1, this refuses one with extra bytes
    // after its sum.
    const qint64 end = packageEnd(package, allowed);
    if (end != package.size()) {
        qWarning("package: %lld bytes, the files end at %lld", qint64(package.size()), end);
        throw DamagedPackage();
    }
    if (byteSum(package.constData(), end - 4) != readLe32(package, end - 4)) {
        qWarning("package: checksum does not match");
        throw DamagedPackage();
    }
    std::vector<PackedFile> files;
    qint64 at = 0;
    // packageEnd() has already walked these same entries and found them complete, so this pass
    // reads without checking bounds again.
    while (package[at] != '\0') {
        const int nameLength = static_cast<unsigned char>(package[at]);
        PackedFile f;
        f.name = QString::fromLatin1(package.constData() + at + 1, nameLength);
        const quint32 size = readLe32(package, at + 1 + nameLength);
        f.time = unpackedTime(readLe32(package, at + 1 + nameLength + 4));
        at += 1 + nameLength + 8;
        f.data = package.mid(at, size);
        at += size;
        files.push_back(std::move(f));
    }
    return files;
}

// Packs the directory's files in name order and returns the number of volumes. Hidden files and
// symbolic links are neither packed nor deleted.
int packDirectory(const QString& dir, const QString& packageFile, Messages& messages, const VolumeOptions& options)
{
    const QFileInfo package(packageFile);
    QFileInfoList files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        if (info.absoluteFilePath() == package.absoluteFilePath())
            continue;
        // All headers are tried before old volumes are deleted, so an unsuitable file stops the
        // packing while the previous package still exists.
        entryHeader(info.fileName(), info.size(), info.lastModified()); // refuses what cannot be sent
        files << info;
    }
    for (const QFileInfo& info : package.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isVolumeFileName(info.fileName()) && !QFile::remove(info.absoluteFilePath()))
            qWarning("package: cannot delete %s", qPrintable(info.absoluteFilePath()));
    }
    VolumeWriter writer(packageFile, messages, options);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Не могу прочитать файл ") + info.absoluteFilePath());
        // The size is taken anew from the open file and used for both the header and the data, so
        // that the two agree.
        const qint64 size = file.size();
        const QByteArray header = entryHeader(info.fileName(), size, info.lastModified());
        writer.append(header.constData(), header.size());
        // Zero bytes cannot be mapped; an empty file consists of its header alone.
        if (size > 0) {
            // Mapped, not read: the bytes go from the page cache to the package once.
            const uchar* mapped = file.map(0, size);
            if (!mapped)
                throw UserError(QStringLiteral("Не могу прочитать файл ") + info.absoluteFilePath());
            writer.append(reinterpret_cast<const char*>(mapped), size);
            file.unmap(const_cast<uchar*>(mapped));
        }
    }
    // The source files are removed only after the whole package has been written. An error or a
    // cancelled disk change throws before that and leaves them all in place.
    const int volumes = writer.finish();
    for (const QFileInfo& info : files)
        QFile::remove(info.absoluteFilePath());
    return volumes;
}

QStringList unpackToDirectory(const QString& packageFile, const QString& dir, Messages& messages,
                              const std::function<bool(const QString&)>& allowed)
{
    const QFileInfo package(packageFile);
    QByteArray bytes = readWhole(packageFile);
    // Volumes are joined until the bytes hold a complete package. k advances only when a volume
    // was read, so after a retry the same one is looked for again.
    for (int k = 1; packageEnd(bytes, allowed) < 0;) {
        const QString volume = package.absoluteDir().filePath(volumeName(package.fileName(), k));
        if (QFile::exists(volume)) {
            bytes += readWhole(volume);
            ++k;
        } else if (!messages.askRetryCancel(QStringLiteral("Файл не найден! Проверьте диск!"), DiskCaption)) {
            qWarning("package: ends before its checksum");
            throw DamagedPackage();
        }
    }
    // Everything is checked and unpacked in memory first, so a damaged package writes no file into
    // the directory.
    const std::vector<PackedFile> files = unpackFiles(bytes, allowed);
    QStringList written;
    for (const PackedFile& f : files) {
        QFile out(QDir(dir).filePath(f.name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.data) != f.data.size())
            throw UserError(QStringLiteral("Не могу создать файл ") + out.fileName());
        // The buffered bytes must be out before the time is set, as a later write would change the
        // modification time again.
        out.flush();
        out.setFileTime(f.time, QFileDevice::FileModificationTime);
        written << f.name;
    }
    return written;
}

} // namespace velaris::exchange
