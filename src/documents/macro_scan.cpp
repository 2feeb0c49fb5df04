/*
 * Finds pairs of percent signs and acts on them: replaceMacros substitutes values,
 * splitAtTableMacros cuts the document, templateParameterNames collects names. All three go
 * through scanPairs and differ in the test they hand it. For the first two, documentText supplies
 * a string whose indices equal cursor positions, so a pair's start and end can go straight to
 * QTextCursor.
 */
#include "documents/macro_scan.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>

namespace velaris::documents {

std::vector<MacroPair> scanPairs(const QString& text, const std::function<bool(const QString&)>& isMacro)
{
    std::vector<MacroPair> pairs;
    int open = text.indexOf(u'%');
    while (open >= 0) {
        const int close = text.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        const QString content = text.mid(open + 1, close - open - 1);
        if (isMacro(content)) {
            pairs.push_back({open, close + 1, content});
            open = text.indexOf(u'%', close + 1);
        } else {
            // The second sign may open a real macro: in "скидка 5% на %Номер_счета%" the signs at
            // 8 and 13 are refused as a pair, then 13 and 25 are accepted and stored as start 13,
            // end 26.
            open = close;
        }
    }
    return pairs;
}

QString documentText(const QTextDocument& document)
{
    QString text;
    const int count = document.characterCount();
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QChar c = document.characterAt(i);
        // One character out for each position in; dropping or adding one would shift the macro
        // positions after it.
        text += c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c.unicode() == 0xfdd0 ||
                        c.unicode() == 0xfdd1
                    ? QChar(u'\n')
                    : c;
    }
    return text;
}

int replaceMacros(QTextDocument& document, const std::function<std::optional<QString>(const QString&)>& value)
{
    QStringList values; // in the order the pairs are accepted
    const std::vector<MacroPair> pairs = scanPairs(documentText(document), [&](const QString& content) {
        if (content.contains(u'\n'))
            return false;
        // scanPairs tests each candidate once, so values and pairs grow in step and share an
        // index.
        const std::optional<QString> v = value(content);
        if (v)
            values.append(*v);
        return v.has_value();
    });
    // From the end, so the positions of the pairs before stay valid.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (int i = int(pairs.size()) - 1; i >= 0; --i) {
        // charFormat describes the character before the cursor, hence one step past the first
        // sign.
        cursor.setPosition(pairs[i].start + 1);
        const QTextCharFormat format = cursor.charFormat(); // the macro's own first sign
        cursor.setPosition(pairs[i].start);
        cursor.setPosition(pairs[i].end, QTextCursor::KeepAnchor);
        cursor.insertText(values[i], format);
    }
    cursor.endEditBlock();
    return int(pairs.size());
}

namespace {

std::shared_ptr<QTextDocument> piece(const QTextDocument& document, int from, int to)
{
    QTextCursor range(const_cast<QTextDocument*>(&document));
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    const QString text = range.selectedText();
    const bool blank =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c == QChar::ParagraphSeparator; });
    // An empty range counts as blank too, so adjacent table macros get no text piece between them.
    // A picture is an object character in the selected text and keeps its piece.
    if (blank)
        return nullptr;
    auto part = std::make_shared<QTextDocument>();
    part->setDefaultFont(document.defaultFont());
    part->setDefaultStyleSheet(document.defaultStyleSheet());
    part->setDocumentMargin(0);
    QTextCursor(part.get()).insertFragment(range.selection());
    return part;
}

} // namespace

std::vector<DocumentPiece> splitAtTableMacros(const QTextDocument& document)
{
    std::vector<DocumentPiece> pieces;
    const QString text = documentText(document);
    int cut = 0;
    for (const MacroPair& pair : scanPairs(text, [](const QString& c) { return findTableMacro(c).valid(); })) {
        if (auto part = piece(document, cut, pair.start))
            pieces.push_back({part, {}});
        pieces.push_back({nullptr, findTableMacro(pair.content)});
        cut = pair.end;
    }
    // The last character of text is the final paragraph end, which a cursor cannot pass, so the
    // last piece stops before it.
    if (auto part = piece(document, cut, int(text.size()) - 1))
        pieces.push_back({part, {}});
    return pieces;
}

QStringList templateParameterNames(const QString& plainText)
{
    QStringList names;
    // Going line by line keeps a stray sign from pairing with one in a later line.
    for (const QString& line : plainText.split(u'\n')) {
        for (const MacroPair& pair :
             scanPairs(line, [](const QString& c) { return !c.isEmpty() && !c.contains(u' '); })) {
            const QString name = macroContentName(pair.content.left(80));
            if (isParameterName(name) && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

} // namespace velaris::documents
