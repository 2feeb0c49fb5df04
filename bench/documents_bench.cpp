// A 20-page offer — an invoice of 40 products with their sketches, their table and the
// full specification of components — generated through the report engine into a PDF,
// against painting the same texts and pictures (the same documents, read and drawn
// from the same rows) straight onto a QPdfWriter, page by page, without the engine.
// The ratio of the two is what the engine's bands, cuts and recorded pages cost.
#include <benchmark/benchmark.h>

#include "gui_bench_main.h"
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <memory>

#include "catalogue/demo_catalogue.h"
#include "construction/demo_products.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "documents/demo_documents.h"
#include "documents/document_generator.h"
#include "documents/document_tables.h"
#include "documents/report_output.h"
#include "documents/rich_text_breaks.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::documents;

namespace {

constexpr int Products = 40;

const QString OfferTemplate =
    QStringLiteral("<h2>Коммерческое предложение № %Номер_счета%</h2><p>%Клиент:_название%, %Клиент:_адрес%</p>"
                   "%Большие_эскизы%<h3>Сводная таблица</h3>%Таблица_изделий%<h3>Спецификация</h3>"
                   "%Счет:_спецификация_комплектующих%%Счет:_аксессуары%%Счет:_Итого%<p>%Номер_страницы%</p>");

struct Firm {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<db::Engine> engine;
    DocumentObject offer;
};

// The demo invoice's six products copied until the invoice holds 40.
void growInvoice(db::Engine& engine, int invoice)
{
    for (int ordNo = 7; ordNo <= Products; ++ordNo) {
        const QVariantMap from{{"InvNo", invoice}, {"DepNo", 1}, {"OrdNo", (ordNo - 1) % 6 + 1}};
        for (QVariantMap row : allRows(
                 engine, "SELECT * FROM InvSpec WHERE InvNum=:InvNo AND Department=:DepNo AND OrdNo=:OrdNo", from)) {
            row["ordno"] = ordNo;
            engine.insertRow("InvSpec", row);
        }
        for (const char* table : {"OrdSpec", "Ords"})
            for (QVariantMap row :
                 allRows(engine,
                         QStringLiteral("SELECT * FROM %1 WHERE InvNo=:InvNo AND DepNo=:DepNo AND OrdNo=:OrdNo")
                             .arg(QLatin1String(table)),
                         from)) {
                row["ordno"] = ordNo;
                engine.insertRow(QLatin1String(table), row);
            }
    }
}

Firm& firm()
{
    static Firm f = [] {
        Firm d;
        d.dir = std::make_unique<QTemporaryDir>();
        db::ConnectionTarget target;
        target.path = d.dir->path();
        d.engine = std::make_unique<db::Engine>(target);
        d.engine->open();
        RecordingMessages quiet;
        db::BootstrapOptions o;
        o.employee = "Бенчмарк";
        o.department = 1;
        db::Bootstrap(*d.engine, quiet).run(o);
        catalogue::loadDemoCatalogue(*d.engine);
        storeDemoProducts(*d.engine, 1);
        loadDemoTemplates(*d.engine, 1);
        const int invoice = storeDemoInvoice(*d.engine, 1);
        growInvoice(*d.engine, invoice);
        d.offer.type = dtInvoice;
        d.offer.InvNum = invoice;
        d.offer.Department = 1;
        return d;
    }();
    return f;
}

void BM_OfferToPdf_Engine(benchmark::State& state)
{
    Firm& f = firm();
    RecordingMessages quiet;
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        TUniRepForm form(*f.engine);
        form.prepare(OfferTemplate, {}, f.offer, quiet);
        form.report().run();
        writePdf(form.report().pages(), out.filePath("offer.pdf"));
        pages = form.report().pages().count();
    }
    state.counters["pages"] = pages;
}

// The same documents from the same rows, each laid out by Qt's own pagination and
// drawn page by page straight onto the PDF.
void BM_OfferToPdf_Direct(benchmark::State& state)
{
    Firm& f = firm();
    RecordingMessages quiet;
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        TUniRepForm form(*f.engine);
        form.prepare(OfferTemplate, {}, f.offer, quiet);
        const DocumentData data = readDocumentData(*f.engine, f.offer);
        QPdfWriter writer(out.filePath("direct.pdf"));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter(&writer);
        const double scale = writer.logicalDpiX() / ReportDpi;
        const QSizeF page(PageMetrics().contentWidth(), PageMetrics().contentHeight());
        pages = 0;
        bool first = true;
        for (const DocumentPiece& piece : form.pieces()) {
            std::unique_ptr<QTextDocument> band;
            QTextDocument* doc = piece.text.get();
            if (!doc) {
                band = tableBand(*f.engine, piece.table, data).document();
                doc = band.get();
            }
            // Laid out at the report's resolution, as the engine does, and scaled to the writer.
            doc->documentLayout()->setPaintDevice(reportLayoutDevice());
            doc->setPageSize(page);
            for (int p = 0; p < doc->pageCount(); ++p) {
                if (!first)
                    writer.newPage();
                first = false;
                ++pages;
                painter.save();
                painter.scale(scale, scale);
                painter.translate(0, -p * page.height());
                doc->drawContents(&painter, QRectF(QPointF(0, p * page.height()), page));
                painter.restore();
            }
        }
        painter.end();
    }
    state.counters["pages"] = pages;
}

// What the preview waits for before it shows the first page: preparing the document
// and recording its first page (the rest is laid out while the page is on screen).
void BM_OfferFirstPage(benchmark::State& state)
{
    Firm& f = firm();
    RecordingMessages quiet;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TUniRepForm form(*f.engine);
        form.prepare(OfferTemplate, {}, f.offer, quiet);
        double firstPage = 0;
        form.report().onPageFinished = [&](int pages) {
            if (pages == 1)
                firstPage = clock.nsecsElapsed() / 1e9;
        };
        form.report().run();
        state.SetIterationTime(firstPage);
    }
}

BENCHMARK(BM_OfferFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_OfferToPdf_Engine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OfferToPdf_Direct)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return velaris::bench::RunWithGuiApplication(argc, argv, [] { firm().engine.reset(); });
}
