/*
 * Prices one scheme over a grid of sizes and keeps the result in TypSch. PriceTableRun::compute
 * checks the parameters, expands them into widths and heights and goes through them with priceRow,
 * which asks a CellPricer for one width after another until the row ends. A CellPricer restores
 * the loaded construction, scales it and calculates it, reading through its own RunCatalogue. With
 * several threads the first row is priced on the calling thread; workers then copy that pricer and
 * send cells back through a mutex-guarded queue. Only the calling thread changes the table being
 * built.
 */
#include "schemes/price_table.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "catalogue/calc_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/editing.h"
#include "db/deletes.h"
#include "db/engine.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::schemes {

namespace {

const QString InvalidParams = QStringLiteral("Недопустимые параметры рассчета");
constexpr int TypSchTable = 44;

// Same order as the fields in paramFields: ReadParams and WriteParams pair the two by index, so an
// entry moved in one list must move in the other.
const char* const SettingKeys[6] = {"Мин. шир. для схем", "Макс. шир. для схем", "Шаг ширины для схем",
                                    "Мин. выс. для схем", "Макс. выс. для схем", "Шаг высоты для схем"};

int* paramFields(PriceTableParams& p, int i)
{
    int* fields[6] = {&p.MinW, &p.MaxW, &p.StepW, &p.MinH, &p.MaxH, &p.StepH};
    return fields[i];
}

// A scaled editor never asks anything: every dialog counts as cancelled.
class NoDialogs : public EditDialogs {
public:
    int chooseProfileSystem() override { return 0; }
    std::optional<TNewFrameEntry> newFrame() override { return std::nullopt; }
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint, TRealPoint) override { return std::nullopt; }
    std::optional<TRealPoint> divideElement(TRealPoint) override { return std::nullopt; }
    // This return type cannot be empty, so a default-built entry stands for the cancelled dialog.
    TMoveEntry move(const TMoveRequest&) override { return {}; }
    std::optional<int> connection(const TConnectionRequest&) override { return std::nullopt; }
    std::optional<int> insert(const TInsertRequest&) override { return std::nullopt; }
    std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties&) override
    {
        return std::nullopt;
    }
    TGlazingBarEntry glazingBars(const TGlazingBarRequest&) override { return {}; }
    std::optional<TFittingsValues> fittings(const TFittingsRequest&) override { return std::nullopt; }
};

// The editor's catalogue for one run: the catalogue does not change while the table is
// computed, so every answer is read once and kept; a worker thread starts from a copy of
// what the first row read and reads only what its sizes need beyond that.
class RunCatalogue : public catalogue::Catalogue {
public:
    explicit RunCatalogue(db::Engine& engine) : db_(engine) {}
    RunCatalogue(const RunCatalogue& kept, db::Engine& engine)
        : db_(engine), profiles_(kept.profiles_), connections_(kept.connections_), defaults_(kept.defaults_),
          furnTypes_(kept.furnTypes_), furnDetails_(kept.furnDetails_)
    {
    }

    std::optional<catalogue::TypeProfRow> profile(const QString& artikl) override
    {
        return kept(profiles_, artikl, [&] { return db_.profile(artikl); });
    }
    std::vector<catalogue::SysProfRow> defaultProfiles(int sysNo) override
    {
        return kept(defaults_, sysNo, [&] { return db_.defaultProfiles(sysNo); });
    }
    const std::vector<catalogue::ConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                                          int outSide) override
    {
        return kept(connections_, std::tuple(art1, art2, alpha, outSide),
                    [&] { return db_.connections(art1, art2, alpha, outSide); });
    }
    std::optional<catalogue::FurnTypeRow> furnType(int furnNo) override
    {
        return kept(furnTypes_, furnNo, [&] { return db_.furnType(furnNo); });
    }
    std::vector<catalogue::FurndetRow> furnDetails(int furnNo) override
    {
        return kept(furnDetails_, furnNo, [&] { return db_.furnDetails(furnNo); });
    }

private:
    // Calls read only on a miss. An empty answer is kept too, so it is asked for once. Map nodes
    // do not move on later inserts, which keeps the reference returned by connections valid while
    // this object lives.
    template <typename Map, typename Key, typename Read>
    const typename Map::mapped_type& kept(Map& map, const Key& key, Read read)
    {
        auto it = map.find(key);
        if (it == map.end())
            it = map.emplace(key, read()).first;
        return it->second;
    }

    catalogue::DbCatalogue db_;
    std::map<QString, std::optional<catalogue::TypeProfRow>> profiles_;
    std::map<std::tuple<QString, QString, int, int>, std::vector<catalogue::ConnectRow>> connections_;
    std::map<int, std::vector<catalogue::SysProfRow>> defaults_;
    std::map<int, std::optional<catalogue::FurnTypeRow>> furnTypes_;
    std::map<int, std::vector<catalogue::FurndetRow>> furnDetails_;
};

