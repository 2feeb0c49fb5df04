// The demo standard products and their storing as standard schemes.
#include "construction/demo_products.h"

#include <deque>

#include "catalogue/catalogue.h"
#include "construction/editing.h"
#include "construction/persistence.h"
#include "construction/product_pictures.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

// Answers the dialogs the demo operations open: the division line as offered, the
// fittings and glazing bars as planned.
class TDemoDialogs : public EditDialogs {
public:
    explicit TDemoDialogs(int sysNo) : sysNo_(sysNo) {}
    int chooseProfileSystem() override { return sysNo_; }
    std::optional<TNewFrameEntry> newFrame() override { return std::nullopt; }
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) override
    {
        return std::make_pair(a, b);
    }
    std::optional<TRealPoint> divideElement(TRealPoint p) override { return p; }
    TMoveEntry move(const TMoveRequest& r) override { return {r.Dx, r.Dy}; }
    std::optional<int> connection(const TConnectionRequest&) override { return std::nullopt; }
    std::optional<int> insert(const TInsertRequest&) override { return std::nullopt; }
    std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties&) override
    {
        return std::nullopt;
    }
    TGlazingBarEntry glazingBars(const TGlazingBarRequest&) override { return bars; }
    std::optional<TFittingsValues> fittings(const TFittingsRequest& request) override
    {
        // Starts from the values the request proposes and replaces just the fitting type and
        // FixRuch, so the rest stays as the editor worked it out.
        TFittingsValues v = request.Values;
        v.FurnNo = furnNo;
        v.FixRuch = true;
        return v;
    }

    // Answers for the next dialog. They must be set before the editing operation that asks for
    // them, and they stay in force until changed.
    int furnNo = 0;
    TGlazingBarEntry bars;

private:
    int sysNo_;
};

// Drives one editor through the building of one product. Each step selects its elements, sets the
// planned dialog answer where one is needed, runs the operation and throws when it reports
// failure; take() then hands over the finished model.
class TDemoBuilder {
public:
    TDemoBuilder(catalogue::Catalogue& catalogue, int sysNo)
        : dialogs_(sysNo), editor_(&catalogue, dialogs_, messages_, false)
    {
        // Set before the first operation, and equal to what chooseProfileSystem() answers, so both
        // ways of asking give the same system.
        editor_.Model.SysNo = sysNo;
    }

    TOrderEditor& editor() { return editor_; }
    TDemoDialogs& dialogs() { return dialogs_; }

    void frame(double w, double h) { require(editor_.NewFrame(w, h)); }

    // The fills ordered left to right, then bottom to top.
    std::vector<TElement*> fills()
    {
        // The pointers lead into the model's own element list. The steps here fetch them anew for
        // each operation instead of keeping them, since an operation may change that list.
        std::vector<TElement*> out;
        for (TElement& e : editor_.Model.Elements)
            if (e.ElementType == etFill)
                out.push_back(&e);
        // X is compared exactly, so Y decides only between fills whose P1.X is the same number;
        // the slightest difference in X settles the order by itself.
        std::sort(out.begin(), out.end(), [](const TElement* a, const TElement* b) {
            return a->P1.X != b->P1.X ? a->P1.X < b->P1.X : a->P1.Y < b->P1.Y;
        });
        return out;
    }
    std::vector<TElement*> ofKind(int kind)
    {
        std::vector<TElement*> out;
        for (TElement& e : editor_.Model.Elements)
            if (e.ElementType == kind)
                out.push_back(&e);
        return out;
    }

    void select(const std::vector<TElement*>& elements)
    {
        editor_.ClearSelection();
        for (TElement* e : elements)
            e->Selected = true;
    }

    void divide(std::size_t fill, bool vertical)
    {
        // The index counts in the order of fills() at this moment, so it can mean another fill
        // after a division. An index past the end makes at() throw std::out_of_range.
        select({fills().at(fill)});
        require(editor_.Divide(vertical));
    }

    void sash(std::size_t fill, int furnNo)
    {
        select({fills().at(fill)});
        // ChangeFittings gets the type through the dialog object, so it has to be in place before
        // the call.
        dialogs_.furnNo = furnNo;
        require(editor_.ChangeFittings());
    }

    std::unique_ptr<TIzdData> take()
    {
        // The selection marks are stored in the elements and would otherwise be copied into the
        // finished product.
        editor_.ClearSelection();
        if (!editor_.Model.ContoursClosed)
            throw UserError(QStringLiteral("Есть незамкнутые контуры"));
        // A copy, because the editor and its model go away with the builder at the end of the
        // block.
        return std::make_unique<TIzdData>(editor_.Model);
    }

    static void require(bool done)
    {
        // A failed step ends the whole build: the exception leaves BuildDemoProducts, and no
        // partial list is returned.
        if (!done)
            throw UserError(QStringLiteral("Не могу построить типовую схему"));
    }

private:
    TDemoDialogs dialogs_;
    RecordingMessages messages_;
    TOrderEditor editor_;
};

} // namespace

