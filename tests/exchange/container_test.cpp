// The package file: its exact layout, the checks before unpacking, and volumes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "exchange/container.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::exchange;

namespace {

// Without a valid time the file keeps the modification time the system gives it.
void writeFile(const QString& path, const QByteArray& data, const QDateTime& time = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Buffered bytes written after the time was set would change it again, so they are flushed
    // first.
    f.flush();
    if (time.isValid())
        f.setFileTime(time, QFileDevice::FileModificationTime);
}

// A file that cannot be opened gives the same empty result as an empty one, so tests about absence
// use QFile::exists() instead.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Name filter for tests that are not about which names are allowed.
bool anyName(const QString&) { return true; }

// Copies the number's bytes as they lie in memory, low byte first on a little-endian machine: 3
// becomes 03 00 00 00.
QByteArray le32(quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

// One file entry as the layout gives it, without any of the code under test.
QByteArray entry(const QByteArray& name, const QByteArray& data, quint32 time = 0x00210000)
{
    // One byte of name length, the name, four bytes of size, four of time, then the data. For
    // "WinData.db" the part before the data takes 1 + 10 + 4 + 4 = 19 bytes.
    return char(name.size()) + name + le32(quint32(data.size())) + le32(time) + data;
}

QByteArray sealed(QByteArray body)
{
    // A zero stands where the next entry's name length would be and ends the list.
    body.append('\0');
    quint32 sum = 0;
    // The sum covers names, headers, data and the closing zero, but not itself. Each byte is taken
    // as unsigned, because a signed char would count 0xd6 as -42.
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    return body + le32(sum);
}

} // namespace

TEST(Container, PacksADirectoryByteForByte)
{
    QTemporaryDir work, target;
    // The date forms the high half and the time the low half, 0x5D9553D6, which is stored low byte
    // first as d6 53 95 5d. The even 44 seconds survive the two-second steps, so the unpacked time
    // can be compared exactly.
    const QDateTime time(QDate(2026, 12, 21), QTime(10, 30, 44));
    // Created before a.db on purpose: the package must list the files by name, not in the order
    // they were written. The empty a.db also covers an entry with size 0.
    writeFile(work.filePath("b.db"), "xyz", time);
    writeFile(work.filePath("a.db"), "", time);
    RecordingMessages messages;

    // The result is the number of volumes written, not the number of files packed.
    EXPECT_EQ(packDirectory(work.path(), target.filePath("Velarix.vx"), messages), 1);

    // 21.12.2026: (46 << 9 | 12 << 5 | 21) = 0x5D95; 10:30:44: (10 << 11 | 30 << 5 | 22) = 0x53D6.
    const QByteArray expected = QByteArray::fromHex("04"
                                                    "612e6462"
                                                    "00000000"
                                                    "d653955d"
                                                    "04"
                                                    "622e6462"
                                                    "03000000"
                                                    "d653955d"
                                                    "78797a"
                                                    "00") +
                                le32(4 + 97 + 46 + 100 + 98 + 0xd6 + 0x53 + 0x95 + 0x5d + // a.db
                                     4 + 98 + 46 + 100 + 98 + 3 + 0xd6 + 0x53 + 0x95 + 0x5d + 'x' + 'y' + 'z');
    // Compared as hex so that a mismatch can be read in the test output.
    EXPECT_EQ(readFile(target.filePath("Velarix.vx")).toHex(), expected.toHex());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty()) << "packed files are deleted";

    QTemporaryDir out;
    EXPECT_EQ(unpackToDirectory(target.filePath("Velarix.vx"), out.path(), messages, anyName),
              QStringList({"a.db", "b.db"}));
    EXPECT_EQ(readFile(out.filePath("b.db")), "xyz");
    EXPECT_EQ(QFileInfo(out.filePath("b.db")).lastModified(), time);
}