// One worker's scheme: its own catalogue caches, the construction as loaded and the
// editor that scales a copy of it for each cell.
class CellPricer {
public:
    CellPricer(db::Engine& engine, const TProductKey& scheme)
        : engine_(engine), scheme_(scheme), catalogue_(engine), calcCatalogue_(engine),
          editor_(&catalogue_, dialogs_, quiet_, true)
    {
        const TLoadResult r = LoadProduct(engine, scheme, editor_.Model, &quiet_, true);
        if (!r.Header.Stored || editor_.Model.Elements.empty())
            throw UserError(QStringLiteral("Типовая схема не найдена"));
        loaded_ = editor_.Model;
    }
    // A worker's pricer over its own connection, starting from what `warm` has read and
    // from its own copy of the construction as loaded.
    CellPricer(const CellPricer& warm, db::Engine& engine)
        : engine_(engine), scheme_(warm.scheme_), catalogue_(warm.catalogue_, engine),
          calcCatalogue_(warm.calcCatalogue_, engine), editor_(&catalogue_, dialogs_, quiet_, true),
          loaded_(warm.loaded_)
    {
        // The copied construction still carries warm's pointers. Without these two lines the
        // worker would read through warm's catalogue, and so through the caller's connection and
        // caches shared between threads.
        loaded_.catalogue = &catalogue_;
        loaded_.dialogs = &dialogs_;
    }

    // The price of the scheme at w × h; 0 when it cannot be built or priced there.
    double price(int w, int h)
    {
        // Every size is scaled from the construction as loaded, never from the last one.
        editor_.Model = loaded_;
        editor_.Undo = TOrdUndoData();
        try {
            if (!editor_.ScaleToSize(w, h))
                return 0;
            TProductKey key = scheme_;
            calc::CalcReporter silent;
            const calc::CalcModes modes{true, false, true};
            const calc::ProductCalcResult r =
                calc::CalculateProduct(engine_, editor_.Model, key, modes, silent, calcCatalogue_);
            return r.ok ? r.PriceTotal : 0;
        } catch (const UserError&) {
            return 0;
        } catch (const db::DbError& e) {
            // A database error costs this cell its price and the run goes on; exceptions not
            // caught here end the run.
            qWarning("price table cell %dx%d: %s", w, h, qPrintable(e.text()));
            return 0;
        }
    }

private:
    db::Engine& engine_;
    TProductKey scheme_;
    // Declared before editor_, as are dialogs_ and quiet_, because members are built in
    // declaration order and the editor's constructor is given all three.
    RunCatalogue catalogue_;
    catalogue::CalcCatalogue calcCatalogue_;
    NoDialogs dialogs_;
    RecordingMessages quiet_;
    TOrderEditor editor_;
    TIzdData loaded_;
};

// One height row, widths ascending; a row whose price falls back to 0 after a priced
// width has ended, and its wider cells are skipped. False when stopped.
template <typename Done>
bool priceRow(CellPricer& pricer, const std::vector<int>& widths, int h, const std::atomic<bool>& stop, Done done)
{
    // Zeros before the first price do not end the row: for widths 400, 600, 800 and 1000 priced at
    // 0, 150 and 0, ended becomes true at 800, and 1000 is passed on with Price 0 and Computed
    // false.
    bool priced = false, ended = false;
    for (int w : widths) {
        if (stop)
            return false;
        PriceCell cell{w, h, 0, false};
        if (!ended) {
            cell.Price = pricer.price(w, h);
            cell.Computed = true;
            if (cell.Price != 0)
                priced = true;
            else if (priced)
                ended = true;
        }
        done(cell);
    }
    return true;
}

} // namespace

void ValidateParams(const PriceTableParams& p)
{
    // The width range must hold at least two sizes, while one height is enough. Steps of at least
    // 1 let the loop in GridValues end.
    const bool valid = p.MinW >= 1 && p.MinW < p.MaxW && p.MaxW <= MaxTableSize && p.MinH >= 1 && p.MaxH >= p.MinH &&
                       p.MaxH <= MaxTableSize && p.StepW >= 1 && p.StepH >= 1;
    if (!valid)
        throw UserError(InvalidParams);
}

