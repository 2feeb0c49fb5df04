/*
 * Plans how the pieces of each article are cut from stock offcuts and new bars. Pieces that fit a
 * new bar first fill the offcuts; the rest are grouped into whole-millimetre size types and passed
 * to successively costlier solvers until the bar count reaches a lower bound. The solvers return
 * patterns, meaning counts per type, which PieceTypes::take turns back into piece indices and
 * makeBar into measured bars. Those indices refer to the job's own piece list, so the jobs are
 * kept in the plan unchanged. One deadline is shared by all articles.
 */
#include "production/cutting_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "production/cutting_stock.h"

namespace velaris::production {

namespace {

// Pieces of equal size in whole millimetres, each type with its pieces still to place.
struct PieceTypes {
    // The size, demand and pieces lists share one index, and demand[j] equals the number of
    // indices left in pieces[j].
    StockProblem problem;
    std::vector<std::vector<int>> pieces; // per type, piece indices, longest last

    // The piece indices of one bar of the pattern, taken off the types, longest first.
    std::vector<int> take(const Pattern& pattern, const ArticleJob& job)
    {
        std::vector<int> bar;
        for (size_t j = 0; j < pattern.size(); ++j)
            for (int n = 0; n < pattern[j]; ++n) {
                // The pattern must not ask for more pieces than its type still has, since back()
                // and pop_back() need a non-empty list.
                bar.push_back(pieces[j].back());
                pieces[j].pop_back();
                --problem.demand[j];
            }
        // Types are grouped by rounded size, so the bar is put in order by the exact lengths.
        std::stable_sort(bar.begin(), bar.end(),
                         [&](int a, int b) { return job.pieces[a].length > job.pieces[b].length; });
        return bar;
    }
};

// Above this number of types the full LP solution is replaced by a bound alone.
constexpr size_t MaxLpTypes = 120;

// Whole millimetres rounded up (at least one, so that no piece is free).
int units(double mm) { return std::max(1, int(std::ceil(mm - 1e-6))); }
// Sizes go up and capacity goes down, so what fits in whole units also fits in millimetres: a
// piece of 1254.2 with its kerf counts as 1255, a space of 5980.9 as 5980. The small tolerance
// keeps noise such as 1254.0000001 from costing a whole unit.
int capacityUnits(double mm) { return int(std::floor(mm + 1e-6)); }

PieceTypes pieceTypes(const ArticleJob& job, const std::vector<int>& indices, double kerf, int capacity)
{
    std::map<int, std::vector<int>> bySize;
    // One kerf is charged per piece, the last on the bar included, which matches the sum in
    // makeBar.
    for (int i : indices)
        bySize[units(job.pieces[i].length + kerf)].push_back(i);
    PieceTypes types;
    types.problem.capacity = capacity;
    for (auto& [size, list] : bySize) {
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b) { return job.pieces[a].length < job.pieces[b].length; });
        types.problem.size.push_back(size);
        types.problem.demand.push_back(int(list.size()));
        types.pieces.push_back(std::move(list));
    }
    return types;
}

CutBar makeBar(const ArticleJob& job, const CuttingSettings& s, double length, int offcut, std::vector<int> pieces)
{
    CutBar bar;
    bar.length = length;
    bar.offcut = offcut;
    bar.pieces = std::move(pieces);
    double cut = 0;
    for (int i : bar.pieces)
        cut += job.pieces[i].length;
    // With a 6000 bar, trim 10, kerf 4 and pieces of 2000 and 1500, the remainder is 6000 - 20 -
    // 3500 - 8 = 2472. At a minimum offcut of 500 it is kept, and the waste is 28: both trims and
    // two kerfs. A remainder below the minimum is counted as waste too.
    bar.remainder = std::max(0.0, length - 2 * s.trim - cut - s.kerf * double(bar.pieces.size()));
    bar.remainderKept = bar.remainder >= s.minOffcut;
    bar.waste = length - cut - (bar.remainderKept ? bar.remainder : 0);
    return bar;
}

// Each offcut in stock, longest first, filled as fully as the pieces allow.
std::vector<int> fillOffcuts(const ArticleJob& job, const CuttingSettings& s, std::vector<int> left, ArticlePlan& plan)
{
    std::vector<int> order(job.offcuts.size());
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted instead of the offcuts themselves, because each bar records its
    // offcut's index in the job.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return job.offcuts[a] > job.offcuts[b]; });
    for (int o : order) {
        const int capacity = capacityUnits(job.offcuts[o] - 2 * s.trim);
        if (capacity <= 0 || left.empty())
            continue;
        PieceTypes types = pieceTypes(job, left, s.kerf, capacity);
        // Each type is worth its own size, so the best value is the fullest offcut.
        const std::vector<double> value(types.problem.size.begin(), types.problem.size.end());
        const Pattern fill = bestFill(types.problem.size, value, types.problem.demand, capacity);
        std::vector<int> bar = types.take(fill, job);
        if (bar.empty())
            continue;
        // Used pieces must leave the list before the next offcut is tried, or they would be cut
        // twice.
        std::erase_if(left, [&](int i) { return std::find(bar.begin(), bar.end(), i) != bar.end(); });
        plan.bars.push_back(makeBar(job, s, job.offcuts[o], o, std::move(bar)));
    }
    return left;
}

