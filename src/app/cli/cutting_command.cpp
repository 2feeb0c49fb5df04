// velaris-cli cutting and zadat: the cutting plan of profile bars for products, as
// text, JSON or a PDF document; and the machine task file of the picked products,
// written in the task's own order or bar by bar as the plan cuts, marking them sent.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>

#include "production/cutting_job.h"
#include "production/cutting_plan_drawing.h"
#include "production/machine_task.h"
#include "production/offcut_stock.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

using namespace production;

// Plans how the profile pieces of products are cut from bars, then shows the plan or uses it to
// write a machine task. Both commands gather product keys and pass them to planOf(); cutting()
// outputs the plan as PDF, JSON or text, and zadat() hands it to writeMachineTask() with the
// pieces. In a plan, articles and jobs run in parallel: one index selects an article's plan and
// its job, and the piece numbers in bars and tooLong are positions in that job's pieces.
double millimetres(const CliArgs& args, const QString& name, double fallback)
{
    if (!args.has(name))
        return fallback;
    bool ok = false;
    // A decimal comma is accepted, so "2,5" is read as 2.5. value() returns a copy, and the stored
    // option keeps its text.
    const double v = args.value(name).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || v < 0 || v > 1000)
        throw UsageError(QStringLiteral("Параметр --") + name +
                         QStringLiteral(" должен быть числом миллиметров от 0 до 1000"));
    return v;
}

// "ARTIKL;LENGTH" per line: the offcuts kept in stock.
StockOffcuts readOffcuts(const QString& fileName)
{
    StockOffcuts offcuts;
    // "--offcuts=" arrives here as an empty name and gives an empty stock, so the plan is made
    // without offcuts.
    if (fileName.isEmpty())
        return offcuts;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw UserError(QStringLiteral("Не могу открыть файл ") + fileName);
    QTextStream in(&file);
    // Blank lines are counted although they are skipped, so the number in the error is the line's
    // real place in the file.
    for (int n = 1; !in.atEnd(); ++n) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        // The length is converted only when there are exactly two parts, so parts[1] exists.
        // "A;1200" passes; "A;1200;2", a zero length and a decimal comma are refused.
        bool ok = parts.size() == 2;
        const double length = ok ? parts[1].trimmed().toDouble(&ok) : 0;
        if (!ok || length <= 0)
            throw UserError(QStringLiteral("Файл %1, строка %2: нужно АРТИКУЛ;ДЛИНА").arg(fileName).arg(n));
        // Each line adds one offcut: "A;500" and "A;700" give article A two, and a repeated line
        // counts again. The first use of an article creates its list.
        offcuts[parts[0].trimmed()].push_back(length);
    }
    return offcuts;
}

std::vector<TProductKey> chosenProducts(db::Engine& engine, const CliArgs& args)
{
    // Equal answers mean that both options or neither were given; exactly one source of products
    // is allowed.
    if (args.has(QStringLiteral("products")) == args.has(QStringLiteral("made")))
        throw UsageError(QStringLiteral("Задайте --products или --made"));
    if (args.has(QStringLiteral("products")))
        return productKeys(args.required(QStringLiteral("products")));
    // The option list has already limited --made to 0 to 5 when this runs.
    return productsMarked(engine, args.requiredInt(QStringLiteral("made")));
}

CuttingPlan planOf(db::Engine& engine, const CliArgs& args, const std::vector<TProductKey>& products)
{
    // The stored settings are the defaults. Kerf and trim from the command line replace them in
    // this local copy, for this plan only; the minimum offcut has no option and stays as stored.
    CuttingSettings settings = readCuttingSettings(engine);
    settings.kerf = millimetres(args, QStringLiteral("kerf"), settings.kerf);
    settings.trim = millimetres(args, QStringLiteral("trim"), settings.trim);
    // With --offcuts the job is read with the offcuts from the file in place of those in stock;
    // otherwise planProducts() does the whole work from the database.
    if (args.has(QStringLiteral("offcuts")))
        return planCutting(readCuttingJob(engine, products, readOffcuts(args.value(QStringLiteral("offcuts")))),
                           settings);
    return planProducts(engine, products, settings);
}

