// The specification line of a calculation run and AddSpecLine, the only way the
// calculation stages add material: it rounds, drops empty requirements and merges
// equal pieces or sums per article.
#pragma once

#include <QString>
#include <list>

namespace velaris::calc {

struct TSpecLine {
    QString Artikl;
    int ElemNo = 0;
    int ConsNo = 0;
    double Radius = 0;
    double Qty = 0;
    double Len = 0;
    double Width = 0;
    double Sqr = 0;
    double Alp1 = 0;
    double Alp2 = 0;
    int GlassNo = 0;

    // Quantity in the article's unit: area, else length, else pieces, times the count.
    double totQty() const;
};

class SpecLines {
public:
    void AddSpecLine(const QString& artikl, int elemNo, int consNo, double radius, double qty, double len,
                     double width, double alp1, double alp2, int glassNo, bool detailed, double sqr);

    // Newest line first, as the lines are built.
    const std::list<TSpecLine>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    void clear() { lines_.clear(); }

private:
    std::list<TSpecLine> lines_;
};

} // namespace velaris::calc
