// A throw-away, bootstrapped database for a benchmark: a temporary directory on the
// local driver, or a database of its own on the server named by VELARIS_TEST_PG
// (scripts/with-postgres), dropped when the object goes.
#pragma once

#include <QTemporaryDir>
#include <memory>

#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::bench {

struct BenchDatabase {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<db::Engine> engine;
    db::ConnectionTarget target;
    db::ConnectionTarget admin;
    QString serverDatabase;

    ~BenchDatabase()
    {
        engine.reset();
        if (!serverDatabase.isEmpty()) {
            db::Engine a(admin);
            a.open();
            a.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + serverDatabase);
        }
    }
};

// Null when the server is asked for and VELARIS_TEST_PG is unset, or the bootstrap fails.
inline std::unique_ptr<BenchDatabase> makeBenchDatabase(db::Driver driver, const QString& name)
{
    auto d = std::make_unique<BenchDatabase>();
    if (driver == db::Driver::Local) {
        d->dir = std::make_unique<QTemporaryDir>();
        d->target = db::ConnectionTarget::parse(d->dir->path());
    } else {
        const QString url = qEnvironmentVariable("VELARIS_TEST_PG");
        if (url.isEmpty())
            return nullptr;
        d->admin = db::ConnectionTarget::parse(url);
        db::Engine a(d->admin);
        a.open();
        d->serverDatabase = QStringLiteral("velaris_bench_") + name;
        a.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + d->serverDatabase);
        a.exec(QStringLiteral("CREATE DATABASE ") + d->serverDatabase);
        d->target = d->admin;
        d->target.path = QStringLiteral("%1:%2/%3").arg(d->admin.host()).arg(d->admin.port()).arg(d->serverDatabase);
    }
    d->engine = std::make_unique<db::Engine>(d->target);
    d->engine->open();
    RecordingMessages m;
    db::BootstrapOptions o;
    o.employee = QStringLiteral("Продавец");
    if (db::Bootstrap(*d->engine, m).run(o) != db::BootstrapResult::Done)
        return nullptr;
    return d;
}

// Invoices 1..count of department 1, permanent (InvN = InvNum), one a day-minute
// apart from `first`, each with a client of 500, amount 1000 and ratio 1.
inline void seedInvoices(db::Engine& e, int count, const QDateTime& first)
{
    db::Transaction t(e);
    for (int c = 1; c <= 500; ++c)
        e.exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName) VALUES (:c, 1, :n)"),
               {{QStringLiteral("c"), c}, {QStringLiteral("n"), QStringLiteral("Клиент %1").arg(c)}});
    for (int i = 1; i <= count; ++i)
        e.exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN, InvDate, ClNum, Amount, Ratio, Paid, "
                              "InvState, Sp, Arch, TermPaym, DiscountPcnt, DiscountAbs, EmployName) VALUES "
                              "(:i, 1, :i, :d, :c, 1000, 1, 0, 0, 0, 0, 0, 5, 10, 'Продавец')"),
               {{QStringLiteral("i"), i},
                {QStringLiteral("c"), i % 500 + 1},
                {QStringLiteral("d"), first.addSecs(qint64(i) * 1800)}});
    t.commit();
}

// Runs `sql` with a counter n.k = 0 .. count-1 in front: "INSERT INTO T (...) SELECT ... FROM Invoices i, n".
inline void execWithCounter(db::Engine& e, int count, const QString& sql)
{
    e.exec(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM n WHERE k<%1) ").arg(count - 1) +
           sql);
}

} // namespace velaris::bench