TEST(Container, PackedTimeRoundsSecondsToTwo)
{
    // The seconds are stored halved: 59 / 2 gives 29, which unpacks as 58.
    EXPECT_EQ(unpackedTime(packedTime(QDateTime(QDate(1999, 2, 28), QTime(23, 59, 59)))),
              QDateTime(QDate(1999, 2, 28), QTime(23, 59, 58)));
}

TEST(Container, ADamagedPackageWritesNothing)
{
    const QByteArray good = sealed(entry("WinData.db", "rows"));
    QByteArray badSum = good;
    // Raises the highest byte of the stored sum and leaves the contents as they were.
    badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] + 1);
    QByteArray flipped = good;
    flipped[12] = 'X'; // a data byte: the sum no longer matches
    QByteArray oversized = entry("WinData.db", "rows");
    // The size field begins after the length byte and the ten-byte name, at 1 + 10 = 11. The
    // package is sealed after this change, so its sum is right and the size itself must be
    // refused.
    oversized.replace(11, 4, le32(1000)); // size field beyond the bytes that remain
    // The entries with bad names are sealed with a correct sum, so it is not the checksum that
    // refuses them.
    const struct {
        const char* what;
        QByteArray package;
    } cases[] = {
        {"bad checksum", badSum},
        {"changed data byte", flipped},
        {"parent directory", sealed(entry("..", "x"))},
        {"path with a slash", sealed(entry("../WinData.db", "x"))},
        {"path with a backslash", sealed(entry("a\\b", "x"))},
        {"hidden file", sealed(entry(".bashrc", "x"))},
        {"name not allowed", sealed(entry("Other.db", "x"))},
        {"truncated", good.left(good.size() - 3)},
        {"no trailer", entry("WinData.db", "rows")},
        {"oversized size field", sealed(oversized)},
        {"bytes after the sum", good + "junk"},
    };
    for (const auto& c : cases) {
        // New directories for each case, so a file written by one case cannot be blamed on
        // another.
        QTemporaryDir in, out;
        writeFile(in.filePath("Velarix.vx"), c.package);
        RecordingMessages messages;
        EXPECT_THROW(unpackToDirectory(in.filePath("Velarix.vx"), out.path(), messages,
                                       [](const QString& n) { return n == "WinData.db"; }),
                     DamagedPackage)
            << c.what;
        // Hidden files are listed too; otherwise a written .bashrc would go unnoticed.
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
    }
    // The good one passes the same checks.
    QTemporaryDir in, out;
    writeFile(in.filePath("Velarix.vx"), good);
    RecordingMessages messages;
    EXPECT_EQ(unpackToDirectory(in.filePath("Velarix.vx"), out.path(), messages, anyName), QStringList{"WinData.db"});
}

TEST(Container, VolumeNames)
{
    // Volumes count from 0, and the first keeps the plain name. Later numbers overwrite the end of
    // the base name, so its length stays at seven: one digit replaces "x", two replace "ix", three
    // replace "rix".
    EXPECT_EQ(volumeName("Velarix.vx", 0), "Velarix.vx");
    EXPECT_EQ(volumeName("Velarix.vx", 1), "Velari1.vx");
    EXPECT_EQ(volumeName("Velarix.vx", 12), "Velar12.vx");
    EXPECT_EQ(volumeName("Velarix.vx", 123), "Vela123.vx");
}