QJsonObject planJson(const CuttingPlan& plan)
{
    QJsonArray articles;
    for (size_t a = 0; a < plan.articles.size(); ++a) {
        const ArticleJob& job = plan.jobs[a];
        const ArticlePlan& p = plan.articles[a];
        // Takes a position in this article's job, not in a bar, which is why the bars and the
        // pieces that are too long can share it.
        auto piece = [&](int i) {
            const CutPiece& c = job.pieces[i];
            return QJsonObject{{"length", c.length},
                               {"alp1", c.alp1},
                               {"alp2", c.alp2},
                               {"product", productText(c.product)},
                               {"element", c.elemNo}};
        };
        QJsonArray bars, tooLong;
        for (const CutBar& b : p.bars) {
            QJsonArray pieces;
            for (int i : b.pieces)
                pieces.append(piece(i));
            // Zero is a valid offcut index, so the test is >= 0; a negative value marks a new bar.
            bars.append(QJsonObject{{"length", b.length},
                                    {"fromStock", b.offcut >= 0},
                                    {"pieces", pieces},
                                    {"remainder", b.remainder},
                                    {"remainderKept", b.remainderKept},
                                    {"waste", b.waste}});
        }
        for (int i : p.tooLong)
            tooLong.append(piece(i));
        articles.append(QJsonObject{{"artikl", p.artikl},
                                    {"barLength", p.barLength},
                                    {"newBars", p.newBars},
                                    {"simpleBound", p.simpleBound},
                                    {"lpBound", p.lpBound},
                                    {"lpSolved", p.lpSolved},
                                    {"waste", p.wasteLength},
                                    {"offcut", p.offcutLength},
                                    {"bars", bars},
                                    {"tooLong", tooLong}});
    }
    return {{"kerf", plan.settings.kerf}, {"trim", plan.settings.trim},  {"minOffcut", plan.settings.minOffcut},
            {"newBars", plan.newBars()},  {"waste", plan.wasteLength()}, {"offcut", plan.offcutLength()},
            {"articles", articles}};
}

void printPlan(const CuttingPlan& plan)
{
    for (size_t a = 0; a < plan.articles.size(); ++a) {
        out(articleSummary(plan, int(a)));
        const ArticlePlan& p = plan.articles[a];
        for (size_t b = 0; b < p.bars.size(); ++b) {
            QStringList pieces;
            for (int i : p.bars[b].pieces) {
                // The pieces belong to the job with the same index as the article plan; an index
                // from another article would describe the wrong piece.
                const CutPiece& c = plan.jobs[a].pieces[i];
                pieces << QStringLiteral("%1 (%2 эл.%3)")
                              .arg(c.length, 0, 'f', 1)
                              .arg(productText(c.product))
                              .arg(c.elemNo);
            }
            // Bars are numbered from 1 within their article. For b = 1 with offcut 0 the line
            // starts with "обрезок 2", and a remainder that is kept ends it with "на склад".
            out(QStringLiteral("  %1%2 %3: %4; остаток %5%6")
                    .arg(p.bars[b].offcut >= 0 ? QStringLiteral("обрезок ") : QString())
                    .arg(b + 1)
                    .arg(p.bars[b].length, 0, 'f', 1)
                    .arg(pieces.join(QStringLiteral(", ")))
                    .arg(p.bars[b].remainder, 0, 'f', 1)
                    .arg(p.bars[b].remainderKept ? QStringLiteral(" на склад") : QString()));
        }
    }
    out(planSummary(plan));
}

void reportTooLong(const CuttingPlan& plan)
{
    for (size_t a = 0; a < plan.articles.size(); ++a)
        for (int i : plan.articles[a].tooLong) {
            const CutPiece& c = plan.jobs[a].pieces[i];
            // Goes to stderr, so a JSON plan on stdout can still be parsed when some pieces don't
            // fit.
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("Деталь %1 мм артикула %2 (изделие %3, эл.%4) длиннее хлыста %5 мм")
                             .arg(c.length, 0, 'f', 1)
                             .arg(plan.articles[a].artikl, productText(c.product))
                             .arg(c.elemNo)
                             .arg(plan.articles[a].barLength, 0, 'f', 0)
                             .toUtf8()
                             .constData());
        }
}

