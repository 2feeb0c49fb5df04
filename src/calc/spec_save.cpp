#include "calc/spec_save.h"

#include "calc/pricing.h"
#include "calc/product_events.h"
#include "db/engine.h"
#include "db/numbering.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/rounding.h"

#include <QDateTime>
#include <QSqlQuery>
#include <tuple>

namespace velaris::calc {

namespace {

// A failure of the save step with the text the run reports.
struct SaveFailure {
    QString text;
};

const QString InvoiceWriteError = QStringLiteral("Ошибка записи в таблице счетов и заказов");

QVariantMap keyParams(const ProductKey& key)
{
    return {{QStringLiteral("InvNo"), key.InvNo}, {QStringLiteral("DepNo"), key.DepNo},
            {QStringLiteral("OrdNo"), key.OrdNo}};
}

auto keyOf(const TSpecLine& l)
{
    return std::tie(l.ElemNo, l.ConsNo, l.Artikl, l.Qty, l.Len, l.Width, l.Radius, l.GlassNo, l.Alp1, l.Alp2);
}

QString missingPrice(const QString& artikl) { return QStringLiteral("Отсутствует цена: Артикул ") + artikl; }

void deleteOldRows(db::Engine& engine, const ProductKey& key)
{
    const QVariantMap p = keyParams(key);
    const QString where = QStringLiteral(" WHERE ((InvNo=:InvNo) AND (DepNo=:DepNo) AND (OrdNo=:OrdNo))");
    engine.exec(QStringLiteral("DELETE FROM OrdSpec") + where.chopped(1) + QStringLiteral(" AND (Dop=0))"), p);
    for (const char* table : {"Ords", "OrdGl", "OrdCons", "OrdCnstr"})
        engine.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + where, p);
}

// Makes the product's invoice when it is missing.
void ensureInvoice(db::Engine& engine, const ProductKey& key)
{
    if (engine.scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                      {{QStringLiteral("InvNo"), key.InvNo}, {QStringLiteral("DepNo"), key.DepNo}})
            .isValid())
        return;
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

void ensureInvSpecRow(db::Engine& engine, ProductKey& key, int sysNo)
{
    QVariantMap p = keyParams(key);
    if (key.OrdNo == 0) {
        const QVariant last = engine.scalar(QStringLiteral("SELECT Max(OrdNo) FROM InvSpec "
                                                           "WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                                            p);
        key.OrdNo = last.isNull() || !last.isValid() ? 1 : last.toInt() + 1;
        p = keyParams(key);
    }
    const QVariant exists = engine.scalar(QStringLiteral("SELECT OrdNo FROM InvSpec WHERE (InvNum=:InvNo) AND "
                                                         "(Department=:DepNo) AND (OrdNo=:OrdNo)"),
                                          p);
    if (exists.isValid())
        return;
    p.insert(QStringLiteral("SysNo"), sysNo);
    p.insert(QStringLiteral("Now"), db::sqlTimestamp(QDateTime::currentDateTime()));
    engine.exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, SysNo, Price, PriceDeal, Made, "
                               "DateUpd) VALUES (:InvNo, :DepNo, :OrdNo, 1, :SysNo, 0, 0, 0, :Now)"),
                p);
}

void insertSpecRow(db::Engine& engine, const ProductKey& key, const TSpecLine& l, double price)
{
    QVariantMap p = keyParams(key);
    p.insert(QStringLiteral("ElemNo"), l.ElemNo);
    p.insert(QStringLiteral("ConsNo"), l.ConsNo);
    p.insert(QStringLiteral("Artikl"), l.Artikl.left(20));
    p.insert(QStringLiteral("Qty"), l.Qty);
    p.insert(QStringLiteral("Len"), l.Len);
    p.insert(QStringLiteral("Width"), l.Width);
    p.insert(QStringLiteral("Radius"), l.Radius);
    p.insert(QStringLiteral("GlassNo"), l.GlassNo);
    p.insert(QStringLiteral("Alp1"), l.Alp1);
    p.insert(QStringLiteral("Alp2"), l.Alp2);
    p.insert(QStringLiteral("Price"), price);
    p.insert(QStringLiteral("Sqr"), l.Sqr);
    p.insert(QStringLiteral("TotQty"), l.totQty());
    engine.exec(QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, "
                               "Radius, GlassNo, Alp1, Alp2, Dop, Price, Sqr, TotQty) VALUES (:InvNo, :DepNo, "
                               ":OrdNo, :ElemNo, :ConsNo, :Artikl, :Qty, :Len, :Width, :Radius, :GlassNo, :Alp1, "
                               ":Alp2, 0, :Price, :Sqr, :TotQty)"),
                p);
}

