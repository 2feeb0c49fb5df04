// velaris-cli note: stock notes without a window — a new receipt or issue note, a
// product taken into an issue note, posting and unposting. Only the installation that
// keeps the stock may do this. Prints the note and its lines as JSON.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "warehouse/posting.h"
#include "warehouse/stock_notes.h"

namespace velaris::cli {

namespace {

using namespace warehouse;

// Reads the note and its lines back from the database, so the output shows what is stored after
// the action. The quantity comes from the column that fits the kind of note: QtyIn for a receipt,
// QtyOut for an issue.
QJsonObject noteJson(db::Engine& engine, int moveNo)
{
    const Note n = readNote(engine, moveNo);
    QJsonArray lines;
    for (const NoteLine& l : noteLines(engine, moveNo))
        lines.append(QJsonObject{{"invoice", l.product.InvNo},
                                 {"department", l.product.DepNo},
                                 {"product", l.product.OrdNo},
                                 {"artikl", l.Artikl},
                                 {"moved", l.Artikl1},
                                 {"qty", n.receipt ? l.QtyIn : l.QtyOut},
                                 {"posted", l.posted}});
    return {{"note", n.MoveNo}, {"number", n.NaklNo}, {"kind", n.receipt ? "receipt" : "issue"},
            {"stock", n.WhsNo}, {"posted", n.posted}, {"lines", lines}};
}

NoteProduct productOf(const QString& text)
{
    // The digit limits keep toInt() within int: nine digits give at most 999999999. "120/3/2"
    // becomes {120, 3, 2}, while "120/3" or an empty part does not match and ends in the usage
    // error.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})/(\\d{1,4})/(\\d{1,4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        throw UsageError(QStringLiteral("Изделие задается как СЧЕТ/ОТДЕЛ/ИЗДЕЛИЕ: ") + text);
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

int note(const CliArgs& args)
{
    const QStringList actions{"new", "add-product", "post", "unpost"};
    int given = 0;
    // The actions are separate optional options, so their exclusiveness is checked here by
    // counting: none gives 0, --new with --post gives 2, and both are refused before the database
    // is opened.
    for (const QString& a : actions)
        given += args.has(a) ? 1 : 0;
    if (given != 1)
        throw UsageError(QStringLiteral("Укажите одно действие: --new, --add-product, --post или --unpost"));
    auto engine = openDatabase(args);
    // Stands ahead of all four branches, so a refusal here comes before a note is created, changed
    // or posted.
    requireStockInstallation(*engine);

    int moveNo = 0;
    if (args.has("new")) {
        const QString kind = args.value("new");
        if (kind != "receipt" && kind != "issue")
            throw UsageError(QStringLiteral("--new принимает receipt или issue"));
        // After the check above, a kind other than "receipt" can only be "issue", so one
        // comparison is enough. The number of the new note goes into moveNo for the printing at
        // the end.
        moveNo = createNote(*engine, kind == "receipt", args.value("employee", QStringLiteral("velaris-cli"))).MoveNo;
    } else if (args.has("add-product")) {
        moveNo = args.requiredInt("note");
        // productOf() runs before addProduct(), so malformed text is refused before anything is
        // written. A false result covers both reasons named in the message.
        if (!addProduct(*engine, moveNo, productOf(args.value("add-product"))))
            throw UserError(QStringLiteral("Изделие уже есть в складской накладной или не передано в производство"));
    } else if (args.has("post")) {
        moveNo = args.requiredInt("post");
        // The question after a shortage is answered Yes where "Отриц. склад" allows it.
        const PostResult r = postNote(*engine, moveNo, negativeStockAllowed(*engine));
        // Shortages and the outcome are tested separately: where negative stock is allowed, a note
        // can be posted and still list shortages. The list then goes to stderr and the command
        // carries on to print the note.
        if (!r.shortages.empty()) {
            std::fprintf(stderr, "%s\n", "Нехватает на складе:");
            for (const Shortage& s : r.shortages)
                std::fprintf(stderr, "%s\t%s\t%.3f\t%s\n", qUtf8Printable(s.Artikl), qUtf8Printable(s.Name), s.missing,
                             qUtf8Printable(s.Unit));
        }
        // An unposted note ends with exit code 1 and without the JSON, so a script can tell it
        // from a posted one.
        if (!r.posted) {
            std::fprintf(stderr, "%s\n", "Накладная не проведена.");
            return 1;
        }
    } else {
        moveNo = args.requiredInt("unpost");
        unpostNote(*engine, moveNo);
    }
    // Each action that succeeds arrives here with moveNo set to the note it created or changed.
    out(QString::fromUtf8(QJsonDocument(noteJson(*engine, moveNo)).toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar noteCommand({
    QStringLiteral("note"),
    QStringLiteral("note --db DIR|URL (--new receipt|issue [--employee NAME] | --add-product I/D/P --note N | "
                   "--post N | --unpost N)"),
    QStringLiteral("складские накладные без окна: новая приходная или расходная, добавление изделия в расходную, "
                   "проводка (при нехватке — список на stderr; проводится только при «Отриц. склад» = «Да») и "
                   "отмена проводки; выводит накладную со строками в JSON"),
    {dbOption(), text(QStringLiteral("new")), text(QStringLiteral("employee")), text(QStringLiteral("add-product")),
     number(QStringLiteral("note"), 1, std::numeric_limits<int>::max()),
     number(QStringLiteral("post"), 1, std::numeric_limits<int>::max()),
     number(QStringLiteral("unpost"), 1, std::numeric_limits<int>::max())},
    note,
});

} // namespace

} // namespace velaris::cli