std::vector<int> GridValues(int min, int max, int step)
{
    std::vector<int> values;
    // From 500 to 1200 by 300 gives 500, 800, 1100 and then 1200; with min equal to max the only
    // value is max. The 64-bit counter keeps v + step from overflowing near the top of int.
    for (qint64 v = min; v < max; v += step)
        values.push_back(int(v));
    values.push_back(max);
    return values;
}

PriceTableParams ReadParams(db::Engine& engine)
{
    PriceTableParams p;
    for (int i = 0; i < 6; ++i)
        *paramFields(p, i) = db::readSettingInt(engine, QString::fromUtf8(SettingKeys[i]));
    return p;
}

void WriteParams(db::Engine& engine, const PriceTableParams& params)
{
    // paramFields needs a modifiable object, hence the copy. The six writes share a transaction so
    // that old and new limits are not mixed.
    PriceTableParams p = params;
    db::Transaction tx(engine);
    for (int i = 0; i < 6; ++i)
        db::writeSettingInt(engine, QString::fromUtf8(SettingKeys[i]), *paramFields(p, i));
    tx.commit();
}

double PriceTable::price(int w, int h) const
{
    // Exact match on both sizes, without interpolation; compute leaves unpriced cells out of the
    // list, so they end in the same 0 as sizes outside the grid.
    for (const PriceCell& c : cells)
        if (c.W == w && c.H == h)
            return c.Price;
    return 0;
}

PriceTableRun::PriceTableRun(db::Engine& engine, TProductKey scheme, PriceTableParams params)
    : engine_(engine), scheme_(scheme), params_(params)
{
}

PriceTable PriceTableRun::compute()
{
    // Comes first because GridValues relies on it. stop_ is not reset here, so a run object that
    // has been stopped stays stopped.
    ValidateParams(params_);
    PriceTable table;
    table.widths = GridValues(params_.MinW, params_.MaxW, params_.StepW);
    table.heights = GridValues(params_.MinH, params_.MaxH, params_.StepH);
    // At the limits this is 32767 × 32767 = 1073676289, which still fits an int.
    const int total = int(table.widths.size() * table.heights.size());
    // Runs only on the calling thread in both branches below, so the count and the cell list need
    // no lock. Skipped and unpriced cells are counted but not kept.
    auto take = [&](const PriceCell& cell) {
        ++table.cellsDone;
        if (cell.Price != 0)
            table.cells.push_back(cell);
        if (onCell)
            onCell(cell, table.cellsDone, total);
    };

    if (threads <= 1) {
        CellPricer pricer(engine_, scheme_);
        for (int h : table.heights)
            if (!priceRow(pricer, table.widths, h, stop_, take))
                break;
    } else {
        // Workers take whole rows and hand their cells over to this thread, which reports them.
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<PriceCell> finished;
        std::exception_ptr failure;
        std::atomic<size_t> nextRow = 0;
        // The first row is priced here: the workers start from what it read.
        CellPricer warm(engine_, scheme_);
        if (!priceRow(warm, table.widths, table.heights.front(), stop_, take) || table.heights.size() == 1) {
            // A stop that arrives with the last cell leaves a full table, which is not marked as
            // stopped.
            table.stopped = stop_ && table.cellsDone < total;
            return table;
        }
        nextRow = 1;
        // One row is done, so 8 threads and 4 heights give 3 workers. Set before any thread
        // starts, because the loop below takes 0 to mean that all have finished.
        int running = std::min<int>(threads, int(table.heights.size()) - 1);
        auto work = [&] {
            try {
                // Each worker has its own connection. The calling thread no longer prices with
                // warm, so the workers can copy from it at the same time.
                db::Engine engine(engine_.target());
                engine.open(db::OpenMode::ReadOnly);
                CellPricer pricer(warm, engine);
                // The atomic counter gives each row to one worker. Rows can finish in any order,
                // though cells within a row stay in order of width.
                for (size_t row; (row = nextRow++) < table.heights.size();)
                    if (!priceRow(pricer, table.widths, table.heights[row], stop_, [&](const PriceCell& cell) {
                            // Reported when this thread next looks, so the workers do not wake it per cell.
                            std::lock_guard lock(mutex);
                            finished.push_back(cell);
                        }))
                        break;
            } catch (...) {
                // An exception leaving a thread function would terminate the program. The first
                // one is kept for the calling thread, and stop_ makes the other workers give up
                // before their next cell.
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop_ = true;
            }
            // The handler's lock is released by now, as the mutex is not recursive. This worker's
            // cells are already queued when running drops, so none are missed.
            std::lock_guard lock(mutex);
            --running;
            wake.notify_one();
        };
        std::vector<std::thread> workers;
        // Copied because workers already started may lower running while this loop is still
        // creating threads.
        const int count = running;
        for (int i = 0; i < count; ++i)
            workers.emplace_back(work);
        std::unique_lock lock(mutex);
        while (running > 0 || !finished.empty()) {
            // Returns when the last worker ends, otherwise after 20 ms, and the queue is then
            // drained. The lock is free during the wait, so workers can add cells.
            wake.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; });
            while (!finished.empty()) {
                const PriceCell cell = finished.front();
                finished.pop_front();
                // onCell may take long, so it runs without the lock; the cell was copied out first
                // because the queue may change meanwhile.
                lock.unlock();
                // The workers must be joined before anything leaves this function.
                try {
                    take(cell);
                } catch (...) {
                    // A throwing onCell stops the workers like a failure of their own. The lock is
                    // taken again before continue, since the loop condition reads the queue.
                    stop_ = true;
                    lock.lock();
                    if (!failure)
                        failure = std::current_exception();
                    continue;
                }
                lock.lock();
            }
        }
        lock.unlock();
        for (std::thread& t : workers)
            t.join();
        if (failure)
            std::rethrow_exception(failure);
        // Workers deliver rows mixed together; sorting by height, then width gives the order of a
        // single-threaded run.
        std::sort(table.cells.begin(), table.cells.end(),
                  [](const PriceCell& a, const PriceCell& b) { return std::pair(a.H, a.W) < std::pair(b.H, b.W); });
    }
    table.stopped = stop_ && table.cellsDone < total;
    return table;
}

