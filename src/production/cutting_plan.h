// The cutting plan of profile bars: which pieces of an article are cut from which
// stock bar or kept offcut. Each bar loses a trim at both ends and a saw kerf after
// every piece, so a piece of length p takes p + kerf of the bar's length − 2 × trim.
// Lengths are millimetres.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "construction/persistence.h"

namespace velaris::production {

struct CutPiece {
    double length = 0; // mm
    double alp1 = 90, alp2 = 90;
    TProductKey product;
    int elemNo = 0;
};

// The pieces of one article cut from bars of one length, and its offcuts in stock.
struct ArticleJob {
    QString artikl;
    double barLength = 6000;
    std::vector<CutPiece> pieces;
    std::vector<double> offcuts; // lengths of the offcuts kept in stock, used first
};

struct CuttingSettings {
    double kerf = 4;
    double trim = 10;
    double minOffcut = 500;    // shorter remainders are waste
    int timeLimitMs = 10000;   // the whole job; at the limit the best plan so far stands
    bool firstFitOnly = false; // the plain first-fit-decreasing plan, for comparison
};

struct CutBar {
    double length = 0;          // the stock bar or the offcut
    int offcut = -1;            // index into ArticleJob::offcuts, −1 for a new bar
    std::vector<int> pieces;    // indices into ArticleJob::pieces, longest first (as cut)
    double remainder = 0;       // length − 2 × trim − Σ(piece + kerf)
    bool remainderKept = false; // at least the minimum offcut: back to stock
    double waste = 0;           // trims, kerfs and a remainder too short to keep
};

struct ArticlePlan {
    QString artikl;
    double barLength = 0;
    std::vector<CutBar> bars; // offcuts from stock first, then new bars
    std::vector<int> tooLong; // pieces longer than a bar: not planned
    int newBars = 0;
    // Lower bounds on the new bars: ⌈Σ(piece + kerf) / (bar − 2 × trim)⌉ and the
    // linear relaxation's (proven at any stop, Farley's bound; when solved it rounds
    // up to the LP optimum rounded up).
    int simpleBound = 0;
    double lpBound = 0;
    bool lpSolved = false; // false: first fit alone or stopped, lpBound may be weaker
    int lpRounded() const; // ⌈lpBound⌉
    double pieceLength = 0, offcutLength = 0, wasteLength = 0; // totals of the bars
};

struct CuttingPlan {
    CuttingSettings settings;
    std::vector<ArticleJob> jobs;
    std::vector<ArticlePlan> articles; // one per job, in the same order
    bool timedOut = false;
    int newBars() const;
    QHash<QString, int> newBarsByArticle() const;
    double wasteLength() const { return total(&ArticlePlan::wasteLength); }
    double offcutLength() const { return total(&ArticlePlan::offcutLength); }
    double pieceLength() const { return total(&ArticlePlan::pieceLength); }
    double barLength() const; // all bars used, new and from stock

private:
    double total(double ArticlePlan::*length) const;
};

// Called after each article: (articles done, articles in all).
using CuttingProgress = std::function<void(int, int)>;

// Plans every article: offcuts in stock filled first (exactly, by length), then the
// cutting-stock LP solved by column generation (COIN-OR CLP, the patterns priced by
// a bounded knapsack over whole millimetres), rounded down by a dive and the rest
// placed first-fit decreasing; the first-fit-decreasing plan alone stands when it is
// not worse.
CuttingPlan planCutting(std::vector<ArticleJob> jobs, const CuttingSettings& settings,
                        const CuttingProgress& progress = {});

} // namespace velaris::production
