#include "construction/ui/editor_dialogs.h"

#include "catalogue/catalogue.h"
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

namespace velaris::ui {

namespace {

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
    if (dlg.SchemeChosen)
        return engine_
            .scalar(QStringLiteral("SELECT SysNo FROM InvSpec WHERE (InvNum=0)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                    {{QStringLiteral("DepNo"), dlg.SchemeDepNo}, {QStringLiteral("OrdNo"), dlg.SchemeOrdNo}})
            .toInt();
    return dlg.SysNo;
}

std::optional<TNewFrameEntry> TEditorDialogs::newFrame()
{
    TRamaForm dlg(messages_, parent);
    if (model != nullptr && model->catalogue != nullptr) {
        const QString frame = model->catalogue->defaultArticle(model->SysNo, etFrame);
        if (const std::optional<catalogue::TypeProfRow> p =
                frame.isEmpty() ? std::nullopt : model->catalogue->profile(frame))
            dlg.MinSize = 2 * p->Width;
    }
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
    ExecDialog(dlg);
    return dlg.Result;
}

std::optional<int> TEditorDialogs::connection(const TConnectionRequest& request)
{
    TConDlg dlg(request, parent);
    if (ExecDialog(dlg) != QDialog::Accepted || dlg.chosen() < 0)
        return std::nullopt;
    return dlg.chosen();
}

std::optional<int> TEditorDialogs::insert(const TInsertRequest& r)
{
    std::vector<TInsertRow> rows;
    QSqlQuery q = engine_.query(QStringLiteral("SELECT VklNo, Name FROM Vkladka"
                                               " WHERE ((MinRad <= :Rad) AND (Artikl=:Artikl) AND"
                                               "  (MaxRad >= :Rad) AND (MaxLen>=:Len) AND"
                                               "  (MaxAlp >= :Alp) AND (MinAlp<=:Alp) AND"
                                               "  (MaxS>=:S) AND (MaxP>=:P) AND (Hiden=0) AND"
                                               "  ((Krep>0) OR (Krep=:Kr))AND((KrepSht>0) OR (KrepSht=:KrSht)))"),
                                {{QStringLiteral("Rad"), r.Rad},
                                 {QStringLiteral("Artikl"), r.Artikl},
                                 {QStringLiteral("Len"), r.Len},
                                 {QStringLiteral("Alp"), r.Alp},
                                 {QStringLiteral("S"), r.S},
                                 {QStringLiteral("P"), r.P},
                                 {QStringLiteral("Kr"), r.Kr},
                                 {QStringLiteral("KrSht"), r.KrSht}});
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), db::Engine::readString(q.value(1)));
    TVklPropForm dlg(rows, r.VklNo, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.chosen();
}

std::optional<TElementPropertiesEntry> TEditorDialogs::elementProperties(const TElementProperties& values)
{
    TElPropSource source;
    QSqlQuery kinds = engine_.query(QStringLiteral(
        "SELECT TypeNum, TypeName FROM TypeEl WHERE (TypeNum<=4) OR (TypeNum=10) OR (TypeNum=13) ORDER BY TypeName"));
    while (kinds.next())
        source.Kinds.emplace_back(kinds.value(0).toInt(), db::Engine::readString(kinds.value(1)));
    const int sysNo = sysNoOf(model);
    source.Articles = [this, sysNo](int kind) {
        QStringList out;
        QSqlQuery q = engine_.query(QStringLiteral("SELECT TYPEPROF.Artikl FROM TYPEPROF , SYSPROF"
                                                   " WHERE ((TYPEPROF.ElementType=:Typ) AND (TYPEPROF.Hiden = 0) AND"
                                                   " (SYSPROF.SysNo= :SysNo) AND"
                                                   " (SYSPROF.Prof=1) AND (SYSPROF.Artikl=TYPEPROF.Artikl))"),
                                    {{QStringLiteral("Typ"), kind}, {QStringLiteral("SysNo"), sysNo}});
        while (q.next())
            out.append(db::Engine::readString(q.value(0)));
        return out;
    };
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
    QSqlQuery q =
        engine_.query(QStringLiteral("SELECT TypeProf.Artikl, TypeProf.Color, TypeProf.Width, SysProf.Dflt"
                                     " FROM TypeProf, SysProf"
                                     " WHERE (TypeProf.ElementType=14) AND (SysProf.Artikl=TypeProf.Artikl) AND"
                                     "(SysProf.Prof>0) AND (SysProf.SysNo=:SysNo)"),
                      {{QStringLiteral("SysNo"), request.SysNo}});
    while (q.next())
        articles.push_back({db::Engine::readString(q.value(0)), q.value(1).toInt(), q.value(2).toDouble()});
    TShprusForm dlg(std::move(articles), messages_, parent);
    dlg.AllHaveLayout = request.AllHaveLayout;
    if (ExecDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.Entry;
}

std::optional<TFittingsValues> TEditorDialogs::fittings(const TFittingsRequest& request)
{
    double weight = 0;
    if (model != nullptr && !request.Sides.empty() && request.Sides.front().Elem != nullptr)
        weight = model->ConstructionWeight(request.Sides.front().Elem->ConstNo);
    DbFurnSource source(engine_);
    TFurnPropForm dlg(request, RoundTo(weight, 4), sysNoOf(model), source, messages_, parent);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Result;
}

} // namespace velaris::ui
