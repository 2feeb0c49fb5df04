// Macros are found on a template's plain text and replaced through QTextCursor, so a
// macro whose letters carry different formatting still matches, the formatting
// around it survives, and a substituted value is text, never markup.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "documents/macros.h"

class QTextDocument;

namespace velaris::documents {

// A pair of percent signs: `start` is the first one's position, `end` the position
// after the second.
struct MacroPair {
    int start = 0;
    int end = 0;
    QString content;
};

// The pairs whose content `isMacro` accepts, in order. A pair that is no macro (a
// stray percent sign: "скидка 5% на %Номер_счета%") gives up only its first sign:
// the scan resumes at its second one.
std::vector<MacroPair> scanPairs(const QString& text, const std::function<bool(const QString&)>& isMacro);

// The document's characters by cursor position (paragraph ends as '\n').
QString documentText(const QTextDocument& document);

// Replaces every pair for which `value` gives a text; returns how many were replaced.
int replaceMacros(QTextDocument& document, const std::function<std::optional<QString>(const QString& content)>& value);

// One piece of a document cut at its table macros: either a rich text or a table macro.
struct DocumentPiece {
    std::shared_ptr<QTextDocument> text;
    TableMacro table;
};
// Text, table, text … in template order; text pieces holding nothing but blanks are left out.
std::vector<DocumentPiece> splitAtTableMacros(const QTextDocument& document);

// The free parameter names of a template (each once, in order of appearance).
QStringList templateParameterNames(const QString& plainText);

} // namespace velaris::documents
