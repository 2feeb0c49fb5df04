// velaris-cli price-table: computes the size–price table of a standard scheme as
// "Рассчет графиков типовых схем" does, stores it in TypSch and prints it, heights down
// and widths across.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include "db/schema.h"
#include "schemes/price_table.h"

namespace velaris::cli {

namespace {

// "MIN:MAX:STEP"; the values are checked by the computation itself.
void parseRange(const CliArgs& args, const QString& name, int& min, int& max, int& step)
{
    // "600:1200:100" gives a minimum of 600, a maximum of 1200 and a step of 100. Two or four
    // parts are refused before a field is touched.
    const QStringList parts = args.required(name).split(u':');
    bool ok = parts.size() == 3;
    int* fields[3] = {&min, &max, &step};
    // toInt() writes its success into ok, which is also the loop condition, so the first bad
    // number stops the loop. Fields before it may already be set, but the exception below keeps
    // the caller from using them.
    for (int i = 0; ok && i < 3; ++i)
        *fields[i] = parts[i].trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--%1: ожидается МИН:МАКС:ШАГ, а не \"%2\"").arg(name, args.value(name)));
}

int priceTable(const CliArgs& args)
{
    schemes::PriceTableParams p;
    parseRange(args, QStringLiteral("width"), p.MinW, p.MaxW, p.StepW);
    parseRange(args, QStringLiteral("height"), p.MinH, p.MaxH, p.StepH);
    // Checked before the database is opened, so bad ranges cost neither a connection nor a
    // calculation.
    schemes::ValidateParams(p);
    auto engine = openDatabase(args);
    // A standard scheme has 0 in the first place of its key, where a product of an invoice has the
    // invoice number.
    const TProductKey scheme{0, args.requiredInt(QStringLiteral("department")),
                             args.requiredInt(QStringLiteral("scheme"))};
    schemes::PriceTableRun run(*engine, scheme, p);
    // Has to be set before compute(), which does the work; without the option one thread is used.
    run.threads = args.intValue(QStringLiteral("threads"), 1);
    const schemes::PriceTable table = run.compute();
    // The table is stored before it is printed, so the printout shows prices that are already in
    // the database.
    schemes::StorePriceTable(*engine, scheme, table);

    QStringList header{QStringLiteral("Выс. \\ Шир.")};
    for (int w : table.widths)
        header << QString::number(w);
    out(header.join(u'\t'));
    for (int h : table.heights) {
        QStringList row{QString::number(h)};
        for (int w : table.widths) {
            const double price = table.price(w, h);
            // A price of 0 is printed as an empty cell. The cell still joins the row, so its tab
            // remains and the later prices stay under their widths: 350, 0 and 410 give "350.00",
            // nothing, "410.00".
            row << (price != 0 ? QString::number(price, 'f', 2) : QString());
        }
        out(row.join(u'\t'));
    }
    out(QStringLiteral("Записано цен: ") + QString::number(table.cells.size()));
    return 0;
}

const CliRegistrar priceTableCommand({
    QStringLiteral("price-table"),
    QStringLiteral("price-table --db DIR|URL --scheme N --department D --width MIN:MAX:STEP --height MIN:MAX:STEP "
                   "[--threads K]"),
    QStringLiteral("рассчитывает таблицу цен типовой схемы по ширине и высоте (как «Расчет графиков»), заменяет ею "
                   "прежнюю в TypSch и выводит ее; --threads — число параллельных потоков расчета"),
    {dbOption(), required(number(QStringLiteral("scheme"), 1, 32767)),
     required(number(QStringLiteral("department"), db::DepartmentRange)), required(text(QStringLiteral("width"))),
     required(text(QStringLiteral("height"))), number(QStringLiteral("threads"), 1, 64)},
    priceTable,
});

} // namespace

} // namespace velaris::cli