std::vector<TDemoProduct> BuildDemoProducts(catalogue::Catalogue& catalogue, int sysNo, const TDemoFittings& fittings,
                                            const QString& glazingBar, double glazingBarWidth)
{
    std::vector<TDemoProduct> out;
    {
        // Every product gets its own block and builder, so no selection, fitting type or bar entry
        // carries over from the one before.
        TDemoBuilder b(catalogue, sysNo);
        b.frame(1000, 1400);
        out.push_back({QStringLiteral("Глухое окно"), b.take()});
    }
    {
        TDemoBuilder b(catalogue, sysNo);
        b.frame(1300, 1400);
        b.divide(0, true);
        b.sash(0, fittings.Turn);
        b.sash(1, fittings.TiltAndTurn);
        out.push_back({QStringLiteral("Двухстворчатое окно с импостом"), b.take()});
    }
    {
        TDemoBuilder b(catalogue, sysNo);
        b.frame(2100, 1400);
        // The first division turns fill 0 into fills 0 and 1; the second splits the right one,
        // giving 0, 1 and 2. The sash below therefore goes into the middle opening.
        b.divide(0, true);
        b.divide(1, true);
        // Three equal openings.
        b.select(b.fills());
        b.editor().Equalise(false);
        b.sash(1, fittings.TiltAndTurn);
        out.push_back({QStringLiteral("Трехстворчатое окно"), b.take()});
    }
    {
        TDemoBuilder b(catalogue, sysNo);
        b.frame(800, 2200);
        b.select(b.ofKind(etFrame));
        TDemoBuilder::require(b.editor().AddMosquitoNet());
        // Rebuilt by hand after the net was added, so that fill 0 is looked up for the sash in an
        // up-to-date model.
        b.editor().RebuildModel();
        b.sash(0, fittings.TiltAndTurn);
        out.push_back({QStringLiteral("Балконная дверь с сеткой"), b.take()});
    }
    {
        TDemoBuilder b(catalogue, sysNo);
        b.frame(1200, 1500);
        // The top part is the one with both ends at the frame height; an upright has at most one
        // end there. The 1500 repeats the height given to frame() and must change with it.
        TElement* top = nullptr;
        for (TElement* e : b.ofKind(etFrame))
            if (e->P1.Y == 1500 && e->P2.Y == 1500)
                top = e;
        // Stops here, as select() would write through the null pointer.
        if (top == nullptr)
            TDemoBuilder::require(false);
        b.select({top});
        TElementPropertiesEntry arc;
        arc.R = 800;
        TDemoBuilder::require(b.editor().ApplyElementProperties(arc));
        out.push_back({QStringLiteral("Арочное окно"), b.take()});
    }
    {
        TDemoBuilder b(catalogue, sysNo);
        b.frame(1000, 1400);
        b.select(b.fills());
        // A reference into the dialog object, so these values are what glazingBars() returns when
        // EditGlazingBars asks.
        TGlazingBarEntry& bars = b.dialogs().bars;
        bars.action = TGlazingBarEntry::Apply;
        bars.Artikl = glazingBar;
        bars.BarWidth = glazingBarWidth;
        bars.Color = UnknownArticleColor;
        bars.CountW = 3;
        bars.CountH = 4;
        bars.Align = baHCentre | baVCentre;
        TDemoBuilder::require(b.editor().EditGlazingBars());
        out.push_back({QStringLiteral("Окно с раскладкой"), b.take()});
    }
    return out;
}

int storeDemoProducts(db::Engine& engine, int department, int sysNo)
{
    const QVariant existing = engine.scalar(QStringLiteral("SELECT COUNT(*) FROM InvSpec"
                                                           " WHERE (InvNum=0)AND(Department=:DepNo)"),
                                            {{QStringLiteral("DepNo"), department}});
    // One existing scheme is enough to stop, which keeps a repeated call from storing the set
    // twice.
    if (existing.toInt() > 0)
        return 0;

    catalogue::DbCatalogue catalogue(engine);
    const QString bar = QStringLiteral("RS-18");
    const std::optional<catalogue::TypeProfRow> barData = catalogue.profile(bar);
    // All products are built before the first is stored, so a failed build leaves the database as
    // it was. The empty braces take the default fitting numbers 1 and 2; a bar missing from the
    // catalogue gives width 0.
    std::vector<TDemoProduct> products = BuildDemoProducts(catalogue, sysNo, {}, bar, barData ? barData->Width : 0);

    TStoreOptions options;
    options.SchemeMode = true;
    options.pictures = SchemePicturesWriter();
    for (TDemoProduct& p : products) {
        // A new key for each product, starting with order number 0. The UPDATE reads the key as it
        // stands after StoreProduct, so it must come second.
        TProductKey key{0, department, 0};
        StoreProduct(engine, key, *p.Model, options);
        engine.exec(QStringLiteral("UPDATE InvSpec SET Note=:Note"
                                   " WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                    {{QStringLiteral("Note"), p.Name.toUtf8()},
                     {QStringLiteral("InvNo"), key.InvNo},
                     {QStringLiteral("DepNo"), key.DepNo},
                     {QStringLiteral("OrdNo"), key.OrdNo}});
    }
    return static_cast<int>(products.size());
}

} // namespace velaris
