/*
 * Answers the editor's questions by showing dialogs. Each method gathers what its dialog needs
 * from the request, the database or the current model, builds the dialog on the stack, runs it
 * through ExecDialog and copies the answer out before the dialog is destroyed. A cancelled dialog
 * mostly yields an empty optional, but a profile system yields 0, glazing bars a default entry,
 * and a move whatever its dialog holds. The model may be null, and the methods that use it check
 * for that.
 */
#include "construction/ui/editor_dialogs.h"

#include "catalogue/catalogue.h"
#include "catalogue/fitting_offers.h"
#include "catalogue/readers.h"
#include "construction/model.h"
#include "construction/ui/con_dlg.h"
#include "construction/ui/dialog_exec.h"
#include "construction/ui/div_form.h"
#include "construction/ui/el_prop_dlg.h"
#include "construction/ui/furn_prop_form.h"
#include "construction/ui/move_dlg.h"
#include "construction/ui/prof_sys_dlg.h"
#include "construction/ui/rama_form.h"
#include "construction/ui/shprus_form.h"
#include "db/engine.h"
#include "platform/rounding.h"
#include "schemes/standard_schemes.h"

namespace velaris::ui {

namespace {

// Stands in 0 for the system number while no model is set.
int sysNoOf(const TIzdData* model) { return model ? model->SysNo : 0; }

} // namespace

TEditorDialogs::TEditorDialogs(db::Engine& engine, Messages& messages, Registry& registry)
    : engine_(engine), messages_(messages), registry_(registry)
{
}

int TEditorDialogs::chooseProfileSystem()
{
    TProfSysDlg dlg(engine_, registry_, messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return 0;
    // Picking a scheme takes precedence over SysNo: the system is then looked up from the scheme's
    // department and number.
    if (dlg.SchemeChosen)
        return schemes::SchemeSystem(engine_, dlg.SchemeDepNo, dlg.SchemeOrdNo);
    return dlg.SysNo;
}

std::optional<TNewFrameEntry> TEditorDialogs::newFrame()
{
    TRamaForm dlg(messages_, parent);
    // The smallest size is two widths of the default frame profile, room for two opposite bars: a
    // width of 60 gives 120. Without a model, catalogue, default article or profile row, MinSize
    // keeps the form's own value.
    if (model != nullptr && model->catalogue != nullptr) {
        const QString frame = model->catalogue->defaultArticle(model->SysNo, etFrame);
        if (const std::optional<catalogue::TypeProfRow> p =
                frame.isEmpty() ? std::nullopt : model->catalogue->profile(frame))
            dlg.MinSize = 2 * p->Width;
    }
    // The negated comparisons refuse zero, negative and NaN sizes, even when the dialog was
    // accepted.
    if (ExecDialog(dlg) != QDialog::Accepted || !(dlg.W > 0) || !(dlg.H > 0))
        return std::nullopt;
    return TNewFrameEntry{dlg.W, dlg.H};
}

std::optional<std::pair<TRealPoint, TRealPoint>> TEditorDialogs::divide(TRealPoint a, TRealPoint b)
{
    TDivForm dlg(a, b, messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dlg.A, dlg.B);
}

std::optional<TRealPoint> TEditorDialogs::divideElement(TRealPoint proposed)
{
    TDivElDlg dlg(proposed, messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Point;
}

TMoveEntry TEditorDialogs::move(const TMoveRequest& request)
{
    TMoveDlg dlg(request, messages_, parent);
    // The exit code is not consulted, so Result must itself tell the caller what was decided,
    // after a cancel as well.
    ExecDialog(dlg);
    return dlg.Result;
}

std::optional<int> TEditorDialogs::connection(const TConnectionRequest& request)
{
    TConDlg dlg(request, parent);
    // Accepting with nothing selected gives −1 and counts as a cancel, so the caller only gets a
    // real index into the request's names.
    if (ExecDialog(dlg) != QDialog::Accepted || dlg.chosen() < 0)
        return std::nullopt;
    return dlg.chosen();
}

std::optional<int> TEditorDialogs::insert(const TInsertRequest& r)
{
    std::vector<TInsertRow> rows;
    // The list is narrowed by the element's own values; each row keeps VklNo beside the name, so
    // the answer is a number and not a row index.
    for (const catalogue::VkladkaRow& v :
         catalogue::readInsertChoices(engine_, {r.Artikl, r.Rad, r.Len, r.Alp, r.S, r.P, r.Kr, r.KrSht}))
        rows.emplace_back(v.VklNo, v.Name);
    TVklPropForm dlg(rows, r.VklNo, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    // May be empty even after acceptance, when no row is selected; the caller cannot tell this
    // from a cancel.
    return dlg.chosen();
}

std::optional<TElementPropertiesEntry> TEditorDialogs::elementProperties(const TElementProperties& values)
{
    TElPropSource source;
    source.Kinds = catalogue::readElementKinds(engine_);
    const int sysNo = sysNoOf(model);
    // The system number is captured by value, while the next callback reads the model anew at each
    // call. Both capture this, so they must not be called after this object is gone.
    source.Articles = [this, sysNo](int kind) { return catalogue::readSystemArticles(engine_, sysNo, kind); };
    source.DefaultArticle = [this](int kind) {
        return model && model->catalogue ? model->catalogue->defaultArticle(model->SysNo, kind) : QString();
    };
    TElPropDlg dlg(values, std::move(source), messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Entry;
}

TGlazingBarEntry TEditorDialogs::glazingBars(const TGlazingBarRequest& request)
{
    std::vector<TBarArticle> articles;
    for (const catalogue::TypeProfRow& bar : catalogue::readSystemGlazingBars(engine_, request.SysNo))
        articles.push_back({bar.Artikl, bar.Color, bar.Width});
    TShprusForm dlg(std::move(articles), messages_, parent);
    // Set between construction and ExecDialog, so the form has it before it is shown.
    dlg.AllHaveLayout = request.AllHaveLayout;
    if (ExecDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.Entry;
}

std::optional<TFittingsValues> TEditorDialogs::fittings(const TFittingsRequest& request)
{
    // The weight is that of the construction the first side's element belongs to; it stays 0
    // without a model, sides or element.
    double weight = 0;
    if (model != nullptr && !request.Sides.empty() && request.Sides.front().Elem != nullptr)
        weight = model->ConstructionWeight(request.Sides.front().Elem->ConstNo);
    // Declared before the form so that it is destroyed after it.
    catalogue::FittingOffers offers(engine_);
    TFurnPropForm dlg(request, RoundTo(weight, 4), sysNoOf(model), offers, messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Result;
}

} // namespace velaris::ui
