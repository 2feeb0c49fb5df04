/*
 * Turns the bytes of a CSV file into checked lines, compares them with the articles in TypeProf
 * and stores the differences; it also writes the articles out in the same column layout.
 * parsePriceList needs no database, planPriceList looks the codes up and works out the new values,
 * and applyPriceList writes those values without reading the old ones again, so a plan should be
 * applied to the catalogue it was made from. Errors found in a line go through malformed, which
 * puts the line number in front.
 */
#include "catalogue/price_list.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include "catalogue/article_service.h"
#include "catalogue/changes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

constexpr int OtherType = 7; // "Другое": the element type of an article a price list adds
constexpr int Pieces = 1;    // "шт."

// The whole file gets one encoding. UTF-8 is tried first because it can be disproved: a
// Windows-1251 Cyrillic text soon breaks its byte rules, while the reverse test would accept
// nearly any bytes.
QString decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the data an error instead of something kept
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-1251")(bytes);
    // A byte-order mark left here would become part of the first field, which in a file without a
    // header is an article code.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// One CSV line into fields: quoted fields may hold the separator and doubled quotes.
std::optional<QStringList> splitLine(const QString& line, QChar separator)
{
    // Walks the line once with a single state, inside or outside quotes. For example "A;1";"Bar
    // ""X""";10 gives the fields A;1, Bar "X" and 10. The text is already cut at line ends, so a
    // quoted field cannot run on to the next line.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one, or its first half would
            // end the field.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            // Blanks before the opening quote are dropped. A quote after other text does not open
            // anything and stays as a character, so 5" pipe is kept whole.
            field.clear();
            quoted = true;
        } else if (c == separator) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    // No result means a quote was still open at the end of the line.
    if (quoted)
        return std::nullopt;
    // The last field has no separator behind it. A line ending in a separator therefore gets an
    // empty last field.
    fields << field.trimmed();
    return fields;
}

// Accepts a comma or a point as the decimal mark and ignores spaces: "1 250,50" becomes 1250.5.
// With both marks, "1.250,50" turns into "1.250.50" and is refused, as is an empty text.
std::optional<double> parsePrice(QString text)
{
    text.remove(u' ').remove(QChar(0xA0));
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Being noreturn, it lets the callers use an optional right after the check without an else
// branch.
[[noreturn]] void malformed(int lineNo, const QString& why)
{
    throw UserError(QStringLiteral("Строка %1: %2").arg(lineNo).arg(why));
}

QString money(double value) { return QLocale(QLocale::Russian).toString(value, 'f', 2); }

// Quotes are added only where the text would otherwise break the row: Bar "X";2 becomes "Bar
// ""X"";2".
QString csvField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace

std::vector<PriceListLine> parsePriceList(const QByteArray& bytes)
{
    const QStringList lines = decode(bytes).split(u'\n');
    QChar separator = u',';
    // The first line that is not blank decides for the whole file. A semicolon wins over a comma
    // because a line such as A1;Bar;12,50 holds both, the comma being the decimal mark.
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) {
            separator = line.contains(u';') ? u';' : u',';
            break;
        }
    std::vector<PriceListLine> result;
    QHash<QString, int> seen;
    bool first = true;
    for (int i = 0; i < lines.size(); ++i) {
        // Blank lines and the header are counted too, so the number matches what a text editor
        // shows.
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<QStringList> fields = splitLine(line, separator);
        if (!fields)
            malformed(lineNo, QStringLiteral("не закрыта кавычка"));
        if (fields->size() < 3)
            malformed(lineNo, QStringLiteral("нужны артикул, название и закупочная цена"));
        const std::optional<double> price = parsePrice(fields->at(2));
        // A first line with a word where the price stands is the header.
        const bool wordPrice = !fields->at(2).contains(QRegularExpression(QStringLiteral("[0-9]")));
        if (first && !price && wordPrice) {
            first = false;
            continue; // the header
        }
        first = false;
        if (!price)
            malformed(lineNo, QStringLiteral("цена «%1» не число").arg(fields->at(2)));
        // Rounded once here, so the plan compares and stores the same number.
        PriceListLine entry{lineNo, fields->at(0), fields->at(1), roundPrice(*price),
                            fields->size() > 3 ? fields->at(3) : QString()};
        try {
            // Checks the code as if the article were new, so that a refusal is reported with its
            // line before anything is written. The dash stands in for a missing name, which is
            // allowed for an existing article; planPriceList refuses it for a new one.
            QVariantMap check{{"Artikl", entry.artikl},
                              {"ElementType", OtherType},
                              {"Unit", Pieces},
                              {"Name", entry.name.isEmpty() ? QStringLiteral("-") : entry.name}};
            checkArticle(check);
        } catch (const UserError& e) {
            malformed(lineNo, e.text());
        }
        if (seen.contains(entry.artikl))
            malformed(lineNo,
                      QStringLiteral("артикул %1 уже был в строке %2").arg(entry.artikl).arg(seen[entry.artikl]));
        seen.insert(entry.artikl, lineNo);
        result.push_back(entry);
    }
    return result;
}

int PriceListPlan::additions() const
{
    return int(std::count_if(changes.begin(), changes.end(), [](const PriceListChange& c) { return c.added(); }));
}