void updateInvSpec(db::Engine& engine, const ProductKey& key, double area, double dealTotal, int sysNo)
{
    QVariantMap p = keyParams(key);
    p.insert(QStringLiteral("S"), area);
    p.insert(QStringLiteral("PriceDeal"), dealTotal);
    p.insert(QStringLiteral("SysNo"), sysNo);
    p.insert(QStringLiteral("Now"), db::sqlTimestamp(QDateTime::currentDateTime()));
    if (engine.exec(QStringLiteral("UPDATE InvSpec SET S=:S, PriceDeal=:PriceDeal, SysNo=:SysNo, DateUpd=:Now "
                                   "WHERE (InvNum=:InvNo) AND (Department=:DepNo) AND (OrdNo=:OrdNo)"),
                    p) == 0)
        engine.exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, SysNo, Price, PriceDeal, "
                                   "Made, DateUpd, S) VALUES (:InvNo, :DepNo, :OrdNo, 1, :SysNo, 0, :PriceDeal, 0, "
                                   ":Now, :S)"),
                    p);
}

} // namespace

std::vector<TSpecLine> mergeOnKey(const std::list<TSpecLine>& lines)
{
    std::vector<TSpecLine> rows(lines.begin(), lines.end());
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rows.size() && !merged; ++i)
            for (size_t k = i + 1; k < rows.size() && !merged; ++k) {
                if (keyOf(rows[i]) != keyOf(rows[k]))
                    continue;
                TSpecLine& a = rows[i];
                const TSpecLine& b = rows[k];
                const double qty = a.Qty + b.Qty;
                a.Sqr = qty != 0 ? (a.Qty * a.Sqr + b.Qty * b.Sqr) / qty : a.Sqr;
                a.Qty = qty;
                rows.erase(rows.begin() + long(k));
                merged = true;
            }
    }
    return rows;
}

SaveResult SaveSpecification(CalcRun& run, db::Engine* engine, ProductStore* store, ProductKey& key,
                             const SaveOptions& options)
{
    SaveResult r;
    auto stage = [&](const char* name) {
        if (options.onStage)
            options.onStage(name);
    };
    const std::vector<TSpecLine> rows = mergeOnKey(run.spec.lines());
    // Unit sale price of a line; records a missing article.
    QString missing;
    auto unitPrice = [&](const TSpecLine& l) {
        const ArticleRow* a = run.catalogue.article(l.Artikl);
        if (!a) {
            if (missing.isEmpty())
                missing = missingPrice(l.Artikl);
            return 0.0;
        }
        r.DealTotal += a->DealPrice * lineAmount(l.Qty, l.Len, l.Sqr);
        return a->Price * options.ShapeCoef;
    };

    if (options.NoSaveMode) {
        if (engine && !options.SchemeMode)
            takeCurrency(r, priceCurrency(*engine, key.InvNo, key.DepNo));
        std::vector<PricedLine> priced;
        if (!options.SchemeMode)
            for (const TSpecLine& l : rows)
                priced.push_back({l.Artikl, unitPrice(l), l.Qty, l.Len, l.Sqr});
        r.PriceTotal = ProductPriceOf(priced, r.Prec, r.Ratio);
        if (!missing.isEmpty())
            run.fail(missing);
        return r;
    }
    if (!engine || !store) {
        run.fail(InvoiceWriteError);
        return r;
    }

    const ProductKey original = key;
    try {
        db::Transaction tx(*engine);
        stage("delete");
        deleteOldRows(*engine, key);
        if (!options.SchemeMode) {
            stage("invoice");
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
            takeCurrency(r, priceCurrency(*engine, key.InvNo, key.DepNo));
        }
        stage("invspec");
        try {
            ensureInvSpecRow(*engine, key, store->sysNo());
        } catch (const db::DbError&) {
            throw SaveFailure{InvoiceWriteError};
        }
        store->takeResults(run.product);
        stage("construction");
        const QString rowsFailure = store->writeRows(*engine, key, [&run] { run.step(1); });
        if (!rowsFailure.isEmpty())
            throw SaveFailure{rowsFailure};
        if (!options.SchemeMode) {
            stage("spec");
            try {
                for (const TSpecLine& l : rows)
                    insertSpecRow(*engine, key, l, unitPrice(l));
            } catch (const db::DbError&) {
                throw SaveFailure{InvoiceWriteError};
            }
            if (!missing.isEmpty())
                throw SaveFailure{missing};
        }
        try {
            updateInvSpec(*engine, key, run.product.productArea, r.DealTotal, store->sysNo());
            store->writePictures(*engine, key, options.SchemeMode);
        } catch (const db::DbError&) {
            throw SaveFailure{InvoiceWriteError};
        }
        if (!options.SchemeMode) {
            stage("price");
            r.PriceTotal = ProductPrice(*engine, key.InvNo, key.DepNo, r.Prec, r.Ratio, key.OrdNo);
            stage("amount");
            if (key.InvNo != 0)
                InvoiceAmount(*engine, key.InvNo, key.DepNo, r.Prec);
        }
        tx.commit();
        if (!options.SchemeMode && key.InvNo != 0)
            emit ProductEvents::instance().productStored(key.InvNo, key.DepNo, key.OrdNo);
    } catch (const SaveFailure& f) {
        key = original;
        r.PriceTotal = r.DealTotal = 0;
        run.fail(f.text);
    } catch (const db::DbError& e) {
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
