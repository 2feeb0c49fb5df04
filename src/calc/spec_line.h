// The specification line of a calculation run and AddSpecLine, the only way the
// calculation stages add material: it rounds, drops empty requirements and merges
// equal pieces or sums per article.
#pragma once

#include <QString>
#include <list>

#include "construction/persistence.h"

namespace velaris::calc {

// The line type is the stored one (construction/persistence.h).
using velaris::TSpecLine;

class SpecLines {
public:
    void AddSpecLine(const QString& artikl, int elemNo, int consNo, double radius, double qty, double len, double width,
                     double alp1, double alp2, int glassNo, bool detailed, double sqr);

    // Newest line first, as the lines are built.
    const std::list<TSpecLine>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    void clear() { lines_.clear(); }

private:
    std::list<TSpecLine> lines_;
};

} // namespace velaris::calc
