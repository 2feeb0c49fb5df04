// An editor over the in-memory test catalogue with scripted dialog answers, for the
// tests of the editing operations and the undo stack.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>

#include "construction/editing.h"
#include "construction/geometry.h"
#include "construction/window_fixtures.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::testing {

// Answers each dialog from its queue; an empty queue answers as Cancel would, except
// that the division dialogs then accept what they were offered.
class ScriptedDialogs : public EditDialogs {
public:
    int chooseProfileSystem() override { return 1; }
    std::optional<TNewFrameEntry> newFrame() override
    {
        ++newFrameCalls;
        if (onNewFrame)
            onNewFrame();
        return take(frames);
    }
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) override
    {
        offeredLine = {a, b};
        if (cancelDivide)
            return std::nullopt;
        return take(lines).value_or(std::make_pair(a, b));
    }
    std::optional<TRealPoint> divideElement(TRealPoint proposed) override
    {
        offeredPoint = proposed;
        return take(points).value_or(proposed);
    }
    TMoveEntry move(const TMoveRequest& request) override
    {
        moveRequests.push_back(request);
        return take(moves).value_or(TMoveEntry{request.Dx, request.Dy});
    }
    std::optional<int> connection(const TConnectionRequest& request) override
    {
        connectionRequests.push_back(request);
        return take(connections);
    }
    std::optional<int> insert(const TInsertRequest& request) override
    {
        insertRequests.push_back(request);
        return take(inserts);
    }
    std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties& values) override
    {
        propertyRequests.push_back(values);
        return take(properties);
    }
    TGlazingBarEntry glazingBars(const TGlazingBarRequest&) override { return take(bars).value_or(TGlazingBarEntry{}); }
    std::optional<TFittingsValues> fittings(const TFittingsRequest& request) override
    {
        fittingsRequests.push_back(request);
        return take(fittingsAnswers);
    }

    std::deque<TNewFrameEntry> frames;
    std::deque<std::pair<TRealPoint, TRealPoint>> lines;
    std::deque<TRealPoint> points;
    std::deque<TMoveEntry> moves;
    std::deque<int> connections;
    std::deque<int> inserts;
    std::deque<TElementPropertiesEntry> properties;
    std::deque<TGlazingBarEntry> bars;
    std::deque<TFittingsValues> fittingsAnswers;
    bool cancelDivide = false;

    int newFrameCalls = 0;
    std::function<void()> onNewFrame;
    std::pair<TRealPoint, TRealPoint> offeredLine;
    TRealPoint offeredPoint;
    std::vector<TMoveRequest> moveRequests;
    std::vector<TConnectionRequest> connectionRequests;
    std::vector<TInsertRequest> insertRequests;
    std::vector<TElementProperties> propertyRequests;
    std::vector<TFittingsRequest> fittingsRequests;

private:
    template <class T>
    static std::optional<T> take(std::deque<T>& q)
    {
        if (q.empty())
            return std::nullopt;
            // GCC 12 takes the optional<QString> members of a moved entry for uninitialised
            // (its bug 80635) once this is inlined into a test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        std::optional<T> v(std::move(q.front()));
#pragma GCC diagnostic pop
        q.pop_front();
        return v;
    }
};

// A catalogue whose connection look-up fails on demand: an error raised in the middle
// of a rebuild.
class FailingCatalogue : public catalogue::MemoryCatalogue {
public:
    bool fail = false;
    const std::vector<catalogue::ConnectRow>& connections(const QString& a, const QString& b, int alpha,
                                                          int outSide) override
    {
        if (fail)
            throw UserError(QStringLiteral("Элемент задан неправильно"));
        return catalogue::MemoryCatalogue::connections(a, b, alpha, outSide);
    }
};

struct EditorFixture {
    FailingCatalogue cat;
    ScriptedDialogs dialogs;
    RecordingMessages messages;
    TOrderEditor ed{&cat, dialogs, messages};

    explicit EditorFixture(bool silent = false)
    {
        fixtures::fillCatalogue(cat);
        fixtures::addTiltAndTurn(cat);
        cat.addProfile("NET", etMosquitoNet, 0);
        cat.addDefault(1, "NET");
        ed.Model.SysNo = 1;
        ed.Silent = silent;
    }
    EditorFixture(const EditorFixture&) = delete;

    TIzdData& izd() { return ed.Model; }

    std::vector<TElement*> ofKind(int kind)
    {
        std::vector<TElement*> out;
        for (TElement& e : ed.Model.Elements)
            if (e.ElementType == kind)
                out.push_back(&e);
        return out;
    }

    // The straight element of the kind whose construction line runs through both points.
    TElement* bar(int kind, TRealPoint a, TRealPoint b)
    {
        for (TElement& e : ed.Model.Elements)
            if (e.ElementType == kind &&
                ((SamePoint(e.P1, a) && SamePoint(e.P2, b)) || (SamePoint(e.P1, b) && SamePoint(e.P2, a))))
                return &e;
        return nullptr;
    }

    void select(std::initializer_list<TElement*> elements)
    {
        ed.ClearSelection();
        for (TElement* e : elements)
            e->Selected = true;
    }

    // Fills ordered by the X of their box.
    std::vector<TElement*> fillsLeftToRight()
    {
        std::vector<TElement*> f = ofKind(etFill);
        std::sort(f.begin(), f.end(), [](const TElement* a, const TElement* b) { return a->P1.X < b->P1.X; });
        return f;
    }

    // Divides the fill at index `fill` (left to right) by a vertical impost at x.
    bool divideFillAt(std::size_t fill, double x)
    {
        TElement* f = fillsLeftToRight().at(fill);
        select({f});
        dialogs.lines.push_back({{x, f->P1.Y}, {x, f->P2.Y}});
        return ed.Divide(true);
    }
};

} // namespace velaris::testing
