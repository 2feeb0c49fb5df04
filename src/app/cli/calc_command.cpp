// velaris-cli calc: loads a stored product, rebuilds it, calculates it silently as the
// editor's Calculate does, stores it unless --no-save, and prints its specification
// and its sale and purchase price.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QTextStream>
#include <cstdio>

#include "catalogue/calc_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

// Calculates one stored product and prints its specification as tab-separated rows, followed by
// the sale and the purchase total. The product is loaded and rebuilt first, then
// CalculateProduct() works on its izd and returns the lines, the totals or a failure text. The
// --no-save flag sets both the mode the database is opened in and the calculation's own modes, so
// the two must stay in step.
QString number(double v) { return QString::number(v, 'f', 4); }

// Problems of the insert choice and every failure go to stderr, as a silent editor records them.
class StderrReporter : public calc::CalcReporter {
public:
    void failure(const QString& text) override { texts << text; }
    void message(const QString& text) override { texts << text; }
    QStringList texts;
};

int calc(const CliArgs& args)
{
    const bool noSave = args.has(QStringLiteral("no-save"));
    auto engine = openDatabase(args, noSave ? db::OpenMode::ReadOnly : db::OpenMode::Existing);
    const TProductKey key = productKey(args);
    RecordingMessages quiet;
    // loadProduct() throws when there is no such product, so the pointer is not tested. izd below
    // is a reference into this object, which has to live until the calculation is done.
    const auto product = loadProduct(*engine, key, quiet, true);
    TIzdData& izd = product->izd;

    StderrReporter reporter;
    TProductKey calcKey{key.InvNo, key.DepNo, key.OrdNo};
    const calc::CalcModes modes{true, false, noSave};
    const calc::ProductCalcResult r = calc::CalculateProduct(*engine, izd, calcKey, modes, reporter);
    if (!r.ok) {
        // The final failure text may also have arrived through failure(). Its copies are removed
        // from the collected texts so that it is printed once, as the last line.
        reporter.texts.removeAll(r.failText);
        for (const QString& t : reporter.texts)
            std::fprintf(stderr, "%s\n", t.toUtf8().constData());
        std::fprintf(stderr, "%s\n", r.failText.toUtf8().constData());
        return 1;
    }
    catalogue::CalcCatalogue names(*engine);
    out(QStringLiteral("Артикул\tНазвание\tКол-во\tДлина\tШирина\tУгол 1\tУгол 2\tВсего\tЦена"));
    // The lines are printed from the last to the first, the reverse of their order in r.lines.
    for (auto it = r.lines.rbegin(); it != r.lines.rend(); ++it) {
        const catalogue::TypeProfRow* a = names.article(it->Artikl);
        // An article that is not in the catalogue gives a null row: its line is still printed,
        // with an empty name and a price of 0. Otherwise the catalogue price is scaled by the
        // shape coefficient, so 10 with a coefficient of 1.2 prints as 12.0000.
        const double price = a ? a->Price * r.ShapeCoef : 0;
        out(QStringList{it->Artikl, a ? a->Name : QString(), number(it->Qty), number(it->Len), number(it->Width),
                        number(it->Alp1), number(it->Alp2), number(it->totQty()), QString::number(price, 'f', 4)}
                .join(QLatin1Char('\t')));
    }
    // The sale price carries the currency name from the result, or "$" when that is empty; the
    // purchase price is labelled "$" in either case.
    const QString currency = r.CurShortName.isEmpty() ? QStringLiteral("$") : r.CurShortName;
    out(QStringLiteral("Отпускная цена: ") + QString::number(r.PriceTotal, 'f', 2) + QLatin1Char(' ') + currency);
    out(QStringLiteral("Закупочная цена: ") + QString::number(r.DealTotal, 'f', 2) + QStringLiteral(" $"));
    return 0;
}

const CliRegistrar calcCommand({
    QStringLiteral("calc"),
    QStringLiteral("calc --db DIR|URL --invoice I --department D --product P [--no-save]"),
    QStringLiteral("рассчитывает изделие (как «Расчет изделия» без окна), сохраняет его спецификацию и цену "
                   "(кроме --no-save) и выводит спецификацию, отпускную и закупочную цену"),
    productOptions({flag(QStringLiteral("no-save"))}),
    calc,
});

} // namespace

} // namespace velaris::cli
