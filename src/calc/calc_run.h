// The state one calculation run shares between its stages: the product, the
// catalogue cache, the specification being built, the failure flag and text, and
// the thin reporting interface that a dialog and velaris-cli both implement.
#pragma once

#include <QString>

#include "catalogue/calc_catalogue.h"
#include "calc/product_view.h"
#include "calc/spec_line.h"

namespace velaris::calc {

// What a run shows while it works. Every member has a do-nothing default.
class CalcReporter {
public:
    virtual ~CalcReporter() = default;
    virtual void setProgressMaximum(int /*maximum*/) {}
    virtual void progress(int /*position*/) {}
    virtual void status(const QString& /*text*/) {}
    // A failure of the run (the first one sets the failure flag).
    virtual void failure(const QString& /*text*/) {}
    // A problem the insert choice reports without failing by itself.
    virtual void message(const QString& /*text*/) {}
};

struct CalcRun {
    CalcRun(ProductView& p, catalogue::CalcCatalogue& c, CalcReporter& r) : product(p), catalogue(c), reporter(r) {}

    ProductView& product;
    catalogue::CalcCatalogue& catalogue;
    CalcReporter& reporter;
    SpecLines spec;
    bool CalcFailed = false;
    QString FailText; // the first failure's text
    int position = 0;

    void fail(const QString& text)
    {
        if (!CalcFailed)
            FailText = text;
        CalcFailed = true;
        reporter.failure(text);
    }
    void step(int weight)
    {
        position += weight;
        reporter.progress(position);
    }
};

} // namespace velaris::calc
