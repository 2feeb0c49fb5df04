/*
 * Prices a run's specification and stores it with the product. SaveSpecification first merges the
 * lines and looks up their articles, so a missing price ends the run before anything is written. A
 * run that saves nothing then returns its total; otherwise invoice, construction, specification,
 * price and invoice amount are written inside one transaction. Helpers report trouble by throwing,
 * and the handlers at the end turn it into run.fail() and put the caller's key back.
 */
#include "calc/spec_save.h"

#include "calc/pricing.h"
#include "calc/product_events.h"
#include "db/engine.h"
#include "db/numbering.h"
#include "construction/product_pictures.h"
#include "platform/messages.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

#include <QDateTime>
#include <tuple>

namespace velaris::calc {

namespace {

// A failure of the save step with the text the run reports.
struct SaveFailure {
    QString text;
};

const QString InvoiceWriteError = QStringLiteral("Ошибка записи в таблице счетов и заказов");

// The tuple refers to the line's own fields, so it serves only for comparing on the spot. Sqr
// stays out: rows that differ only in area count as equal.
auto keyOf(const TSpecLine& l)
{
    return std::tie(l.ElemNo, l.ConsNo, l.Artikl, l.Qty, l.Len, l.Width, l.Radius, l.GlassNo, l.Alp1, l.Alp2);
}

QString missingPrice(const QString& artikl) { return QStringLiteral("Отсутствует цена: Артикул ") + artikl; }

// Makes the product's invoice when it is missing.
void ensureInvoice(db::Engine& engine, const TProductKey& key)
{
    if (engine
            .scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                    {{QStringLiteral("InvNo"), key.InvNo}, {QStringLiteral("DepNo"), key.DepNo}})
            .isValid())
        return;
    // The messages of newInvoice stay in this local recorder; a failure shows only in the returned
    // 0 and is reported once, through the run.
    RecordingMessages quiet;
    if (db::newInvoice(engine, quiet, key.DepNo, QString(), db::payment_kind::Settlement, key.InvNo) == 0)
        throw SaveFailure{InvoiceWriteError};
}

void takeCurrency(SaveResult& r, const PriceCurrency& c)
{
    r.Ratio = c.Ratio;
    r.CurShortName = c.CurShortName;
    r.Prec = c.Prec;
}

// The run's decisions kept with the model: insert choices and sash sizes.
void takeResults(const ProductView& view, TIzdData& izd)
{
    // The list is rebuilt from the view, which began with the model's own choices, so those are
    // not lost. Elements no longer in the model are skipped.
    izd.Inserts.clear();
    for (const InsertChoice& i : view.inserts)
        if (izd.Elements.indexOf(i.Elem) >= 0)
            izd.Inserts.pushBack(TElemInsert{const_cast<TElement*>(i.Elem), i.VklNo, i.Fixed});
    for (TConstruction& c : izd.Constructions)
        if (const SashView* v = view.construction(c.ConsNo)) {
            c.W = v->W;
            c.H = v->H;
        }
}

} // namespace

std::vector<TSpecLine> mergeOnKey(const std::list<TSpecLine>& lines)
{
    std::vector<TSpecLine> rows(lines.begin(), lines.end());
    // Each merge starts the search again, since the new count may equal that of another row:
    // counts 2, 2 and 4 become 4 and 4, then 8. Every merge removes a row, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rows.size() && !merged; ++i)
            for (size_t k = i + 1; k < rows.size() && !merged; ++k) {
                if (keyOf(rows[i]) != keyOf(rows[k]))
                    continue;
                TSpecLine& a = rows[i];
                const TSpecLine& b = rows[k];
                const double qty = a.Qty + b.Qty;
                // The area is weighted by count: 2 pieces of 0.5 and 2 of 1.5 give 4 of 1.0, a
                // total of 4 before and after. A zero count keeps the first area, avoiding a
                // division by zero.
                a.Sqr = qty != 0 ? (a.Qty * a.Sqr + b.Qty * b.Sqr) / qty : a.Sqr;
                a.Qty = qty;
                rows.erase(rows.begin() + long(k));
                merged = true;
            }
    }
    return rows;
}

