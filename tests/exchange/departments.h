// Three departments with a database each: department 1, the central one, on the
// test's driver, departments 2 and 3 on local databases. Each has its own
// temporary directory; packages travel through one directory per pair.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "db/engine.h"
#include "db/settings.h"
#include "exchange/exchange_run.h"
#include "exchange/send_log.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

namespace velaris::test {

// One department's state for a test. The same pointer type serves the shared and the local
// databases, so helpers need not know which one they use.
struct Department {
    int no = 0;
    // Does not own the engine: it points to the fixture's engine for department 1 and to the one
    // held in own for 2 and 3.
    db::Engine* engine = nullptr;
    std::unique_ptr<db::Engine> own; // for the local ones
    std::unique_ptr<QTemporaryDir> dir;
    RecordingMessages messages;
    QDateTime clock; // the run time of the next run; advanced by each run
    // Copied into the installation when that is built, so a test sets it before starting a run.
    std::function<void(const QString&)> status;

    exchange::Installation installation()
    {
        exchange::Installation inst{*engine, messages, no, 1, 1, dir->filePath("TMP")};
        inst.status = status;
        // The lambda refers to this object, so the department must stay at its address while the
        // installation is in use.
        inst.clock = [this] {
            // Moves on by 30 seconds at each call and returns the new time: department 1 starts at
            // 09:00:07 and first reports 09:00:37.
            clock = clock.addSecs(30);
            return clock;
        };
        return inst;
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return engine->scalar(sql, params).toInt(); }
};

class DepartmentsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base may have skipped or failed; the engine must not be used then.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        for (int no = 1; no <= 3; ++no) {
            auto d = std::make_unique<Department>();
            d->no = no;
            d->dir = std::make_unique<QTemporaryDir>();
            // The starts are 09:00:07, 09:00:14 and 09:00:21. With steps of 30 seconds the clocks
            // of two departments never show the same time, unless a test sets them.
            d->clock = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(no * 7);
            if (no == 1) {
                d->engine = &engine();
            } else {
                // The copy has to be in place first, because the engine is opened in a mode that
                // expects an existing database.
                copySeededLocalDatabase(d->dir->path());
                d->own = std::make_unique<db::Engine>(db::ConnectionTarget::parse(d->dir->path()));
                d->own->open(db::OpenMode::Existing);
                d->engine = d->own.get();
            }
            // Each database holds its own department number, but the same central department, 1.
            db::writeSettingInt(*d->engine, db::key::Department, no);
            db::writeSettingInt(*d->engine, db::key::CentralDepartment, 1);
            departments_.push_back(std::move(d));
        }
        // The central department sends reference data and invoices; the others invoices.
        pair(1, 2, true, true);
        // These calls come after the loop because pair() writes to the databases of the
        // departments registered so far.
        pair(1, 3, true, true);
        pair(2, 1, false, true);
        pair(3, 1, false, true);
    }

    // Departments are numbered from 1 and stored in that order, so number 1 is at index 0. Valid
    // for 1 to 3.
    Department& dep(int no) { return *departments_[no - 1]; }

    // Pair settings, the same in every department (the table travels with the
    // reference data).
    void pair(int from, int to, bool system, bool invoices, bool stock = false, bool notes = false)
    {
        for (auto& d : departments_) {
            // Deleting first lets a test call pair() again to replace what SetUp() stored, without
            // a second row for the pair. The row covers one direction only: 1 to 2 and 2 to 1 are
            // set separately.
            d->engine->exec("DELETE FROM DepChng WHERE Dep1=:a AND Dep2=:b", {{"a", from}, {"b", to}});
            d->engine->exec("INSERT INTO DepChng (Dep1,Dep2,SysOut,InvOut,WhsOut,WhSpOut,FinInvOut) "
                            "VALUES (:a,:b,:s,:i,:w,:n,0)",
                            {{"a", from},
                             {"b", to},
                             {"s", int(system)},
                             {"i", int(invoices)},
                             {"w", int(stock)},
                             {"n", int(notes)}});
        }
    }

    // The directory two departments exchange their packages through.
    QString pathBetween(int a, int b)
    {
        // Sorting the numbers gives both directions one key, so (2, 1) and (1, 2) share the
        // directory under {1, 2}. A new key starts with a null pointer, and the reference lets the
        // next lines fill it inside the map.
        auto& dir = pairDirs_[{std::min(a, b), std::max(a, b)}];
        if (!dir)
            dir = std::make_unique<QTemporaryDir>();
        return dir->path();
    }
    QString packageBetween(int a, int b) { return QDir(pathBetween(a, b)).filePath(exchange::PackageFileName); }

    // One "Обмен" of department `no` with `other` through their directory.
    exchange::ExchangeReport run(int no, int other, bool all = false)
    {
        // Built anew for each run, so it picks up the current status callback, while the clock
        // continues in the department.
        exchange::Installation inst = dep(no).installation();
        return exchange::runDiskExchange(inst, other, pathBetween(no, other), all);
    }

    // Writing and reading one package alone, through a directory of the caller's.
    exchange::WriteResult write(int from, int to, const QString& dir, bool all = false)
    {
        exchange::Installation inst = dep(from).installation();
        // Held in a variable so that the working directory object lives until writePackage() has
        // returned.
        exchange::RunDirectory work(inst.tempPath);
        return exchange::writePackage(inst, to, all, work.step("out"), QDir(dir).filePath(exchange::PackageFileName));
    }
    // Counterpart of write(): given the same directory, it reads the package from the name write()
    // used.
    exchange::ReadResult read(int no, const QString& dir)
    {
        exchange::Installation inst = dep(no).installation();
        exchange::RunDirectory work(inst.tempPath);
        return exchange::readPackage(inst, QDir(dir).filePath(exchange::PackageFileName), work.step("in"));
    }
    QString newDir()
    {
        // The fixture keeps the object, because QTemporaryDir deletes its directory when destroyed
        // and the caller gets only the path.
        scratch_.push_back(std::make_unique<QTemporaryDir>());
        return scratch_.back()->path();
    }

    // The change time is a parameter so that a test can place it before or after a run on the
    // department's clock.
    static void addInvoice(db::Engine& e, int inv, int dep, const QDateTime& changed, int state = 2)
    {
        e.exec("INSERT INTO Invoices (InvNum,Department,InvState,LastUpd,Amount,ClNum) VALUES (:i,:d,:s,:t,100,0)",
               {{"i", inv}, {"d", dep}, {"s", state}, {"t", changed}});
    }
    // Writes the product and one order line under the same invoice, department and item number;
    // the two tables name these columns differently. The invoice itself is not created here.
    static void addProduct(db::Engine& e, int inv, int dep, int ord, const QDateTime& changed, int made = 1)
    {
        e.exec("INSERT INTO InvSpec (InvNum,Department,OrdNo,Qty,Made,Price,PriceDeal,DateUpd) "
               "VALUES (:i,:d,:o,1,:m,500,300,:t)",
               {{"i", inv}, {"d", dep}, {"o", ord}, {"m", made}, {"t", changed}});
        e.exec("INSERT INTO Ords (InvNo,DepNo,OrdNo,ElNo,Artikl) VALUES (:i,:d,:o,1,'FR1')",
               {{"i", inv}, {"d", dep}, {"o", ord}});
    }
    // Matches number and department together, so an invoice with the same number in another
    // department is not counted.
    static int invoices(db::Engine& e, int inv, int dep)
    {
        return e.scalar("SELECT COUNT(*) FROM Invoices WHERE InvNum=:i AND Department=:d", {{"i", inv}, {"d", dep}})
            .toInt();
    }
    static int products(db::Engine& e, int inv, int dep)
    {
        return e.scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=:i AND Department=:d", {{"i", inv}, {"d", dep}})
            .toInt();
    }

    // Held by pointer so that a department keeps its address when the vector grows.
    std::vector<std::unique_ptr<Department>> departments_;
    std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> pairDirs_;
    std::vector<std::unique_ptr<QTemporaryDir>> scratch_;
};

} // namespace velaris::test