int cutting(const CliArgs& args)
{
    auto engine = openDatabase(args);
    const CuttingPlan plan = planOf(*engine, args, chosenProducts(*engine, args));
    // Pieces that are too long are reported whatever output is chosen, and they do not change the
    // exit code of 0.
    reportTooLong(plan);
    // The order of the tests decides when both options are given: --pdf wins and nothing is
    // printed as JSON.
    if (args.has(QStringLiteral("pdf")))
        writeCuttingPlanPdf(plan, args.required(QStringLiteral("pdf")));
    else if (args.has(QStringLiteral("json")))
        out(QString::fromUtf8(QJsonDocument(planJson(plan)).toJson(QJsonDocument::Indented)));
    else
        printPlan(plan);
    return 0;
}

int zadat(const CliArgs& args)
{
    auto engine = openDatabase(args);
    const QString fileName = args.required(QStringLiteral("out"));
    const std::vector<TProductKey> products = productsMarked(*engine, made::Picked);
    // Stops before the plan is made and before the output file is written, so an empty selection
    // leaves no empty task behind.
    if (products.empty())
        throw UserError(QStringLiteral("Нет изделий, отобранных для задания"));
    // zadat does not declare --offcuts, so planOf() takes its planProducts() branch here.
    const CuttingPlan plan = planOf(*engine, args, products);
    std::vector<ZadatPiece> pieces = readZadatPieces(*engine, products);
    // The flag affects only the order of the pieces. The plan is made without it too, because
    // writeMachineTask() receives it in either case.
    if (args.has(QStringLiteral("plan-order")))
        pieces = inPlanOrder(pieces, plan);
    // Kept as the last working step: the products, the plan and the pieces have been read by now,
    // so a failure in any of those ends the command before the task is written. It returns the
    // number of lines for the message below.
    const int lines = writeMachineTask(*engine, products, fileName, pieces, &plan);
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("Задание в формате ZADAT сформировано: %1 строк").arg(lines).toUtf8().constData());
    return 0;
}

// --kerf and --trim are declared as text because a Number option takes whole numbers only and
// would refuse "2,5"; millimetres() checks their range instead.
const CliRegistrar cuttingCommand({
    QStringLiteral("cutting"),
    QStringLiteral("cutting --db DIR|URL (--products I/D/P[,…] | --made 4) [--kerf MM] [--trim MM] "
                   "[--offcuts FILE] [--json|--pdf FILE]"),
    QStringLiteral("план раскроя хлыстов для изделий (артикулы «Раскрой»): по хлыстам, с обрезками и отходом, "
                   "нижней границей и границей ЛП; обрезки берутся со склада, --offcuts — вместо них обрезки из файла, "
                   "строки АРТИКУЛ;ДЛИНА"),
    {dbOption(), text(QStringLiteral("products")), number(QStringLiteral("made"), 0, 5), text(QStringLiteral("kerf")),
     text(QStringLiteral("trim")), text(QStringLiteral("offcuts")), flag(QStringLiteral("json")),
     text(QStringLiteral("pdf"))},
    cutting,
});

// --kerf and --trim are declared here as well because zadat() builds its plan through the same
// planOf(), which reads them.
const CliRegistrar zadatCommand({
    QStringLiteral("zadat"),
    QStringLiteral("zadat --db DIR|URL --out FILE [--plan-order] [--kerf MM] [--trim MM]"),
    QStringLiteral("«Сформировать задание»: файл ZADAT для станка по отобранным изделиям (Made=4), затем "
                   "отмечает их (Made=5) и по плану раскроя списывает со склада взятые обрезки и кладет на склад "
                   "остатки не короче минимального; --plan-order — детали по хлыстам в порядке плана раскроя"),
    {dbOption(), required(text(QStringLiteral("out"))), flag(QStringLiteral("plan-order")),
     text(QStringLiteral("kerf")), text(QStringLiteral("trim"))},
    zadat,
});

} // namespace

} // namespace velaris::cli
