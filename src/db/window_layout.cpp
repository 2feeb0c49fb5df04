// Window layout memory: the binary "SizeForm" value.
#include "db/window_layout.h"

#include <QtEndian>

#include "platform/registry.h"

namespace velaris::db {

namespace {

constexpr int HeaderWords = 5;

// The extra word leaves room for at least one zero byte: 3 bytes take 1 word, 4 bytes take 2.
// Bytes are counted in UTF-8, where a Cyrillic letter takes two.
int nameWords(const QByteArray& name) { return int(name.size() / 4) + 1; }

void putWord(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Reads the stored words in order; fails once it runs past the end.
class WordReader {
public:
    explicit WordReader(const QByteArray& bytes) : bytes_(bytes) {}
    bool word(qint32& value)
    {
        if (pos_ + 4 > bytes_.size())
            return false;
        value = qFromLittleEndian<qint32>(bytes_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool raw(int words, QByteArray& out)
    {
        // The count comes from stored data, so a negative one is refused, and it is widened before
        // multiplying so that a large one does not overflow int.
        if (words < 0 || pos_ + qsizetype(words) * 4 > bytes_.size())
            return false;
        out = bytes_.mid(pos_, qsizetype(words) * 4);
        pos_ += qsizetype(words) * 4;
        return true;
    }

private:
    // Only a reference is kept, so the array must outlive the reader.
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

// One grid named "Grid" with 3 columns gives 5 + 1 + 2 + 3 = 11 words, or 44 bytes.
qsizetype expectedSize(const std::vector<GridShape>& grids)
{
    qsizetype words = HeaderWords;
    for (const GridShape& grid : grids)
        words += 1 + nameWords(grid.name.toUtf8()) + grid.columns;
    return words * 4;
}

} // namespace

QByteArray encodeLayout(const WindowLayout& layout)
{
    QByteArray out;
    putWord(out, layout.width);
    putWord(out, layout.height);
    putWord(out, layout.left);
    putWord(out, layout.top);
    putWord(out, layout.maximized ? 1 : 0);
    for (const GridLayout& grid : layout.grids) {
        QByteArray name = grid.name.toUtf8();
        const int words = nameWords(name);
        putWord(out, words);
        name.append(QByteArray(words * 4 - name.size(), '\0'));
        out.append(name);
        // The number of columns is not written; decodeLayout() takes it from the window's current
        // grids.
        for (int width : grid.columnWidths)
            putWord(out, width);
    }
    return out;
}

std::optional<WindowLayout> decodeLayout(const QByteArray& bytes, const std::vector<GridShape>& current)
{
    // The expected size is at least 20 bytes, so an empty value is refused here too.
    if (bytes.size() != expectedSize(current))
        return std::nullopt;
    WordReader reader(bytes);
    WindowLayout layout;
    qint32 maximized = 0;
    if (!reader.word(layout.width) || !reader.word(layout.height) || !reader.word(layout.left) ||
        !reader.word(layout.top) || !reader.word(maximized))
        return std::nullopt;
    layout.maximized = maximized != 0;
    for (const GridShape& shape : current) {
        qint32 words = 0;
        QByteArray name;
        // Equal total size does not prove equal structure, so each read is still checked, and one
        // failure drops the whole layout.
        if (!reader.word(words) || !reader.raw(words, name))
            return std::nullopt;
        GridLayout grid;
        grid.name = QString::fromUtf8(name.left(name.indexOf('\0')));
        std::vector<int> widths(shape.columns);
        for (int& width : widths) {
            qint32 w = 0;
            if (!reader.word(w))
                return std::nullopt;
            width = w;
        }
        // The widths are read even when the names differ, to bring the reader to the next grid.
        // The entry is added either way, so indexes stay in step with `current`.
        if (grid.name == shape.name)
            grid.columnWidths = std::move(widths);
        layout.grids.push_back(std::move(grid));
    }
    return layout;
}

RestoreRules restoreRules(bool isChild, bool firstTwoChildrenMaximized, int childCount)
{
    // With three children and one of the first two maximized, a child gets neither part; a window
    // that is not a child gets both.
    return RestoreRules{!(isChild && firstTwoChildrenMaximized), !(isChild && childCount > 1)};
}

void saveLayout(Registry& registry, const QString& windowName, const WindowLayout& layout)
{
    registry.writeBytes(Hive::Machine, QLatin1String(reg::SizeForm) + windowName, encodeLayout(layout));
}

std::optional<WindowLayout> restoreLayout(const Registry& registry, const QString& windowName,
                                          const std::vector<GridShape>& current)
{
    return decodeLayout(registry.readBytes(Hive::Machine, QLatin1String(reg::SizeForm) + windowName), current);
}

} // namespace velaris::db
