/*
 * Compares catalogue limits with the sides of a sash, without touching the database. The dialog
 * and the calculation share the range test and differ in how they pair rules with sides.
 */
#include "catalogue/fitting_rules.h"

namespace velaris::catalogue {

namespace {

// Both ends belong to the range.
bool within(int lo, double v, int hi) { return lo <= v && v <= hi; }

// Length, angle and radius within a rule's ranges.
template <class Rule>
bool inRanges(const Rule& r, const SashSideShape& s)
{
    return within(r.MinLength, s.Len, r.MaxLength) && within(r.MinAlp, s.Angle, r.MaxAlp) &&
           within(r.MinRadius, s.Radius, r.MaxRadius);
}

} // namespace

bool DialogSideMatches(const FurndetRow& r, const SashSideShape& s)
{
    if (!inRanges(r, s))
        return false;
    // On a mullion axis OnMullion is not compared; the next test decides.
    if (!s.MullionAxis && (r.Stoyka > 0) != s.OnMullion)
        return false;
    if ((r.Stoykrep > 0) != s.MullionAxis)
        return false;
    return s.Radius == 0 || (r.Clockw > 0) == s.Clockw;
}

bool DialogOffersFurnType(const std::vector<FurndetRow>& rules, const SashShape& sides)
{
    if (rules.size() != sides.size())
        return false;
    // Pairs by position; SideNo is not consulted.
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (!DialogSideMatches(rules[i], sides[i]))
            return false;
    return true;
}

bool DialogOffersFurnItem(const std::vector<FurnStmtRow>& rules, const SashShape& sides)
{
    // The number is checked before it is used as an index. Without conditions the item is
    // accepted.
    for (const FurnStmtRow& r : rules)
        if (r.SideNo < 1 || r.SideNo > static_cast<int>(sides.size()) || !inRanges(r, sides[std::size_t(r.SideNo - 1)]))
            return false;
    return true;
}

bool CalcSideMatches(const FurndetRow& r, const SashSideShape& s)
{
    return inRanges(r, s) && (s.Radius == 0 || (r.Clockw == 1) == s.Clockw);
}

bool CalcFurnTypeFits(const FurnTypeRow& type, const std::vector<FurndetRow>& rules, double weight,
                      const SashShape& sides)
{
    if (weight > type.MaxP)
        return false;
    std::size_t side = 0;
    int expected = 1;
    bool matched = false;
    for (const FurndetRow& r : rules) {
        if (r.SideNo != expected || side >= sides.size() || !CalcSideMatches(r, sides[side])) {
            // With four sides matched, expected is 5: a further rule numbered 4 ends the walk, one
            // numbered 5 refuses the type.
            if (r.SideNo >= expected)
                return false;
            break;
        }
        matched = true;
        ++expected;
        ++side;
    }
    // Without matched, an empty rule list would accept an empty sash.
    return matched && side == sides.size();
}

FurnStmtResult CalcFurnStmtResult(const std::vector<FurnStmtRow>& conds, const SashShape& sides)
{
    int j = 1;
    for (const FurnStmtRow& c : conds) {
        // Repeating a side is allowed: 1, 1, 3 passes, 3, 1 is an error. A failed range returns
        // earlier, leaving later conditions unchecked.
        if (c.SideNo < j || c.SideNo > static_cast<int>(sides.size()))
            return FurnStmtResult::ConfigError;
        j = c.SideNo;
        if (!inRanges(c, sides[std::size_t(j - 1)]))
            return FurnStmtResult::DoesNotApply;
    }
    return FurnStmtResult::Applies;
}

} // namespace velaris::catalogue