ArticlePlan planArticle(const ArticleJob& job, const CuttingSettings& s, Deadline deadline)
{
    ArticlePlan plan;
    plan.artikl = job.artikl;
    plan.barLength = job.barLength;
    const double usable = job.barLength - 2 * s.trim;
    const int capacity = capacityUnits(usable);
    std::vector<int> fits;
    // Pieces that fit no new bar are reported in tooLong and take no further part.
    for (int i = 0; i < int(job.pieces.size()); ++i)
        (units(job.pieces[i].length + s.kerf) > capacity ? plan.tooLong : fits).push_back(i);

    const std::vector<int> left = fillOffcuts(job, s, fits, plan);
    PieceTypes types = pieceTypes(job, left, s.kerf, capacity);
    double demanded = 0;
    for (int i : left)
        demanded += job.pieces[i].length + s.kerf;
    // Total length alone gives this bound. Five pieces of 2000 with kerf 4 need 10020, and 10020 /
    // 5980 rounds up to 2. As two such pieces fit on a bar, 3 bars are really needed, so the
    // search goes on.
    plan.simpleBound = usable > 0 ? int(std::ceil(demanded / usable - 1e-9)) : 0;
    plan.lpBound = usable > 0 ? demanded / usable : 0;

    std::vector<Pattern> bars = firstFitDecreasing(types.problem);
    // A plan at the simple bound cannot be bettered: small and easy jobs end here.
    auto improve = [&](std::vector<Pattern> other) {
        // An empty result means no plan was found, not zero bars; on a tie the earlier plan stays.
        if (!other.empty() && other.size() < bars.size())
            bars = std::move(other);
    };
    if (!s.firstFitOnly && int(bars.size()) > plan.simpleBound)
        improve(fillDecreasing(types.problem));
    if (!s.firstFitOnly && int(bars.size()) > plan.simpleBound) {
        // Column generation while the piece types are few enough for it to converge
        // quickly; with more, the LP of the pieces grouped into fewer, shortened
        // types still bounds the plan from below.
        if (types.problem.size.size() <= MaxLpTypes) {
            StockSolution lp = solveCuttingStock(types.problem, deadline);
            // Both figures are lower bounds, so the larger one says more.
            plan.lpBound = std::max(plan.lpBound, lp.lpBound);
            plan.lpSolved = lp.lpSolved;
            improve(std::move(lp.bars));
        } else {
            plan.lpBound = std::max(plan.lpBound, lpLowerBound(groupedDown(types.problem, MaxLpTypes), deadline));
        }
    }
    // take() lowers the demand, so it must run after the last solver has read the problem. The -1
    // marks a new bar.
    for (const Pattern& p : bars)
        plan.bars.push_back(makeBar(job, s, job.barLength, -1, types.take(p, job)));
    // Bars cut from offcuts are not counted here, though the length totals below include them.
    plan.newBars = int(bars.size());
    for (const CutBar& bar : plan.bars) {
        for (int i : bar.pieces)
            plan.pieceLength += job.pieces[i].length;
        plan.offcutLength += bar.remainderKept ? bar.remainder : 0;
        plan.wasteLength += bar.waste;
    }
    return plan;
}

} // namespace

CuttingPlan planCutting(std::vector<ArticleJob> jobs, const CuttingSettings& settings, const CuttingProgress& progress)
{
    CuttingPlan plan;
    plan.settings = settings;
    plan.jobs = std::move(jobs);
    // Time spent on early articles is lost to later ones, which are still planned after it has run
    // out.
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.timeLimitMs);
    for (size_t a = 0; a < plan.jobs.size(); ++a) {
        plan.articles.push_back(planArticle(plan.jobs[a], settings, deadline));
        if (progress)
            progress(int(a + 1), int(plan.jobs.size()));
    }
    plan.timedOut = std::chrono::steady_clock::now() > deadline;
    return plan;
}

// The tolerance keeps a bound of 3.0000001 at 3 bars; 2.5 becomes 3.
int ArticlePlan::lpRounded() const { return int(std::ceil(lpBound - 1e-6)); }

int CuttingPlan::newBars() const
{
    int n = 0;
    for (const ArticlePlan& a : articles)
        n += a.newBars;
    return n;
}

QHash<QString, int> CuttingPlan::newBarsByArticle() const
{
    QHash<QString, int> bars;
    for (const ArticlePlan& a : articles)
        bars.insert(a.artikl, a.newBars);
    return bars;
}

// The caller picks the field to add up by passing a pointer to a member of ArticlePlan.
double CuttingPlan::total(double ArticlePlan::*length) const
{
    double sum = 0;
    for (const ArticlePlan& a : articles)
        sum += a.*length;
    return sum;
}

// Counts the full length of offcuts as well as new bars.
double CuttingPlan::barLength() const
{
    double w = 0;
    for (const ArticlePlan& a : articles)
        for (const CutBar& b : a.bars)
            w += b.length;
    return w;
}

} // namespace velaris::production