TEST(Container, AFullMediumContinuesInTheNextVolumeWithWholeBlocks)
{
    QTemporaryDir work, target;
    QByteArray data(5000, '\0');
    // The bytes run through all 256 values before repeating, so blocks joined in the wrong place
    // would most likely show in the comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    const QDateTime time(QDate(2026, 3, 1), QTime(8, 0, 0));
    writeFile(work.filePath("WinData.db"), data, time);
    // Left over from an earlier run, in any case: deleted before writing.
    writeFile(target.filePath("VELARI1.VX"), "old");
    // Number 12 is far beyond the three volumes written here, so it disappears only if old volumes
    // are cleared by pattern and not merely overwritten.
    writeFile(target.filePath("velar12.vx"), "old");
    writeFile(target.filePath("keep.txt"), "mine");

    RecordingMessages messages;
    // More answers than needed; the number of questions is checked separately below.
    messages.script({true, true, true, true, true});
    // The limit is 2500 bytes per volume. The entry header takes 19 bytes and the trailer 5, so
    // 5024 bytes are split into 2048, 2048 and 928.
    const int volumes = packDirectory(work.path(), target.filePath("Velarix.vx"), messages, {2500});

    // 5000 + 24 bytes of headers and trailer; 2048 fit in a volume of 2500.
    EXPECT_EQ(volumes, 3);
    // Three volumes need two changes of disk, hence the same question twice.
    EXPECT_EQ(messages.asked, QStringList(2, "Вставьте следующий диск"));
    EXPECT_EQ(QFileInfo(target.filePath("Velarix.vx")).size(), 2048);
    EXPECT_EQ(QFileInfo(target.filePath("Velari1.vx")).size(), 2048);
    EXPECT_EQ(QFileInfo(target.filePath("Velari2.vx")).size(), 5024 - 4096);
    EXPECT_FALSE(QFile::exists(target.filePath("velar12.vx")));
    EXPECT_TRUE(QFile::exists(target.filePath("keep.txt")));

    // The volumes carry no headers of their own: put end to end they must equal a single package.
    const QByteArray joined = readFile(target.filePath("Velarix.vx")) + readFile(target.filePath("Velari1.vx")) +
                              readFile(target.filePath("Velari2.vx"));
    EXPECT_EQ(joined, sealed(entry("WinData.db", data, packedTime(time))));

    QTemporaryDir out;
    // Only the first volume is named; the others are found beside it by their numbered names.
    EXPECT_EQ(unpackToDirectory(target.filePath("Velarix.vx"), out.path(), messages, anyName),
              QStringList{"WinData.db"});
    EXPECT_EQ(readFile(out.filePath("WinData.db")), data);

    // A missing volume is asked for; giving up leaves nothing written.
    QFile::remove(target.filePath("Velari2.vx"));
    QTemporaryDir none;
    // It has no scripted answers and so declines. The test expects a single question and then the
    // error.
    RecordingMessages cancel;
    EXPECT_THROW(unpackToDirectory(target.filePath("Velarix.vx"), none.path(), cancel, anyName), DamagedPackage);
    EXPECT_EQ(cancel.asked, QStringList{"Файл не найден! Проверьте диск!"});
    // The first two volumes are still intact, yet nothing may be unpacked from them.
    EXPECT_TRUE(QDir(none.path()).isEmpty());
}

TEST(Container, CancellingTheNextDiskFails)
{
    QTemporaryDir work, target;
    // With its headers the package is larger than the 1500 bytes allowed, so a second disk is
    // bound to be asked for.
    writeFile(work.filePath("WinData.db"), QByteArray(3000, 'a'));
    RecordingMessages messages; // answers Cancel
    // Caught by hand because the message text is checked as well as the type.
    try {
        packDirectory(work.path(), target.filePath("Velarix.vx"), messages, {1500});
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Ошибка записи на диск! Возможно он переполнен");
    }
}

TEST(Container, TheSumOfManyBytesWrapsAtTwoToThe32)
{
    // The 13 extra bytes make the length odd, so a sum taken in larger steps also has a remainder
    // to handle.
    QByteArray bytes(5 * 1024 * 1024 + 13, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ (i >> 7));
    // Starts at 7 to match the third argument below, a sum carried over from earlier bytes. It is
    // kept in 64 bits and cut to 32 only for the comparison.
    quint64 expected = 7;
    for (char c : bytes)
        expected += static_cast<unsigned char>(c);
    EXPECT_EQ(byteSum(bytes.constData(), bytes.size(), 7), quint32(expected));
    // 16 843 009 bytes of 0xff pass 2^32.
    const QByteArray full(16843009, char(0xff));
    EXPECT_EQ(byteSum(full.constData(), full.size()), quint32(quint64(16843009) * 255));
}