void StorePriceTable(db::Engine& engine, const TProductKey& scheme, const PriceTable& table)
{
    // Taken once so that all rows of the table agree. An empty table still runs the DELETE and so
    // clears the old rows.
    const QVariant now = db::sqlTimestamp(QDateTime::currentDateTime());
    db::Transaction tx(engine);
    engine.exec(QStringLiteral("DELETE FROM TypSch WHERE (DepNo=:DepNo)AND(OrdNo=:OrdNo)"),
                {{QStringLiteral("DepNo"), scheme.DepNo}, {QStringLiteral("OrdNo"), scheme.OrdNo}});
    for (const PriceCell& c : table.cells)
        engine.exec(QStringLiteral("INSERT INTO TypSch (DepNo,OrdNo,W,H,Price,DateUpd) "
                                   "VALUES (:DepNo,:OrdNo,:W,:H,:Pr,:DateUpd)"),
                    {{QStringLiteral("DepNo"), scheme.DepNo},
                     {QStringLiteral("OrdNo"), scheme.OrdNo},
                     {QStringLiteral("W"), c.W},
                     {QStringLiteral("H"), c.H},
                     {QStringLiteral("Pr"), c.Price},
                     {QStringLiteral("DateUpd"), now}});
    tx.commit();
    db::markTableChanged(engine, TypSchTable);
}

PriceTable ReadPriceTable(db::Engine& engine, const TProductKey& scheme)
{
    PriceTable table;
    QSqlQuery q = engine.query(QStringLiteral("SELECT W, H, Price FROM TypSch WHERE (DepNo=:DepNo)AND(OrdNo=:OrdNo) "
                                              "ORDER BY H, W"),
                               {{QStringLiteral("DepNo"), scheme.DepNo}, {QStringLiteral("OrdNo"), scheme.OrdNo}});
    while (q.next()) {
        const PriceCell c{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), true};
        table.cells.push_back(c);
        // Widths are collected as first met: 600 and 800 at one height and 400 at the next give
        // 600, 800, 400, hence the sort below. Heights already arrive ascending. Grid sizes
        // without any price were not stored and do not come back.
        if (std::find(table.widths.begin(), table.widths.end(), c.W) == table.widths.end())
            table.widths.push_back(c.W);
        if (std::find(table.heights.begin(), table.heights.end(), c.H) == table.heights.end())
            table.heights.push_back(c.H);
    }
    std::sort(table.widths.begin(), table.widths.end());
    table.cellsDone = int(table.cells.size());
    return table;
}

QString TimeEstimate(qint64 elapsedMs, int done, int total)
{
    if (done <= 0 || total <= 0)
        return {};
    // 50 s for 5 of 12 cells gives 50000 * 12 / 5 = 120000 ms in all and 70000 ms left.
    const qint64 whole = elapsedMs * total / done;
    auto clock = [](qint64 ms) {
        // QTime wraps at midnight, so longer times are held at 23:59:59.
        return QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999))).toString("HH:mm:ss");
    };
    return QStringLiteral("Осталось ") + clock(whole - elapsedMs) + QStringLiteral(".   Всего ") + clock(whole);
}

} // namespace velaris::schemes
