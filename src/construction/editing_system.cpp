// The product moved to another profile system: the new system's default articles.
#include "construction/editing.h"

#include "catalogue/catalogue.h"

namespace velaris {

bool TOrderEditor::ChangeSystem()
{
    const int sysNo = Dialogs.chooseProfileSystem();
    if (sysNo == 0 || sysNo == Model.SysNo)
        return false;
    return ChangeSystem(sysNo);
}

bool TOrderEditor::ChangeSystem(int sysNo)
{
    if (sysNo <= 0 || Model.catalogue == nullptr)
        return false;
    return step(QStringLiteral("смена системы"), [&] {
        Model.SysNo = sysNo;
        for (TElement& e : Model.Elements) {
            if (e.ElementType == etNone)
                continue;
            const QString article = Model.catalogue->defaultArticle(sysNo, e.ElementType);
            if (article.isEmpty() || article == e.Artikl)
                continue; // a kind the new system has no default for keeps its article
            e.Artikl = article;
            Model.AssignProfileData(e);
        }
        RebuildModel();
        return true;
    });
}

} // namespace velaris
