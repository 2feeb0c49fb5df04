/*
 * Finds a file of INSERT statements and loads it into the database, one statement per line. Each
 * line is split into table, columns and values by parse, then statementFor matches the names with
 * the schema and builds a parameterised statement for the engine. The line number travels along so
 * that a malformed line can be named in the error. One transaction spans all the lines and is
 * committed after the last.
 */
#include "catalogue/demo_catalogue.h"

#include "db/engine.h"
#include "db/schema.h"
#include "platform/user_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velaris::catalogue {

namespace {

const QString FileName = QStringLiteral("catalogue.sql");

[[noreturn]] void malformed(int line)
{
    throw UserError(QStringLiteral("Ошибка в файле демонстрационного каталога, строка %1").arg(line));
}

// One "INSERT INTO T (a, b) VALUES (1, 'x');" line taken apart.
struct InsertLine {
    // The column and value lists run in parallel; parse refuses a line where their lengths differ.
    QString table;
    QStringList columns;
    QVariantList values;
};

QStringList names(const QString& list)
{
    QStringList out;
    for (const QString& n : list.split(QLatin1Char(',')))
        out << n.trimmed();
    return out;
}

// Splits the text between the VALUES brackets: 1, 'it''s', 2.5 becomes the integer 1, the text
// it's and the real 2.5. A bare NULL is malformed.
QVariantList values(const QString& text, int line)
{
    QVariantList out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i < n && text[i] == QLatin1Char('\'')) {
            QString s;
            for (++i;; ++i) {
                // The text ended before the closing quote.
                if (i >= n)
                    malformed(line);
                if (text[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text; a single one ends it.
                    // Commas inside quotes therefore do not split values.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i];
            }
            out << s;
        } else {
            const int start = i;
            while (i < n && text[i] != QLatin1Char(','))
                ++i;
            const QString token = text.mid(start, i - start).trimmed();
            bool ok = false;
            // Integers are tried first, so 10 is bound as an integer and 10.0 as a real.
            const qlonglong integer = token.toLongLong(&ok);
            if (ok) {
                out << integer;
            } else {
                const double real = token.toDouble(&ok);
                if (!ok)
                    malformed(line);
                out << real;
            }
        }
        while (i < n && text[i].isSpace())
            ++i;
        // After a value only a comma or the end may follow, so 'x' 5 is refused.
        if (i < n && text[i] != QLatin1Char(','))
            malformed(line);
        ++i;
    }
    return out;
}

InsertLine parse(const QString& statement, int line)
{
    static const QString head = QStringLiteral("INSERT INTO ");
    if (!statement.startsWith(head) || !statement.endsWith(QLatin1String(");")))
        malformed(line);
    const int open = int(statement.indexOf(QLatin1Char('(')));
    const int close = int(statement.indexOf(QLatin1Char(')'), open));
    const int valuesAt = int(statement.indexOf(QLatin1String(" VALUES ("), close));
    // The value list must follow the column list after exactly one space. In INSERT INTO T (a, b)
    // VALUES (1, 'x'); the brackets are at 14 and 19 and valuesAt is 20.
    if (open < 0 || close < 0 || valuesAt != close + 1)
        malformed(line);
    InsertLine r;
    r.table = statement.mid(head.size(), open - head.size()).trimmed();
    r.columns = names(statement.mid(open + 1, close - open - 1));
    // 9 is the length of " VALUES (" with its leading space; the 2 below drops the closing bracket
    // and semicolon.
    const int vstart = valuesAt + 9;
    r.values = values(statement.mid(vstart, statement.size() - 2 - vstart), line);
    if (r.values.size() != r.columns.size())
        malformed(line);
    return r;
}

// The statement built only from the schema's own table and column names, with the
// line's values bound under those names.
QString statementFor(const InsertLine& r, int line, QVariantMap& bound)
{
    const db::TableDef* table = db::findTable(r.table.toLatin1().constData());
    if (!table)
        malformed(line);
    QStringList cols, params;
    for (int i = 0; i < r.columns.size(); ++i) {
        const db::ColumnDef* def = nullptr;
        // Case is ignored in the match, but the statement and the bound names use the schema's
        // spelling, so the two agree.
        for (const db::ColumnDef& d : db::columnsOf(table->no))
            if (r.columns[i].compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
                def = &d;
        if (!def)
            malformed(line);
        cols << QLatin1String(def->name);
        params << QLatin1Char(':') + QLatin1String(def->name);
        bound.insert(QLatin1String(def->name), r.values[i]);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(table->name), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

} // namespace

QString demoCatalogueFile()
{
    QStringList dirs;
    if (const QString env = qEnvironmentVariable("VELARIS_DEMO_DIR"); !env.isEmpty())
        dirs << env;
    // applicationDirPath needs an application object, so these two places are skipped without one.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        dirs << app + QStringLiteral("/../../data/demo") << app + QStringLiteral("/../share/velaris/demo");
    }
    dirs << QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../data/demo");
    for (const QString& d : dirs) {
        const QString f = QDir(d).absoluteFilePath(FileName);
        if (QFileInfo::exists(f))
            return QDir::cleanPath(f);
    }
    // Nothing was found: the source tree path is returned anyway, and loadDemoCatalogue names it
    // in its error.
    return QDir(dirs.last()).absoluteFilePath(FileName);
}

int loadDemoCatalogue(db::Engine& engine, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw UserError(QStringLiteral("Не найден демонстрационный каталог: ") + file);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    int rows = 0;
    db::Transaction tx(engine);
    for (int i = 0; i < lines.size(); ++i) {
        // A statement cannot span lines, and neither can a quoted text. Blank lines and those
        // starting with -- are skipped but still counted in the line numbers.
        const QString s = lines[i].trimmed();
        if (s.isEmpty() || s.startsWith(QLatin1String("--")))
            continue;
        const InsertLine r = parse(s, i + 1);
        QVariantMap bound;
        const QString sql = statementFor(r, i + 1, bound);
        engine.exec(sql, bound);
        ++rows;
    }
    tx.commit();
    return rows;
}

} // namespace velaris::catalogue