SaveResult SaveSpecification(CalcRun& run, db::Engine* engine, TIzdData& izd, TProductKey& key,
                             const SaveOptions& options)
{
    SaveResult r;
    auto stage = [&](const char* name) {
        if (options.onStage)
            options.onStage(name);
    };
    // The OrdSpec rows with their unit sale prices; the first article without one.
    QString missing;
    std::vector<TSpecRow> rows;
    std::vector<PricedLine> priced;
    if (!options.SchemeMode)
        for (const TSpecLine& l : mergeOnKey(run.spec.lines())) {
            double price = 0;
            if (const catalogue::TypeProfRow* a = run.catalogue.article(l.Artikl)) {
                // ShapeCoef raises the sale price only: with Price 100 and a coefficient of 1.2
                // the row gets 120, while the deal total still uses the plain DealPrice.
                r.DealTotal += a->DealPrice * lineAmount(l.Qty, l.Len, l.Sqr);
                price = a->Price * options.ShapeCoef;
            } else if (missing.isEmpty()) {
                // Only the first article without a price is named; the loop goes on, but its rows
                // are then thrown away.
                missing = missingPrice(l.Artikl);
            }
            rows.push_back({l, price});
            priced.push_back({l.Artikl, price, l.Qty, l.Len, l.Sqr});
        }
    if (!missing.isEmpty()) {
        r.DealTotal = 0;
        run.fail(missing);
        return r;
    }

    // Nothing is written here and key stays as it is. Without an engine the result's defaults
    // apply: 2 decimals and ratio 1.
    if (options.NoSaveMode) {
        if (engine && !options.SchemeMode)
            takeCurrency(r, priceCurrency(*engine, key.InvNo, key.DepNo));
        r.PriceTotal = ProductPriceOf(priced, r.Prec, r.Ratio);
        return r;
    }
    if (!engine) {
        run.fail(InvoiceWriteError);
        return r;
    }

    // Both the new invoice and StoreProduct may change key; after a failure those numbers would
    // name records that were never committed.
    const TProductKey original = key;
    try {
        db::Transaction tx(*engine);
        if (!options.SchemeMode) {
            stage("invoice");
            // Department 0 marks a product that has no invoice yet. OrdNo is cleared below so that
            // no old product number is carried into the new invoice.
            if (key.DepNo == 0) {
                RecordingMessages quiet;
                key.InvNo = db::newInvoice(*engine, quiet, options.currentDepartment, options.employee,
                                           db::payment_kind::Settlement, 0);
                if (key.InvNo == 0)
                    throw SaveFailure{InvoiceWriteError};
                key.DepNo = options.currentDepartment;
                key.OrdNo = 0;
            }
            // Standard schemes (invoice 0) belong to no invoice: base currency, no total.
            if (key.InvNo != 0)
                ensureInvoice(*engine, key);
            // The currency must be known before StoreProduct, because the price callback below
            // uses its precision and ratio.
            takeCurrency(r, priceCurrency(*engine, key.InvNo, key.DepNo));
        }
        // The model has to hold the run's decisions before StoreProduct is given it.
        takeResults(run.product, izd);
        TStoreOptions store;
        store.PriceDeal = r.DealTotal;
        store.SchemeMode = options.SchemeMode;
        store.pictures = DrawSchemePictures;
        store.Specification = std::move(rows);
        store.progress = [&run] { run.step(1); };
        store.onStep = options.onStage;
        // Called from within StoreProduct, so a throw here still reaches the handlers below before
        // the commit. The numbers come from k, the key the save passes in.
        if (!options.SchemeMode)
            store.afterSpecification = [&](db::Engine& e, const TProductKey& k) {
                stage("price");
                r.PriceTotal = ProductPrice(e, k.InvNo, k.DepNo, r.Prec, r.Ratio, k.OrdNo);
                stage("amount");
                if (k.InvNo != 0)
                    InvoiceAmount(e, k.InvNo, k.DepNo, r.Prec);
            };
        StoreProduct(*engine, key, izd, store);
        tx.commit();
        // Sent only after the commit, so a window that reads the product again finds the stored
        // data. Schemes and products of invoice 0 send nothing.
        if (!options.SchemeMode && key.InvNo != 0)
            emit ProductEvents::instance().productStored(key.InvNo, key.DepNo, key.OrdNo);
    } catch (const SaveFailure& f) {
        key = original;
        r.PriceTotal = r.DealTotal = 0;
        run.fail(f.text);
    } catch (const UserError& e) {
        key = original;
        r.PriceTotal = r.DealTotal = 0;
        run.fail(e.text());
    } catch (const db::DbError& e) {
        // The database's own text goes to the log and the user sees the general one, whereas a
        // UserError above is shown in its own words.
        qWarning("calculation save failed: %s", qPrintable(e.text()));
        key = original;
        r.PriceTotal = r.DealTotal = 0;
        run.fail(InvoiceWriteError);
    } catch (const std::exception& e) {
        qWarning("calculation save failed: %s", e.what());
        key = original;
        r.PriceTotal = r.DealTotal = 0;
        run.fail(InvoiceWriteError);
    }
    return r;
}

} // namespace velaris::calc