QStringList PriceListPlan::describe() const
{
    QStringList lines;
    // Each change gets one line, and a new price takes precedence over a new group. The last
    // branch can only mean a group, since planPriceList drops lines that change neither.
    for (const PriceListChange& c : changes) {
        if (c.added())
            lines << QStringLiteral("Новый артикул %1 «%2»: закупочная цена %3")
                         .arg(c.artikl, c.name, money(c.dealPrice));
        else if (*c.oldDealPrice != c.dealPrice)
            lines << QStringLiteral("Артикул %1: закупочная цена %2 → %3")
                         .arg(c.artikl, money(*c.oldDealPrice), money(c.dealPrice));
        else
            lines << QStringLiteral("Артикул %1: другая прайс-группа").arg(c.artikl);
    }
    lines << QStringLiteral("Добавить: %1, изменить: %2, без изменений: %3")
                 .arg(additions())
                 .arg(int(changes.size()) - additions())
                 .arg(unchanged);
    return lines;
}

PriceListPlan planPriceList(db::Engine& engine, const std::vector<PriceListLine>& lines)
{
    QHash<QString, int> groups;
    QSqlQuery g = engine.query(QStringLiteral("SELECT GroupNo, GroupName FROM GroupPr"));
    while (g.next())
        groups.insert(db::Engine::readString(g.value(1)), g.value(0).toInt());
    PriceListPlan plan;
    for (const PriceListLine& line : lines) {
        // -1 means that the group is left alone.
        int groupNo = -1;
        if (!line.group.isEmpty()) {
            if (!groups.contains(line.group))
                malformed(line.lineNo, QStringLiteral("нет прайс-группы «%1»").arg(line.group));
            groupNo = groups.value(line.group);
        }
        const QVariantMap old = readArticle(engine, line.artikl);
        PriceListChange change{line.lineNo, line.artikl, line.name, std::nullopt, line.dealPrice, 0, groupNo};
        // A new article has no ratio yet and gets its purchase price as retail price. An existing
        // one with Ratio 1.3 and a purchase price of 100 gets 130.
        const double ratio = old.isEmpty() ? 1 : old.value("Ratio").toDouble();
        // A ratio of 0 would wipe out the retail price, so the old one is kept.
        change.price = ratio != 0 ? roundPrice(line.dealPrice * ratio) : old.value("Price").toDouble();
        if (!old.isEmpty()) {
            change.oldDealPrice = old.value("DealPrice").toDouble();
            if (change.name.isEmpty())
                change.name = old.value("Name").toString();
            if (groupNo == old.value("GroupNo").toInt())
                change.groupNo = -1;
            // Only the purchase price and the group count as a change; a different name alone
            // leaves the article as it is.
            if (*change.oldDealPrice == line.dealPrice && change.groupNo == -1) {
                ++plan.unchanged;
                continue;
            }
        } else if (change.name.isEmpty()) {
            malformed(line.lineNo, QStringLiteral("у нового артикула нет названия"));
        }
        plan.changes.push_back(change);
    }
    return plan;
}

void applyPriceList(db::Engine& engine, const PriceListPlan& plan)
{
    db::Transaction transaction(engine);
    // The commit comes after the last row, so an error on the way skips it for the whole plan.
    for (const PriceListChange& c : plan.changes) {
        if (c.added()) {
            QVariantMap article = newArticle();
            article.insert({{"Artikl", c.artikl},
                            {"Name", c.name},
                            {"ElementType", OtherType},
                            {"Unit", Pieces},
                            {"DealPrice", c.dealPrice},
                            {"Price", c.price}});
            if (c.groupNo >= 0)
                article.insert("GroupNo", c.groupNo);
            storeArticle(engine, article);
        } else {
            // The name in the price list is not written to an existing article.
            engine.exec(QStringLiteral("UPDATE TypeProf SET DealPrice=:Deal, Price=:Price WHERE Artikl=:Artikl"),
                        {{"Deal", c.dealPrice}, {"Price", c.price}, {"Artikl", c.artikl}});
        }
        // Runs for new articles as well, because Zapas comes from the group. COALESCE keeps the
        // article's own value when the group has none.
        if (c.groupNo >= 0)
            engine.exec(QStringLiteral("UPDATE TypeProf SET GroupNo=:GrNo, "
                                       "Zapas=COALESCE((SELECT Zapas FROM GroupPr WHERE GroupNo=:GrNo), Zapas) "
                                       "WHERE Artikl=:Artikl"),
                        {{"GrNo", c.groupNo}, {"Artikl", c.artikl}});
    }
    transaction.commit();
    markChanged();
}

QByteArray exportPriceList(db::Engine& engine)
{
    // The third title has no digit, so parsePriceList recognises this line as a header when the
    // file is read back.
    QString text = QStringLiteral("Артикул;Название;Закупочная цена;Прайс-группа\r\n");
    // The left join keeps articles that belong to no group.
    QSqlQuery q = engine.query(QStringLiteral("SELECT t.Artikl, t.Name, t.DealPrice, g.GroupName FROM TypeProf t "
                                              "LEFT JOIN GroupPr g ON g.GroupNo=t.GroupNo ORDER BY t.Artikl"));
    while (q.next())
        text += QStringList{csvField(db::Engine::readString(q.value(0))), csvField(db::Engine::readString(q.value(1))),
                            QString::number(q.value(2).toDouble(), 'f', 2).replace(u'.', u','),
                            csvField(db::Engine::readString(q.value(3)))}
                    .join(u';') +
                QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace velaris::catalogue
