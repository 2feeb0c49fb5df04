/*
 * Manages which template is attached to which owner, and the parameter values that go with it.
 * InvDocs holds the attachment and InvParam its values, both addressed by type, owner number,
 * department and running number. assignTemplate does the central work, and addDepartmentInstance
 * only chooses a free number before calling it. Changes run inside a transaction that needs its
 * explicit commit, so the two tables move together. The list functions join Docs for the name and
 * leave out hidden templates.
 */
#include "documents/document_instances.h"

#include <QDateTime>
#include <QTextDocument>

#include "db/engine.h"
#include "db/settings.h"
#include "documents/macro_scan.h"
#include "documents/template_catalogue.h"

namespace velaris::documents {

namespace {

// The names serve both as SQL placeholders and as column names for insertRow, so they must match
// the table columns.
QVariantMap keyOf(const DocumentInstance& i)
{
    return {{"Typ", i.Typ}, {"InvNo", i.InvNo}, {"DepNo", i.DepNo}, {"DNo", i.DNo}};
}

QVariant now() { return db::sqlTimestamp(QDateTime::currentDateTime()); }

// The query must supply the four key columns, DocNo, DocDepNo and Name; a column left out would
// read as 0 or empty text without an error.
std::vector<InstanceRow> instanceRows(db::Engine& engine, const QString& sql, const QVariantMap& params)
{
    std::vector<InstanceRow> rows;
    for (const QVariantMap& r : allRows(engine, sql, params))
        rows.push_back(
            {{field(r, "Typ").toInt(), field(r, "InvNo").toInt(), field(r, "DepNo").toInt(), field(r, "DNo").toInt()},
             field(r, "DocNo").toInt(),
             field(r, "DocDepNo").toInt(),
             fieldText(r, "Name")});
    return rows;
}

} // namespace

// Attaches a template to a new instance or swaps the one it has, then rebuilds the parameter rows
// to match the new text.
void assignTemplate(db::Engine& engine, const DocumentInstance& instance, int docNo, int docDepNo)
{
    const QVariantMap key = keyOf(instance);
    db::Transaction t(engine);
    const auto old = allRows(engine,
                             "SELECT Docs.DocNo, Docs.DepNo, Docs.Def FROM InvDocs, Docs WHERE InvDocs.Typ=:Typ AND "
                             "InvDocs.InvNo=:InvNo AND InvDocs.DepNo=:DepNo AND InvDocs.DNo=:DNo AND "
                             "Docs.DocNo=InvDocs.DocNo AND Docs.DepNo=InvDocs.DocDepNo",
                             key);
    // Def 0 marks a template that is not offered for general use, so it may go once its instance
    // lets go of it. Reassigning 7/1 to an instance that already has 7/1 must skip this, or the
    // template being attached could be deleted; changing to 9/1 releases 7/1. The instance is
    // passed along because its InvDocs row still points to the old template at this moment.
    if (!old.empty() && field(old.front(), "Def").toInt() == 0 &&
        (field(old.front(), "DocNo").toInt() != docNo || field(old.front(), "DepNo").toInt() != docDepNo))
        deleteOwnTemplateIfUnused(engine, field(old.front(), "DocNo").toInt(), field(old.front(), "DepNo").toInt(),
                                  instance);

    QVariantMap values = key;
    values.insert("DocNo", docNo);
    values.insert("DocDepNo", docDepNo);
    values.insert("Now", now());
    // No updated row means the instance is new, so it is inserted with the same values.
    if (engine.exec("UPDATE InvDocs SET DocNo=:DocNo, DocDepNo=:DocDepNo, DateUpd=:Now "
                    "WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo AND DNo=:DNo",
                    values) == 0)
        engine.exec("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo, DocNo, DocDepNo, DateUpd) "
                    "VALUES (:Typ, :InvNo, :DepNo, :DNo, :DocNo, :DocDepNo, :Now)",
                    values);

    // The old values are read before the delete so they can be carried over by name. With A=1 and
    // B=2 stored and a new template asking for B and C, B keeps 2, C starts empty and A
    // disappears.
    const Parameters kept = instanceParameters(engine, instance);
    engine.exec("DELETE FROM InvParam WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo AND DNo=:DNo", key);
    QTextDocument text;
    // loadTemplate finds the text through InvDocs, so it has to run after the update above to see
    // the new template.
    text.setHtml(loadTemplate(engine, instance));
    for (const QString& name : templateParameterNames(text.toPlainText())) {
        QString value;
        // Stored names are matched on 40 characters, the length to which setParameter cuts them.
        for (const auto& [item, v] : kept)
            if (item == name.left(40))
                value = v;
        QVariantMap row = key;
        row.insert("ParItm", name);
        row.insert("ParStr", value.toUtf8());
        engine.insertRow("InvParam", row);
    }
    t.commit();
}

// Numbers run per department and type. MAX over no rows reads as 0, so the first instance gets 1;
// with 1, 2 and 5 present the next is 6, and gaps are not filled. The outer transaction spans both
// choosing the number and using it, while assignTemplate opens its own inside.
DocumentInstance addDepartmentInstance(db::Engine& engine, int type, int department, int docNo, int docDepNo)
{
    db::Transaction t(engine);
    const int last = engine
                         .scalar("SELECT MAX(DNo) FROM InvDocs WHERE InvNo=0 AND DepNo=:DepNo AND Typ=:Typ",
                                 {{"DepNo", department}, {"Typ", type}})
                         .toInt();
    const DocumentInstance instance{type, 0, department, last + 1};
    assignTemplate(engine, instance, docNo, docDepNo);
    t.commit();
    return instance;
}

void setParameter(db::Engine& engine, const DocumentInstance& instance, const QString& name, const QString& value)
{
    QVariantMap values = keyOf(instance);
    // The cut applies to searching as well as storing, so a long name finds its own row again.
    values.insert("ParItm", name.left(40));
    values.insert("ParStr", value.toUtf8());
    db::Transaction t(engine);
    if (engine.exec("UPDATE InvParam SET ParStr=:ParStr WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo AND DNo=:DNo "
                    "AND ParItm=:ParItm",
                    values) == 0)
        engine.exec("INSERT INTO InvParam (Typ, InvNo, DepNo, DNo, ParItm, ParStr) VALUES (:Typ, :InvNo, :DepNo, :DNo, "
                    ":ParItm, :ParStr)",
                    values);
    // Changing a value also stamps the instance as updated. The map still carries the parameter's
    // name and value, which this statement does not use.
    values.insert("Now", now());
    engine.exec("UPDATE InvDocs SET DateUpd=:Now WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo AND DNo=:DNo",
                values);
    t.commit();
}

// Makes a one-line preview of at most 20 characters: line breaks, tabs and other control
// characters become spaces, so a two-line value "a", "b" shows as "a b". The value is passed in
// unchanged and only the copy is altered.
QString parameterListText(const QString& value)
{
    QString shown = value.left(20);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u' ';
    return shown;
}

// InvNo 0 marks instances that belong to the department itself and not to an invoice or order.
std::vector<InstanceRow> departmentInstances(db::Engine& engine, int type, int department)
{
    return instanceRows(engine,
                        "SELECT InvDocs.*, Docs.Name FROM InvDocs, Docs WHERE (Docs.DocNo=InvDocs.DocNo) AND "
                        "(Docs.DepNo=InvDocs.DocDepNo) AND (InvDocs.Typ=:Typ) AND (InvDocs.InvNo=0) AND "
                        "(InvDocs.DepNo=:Department) AND (Docs.Hiden=0) ORDER BY InvDocs.DNo",
                        {{"Typ", type}, {"Department", department}});
}

// The meaning of invNo follows the type, so the type must be given correctly: an invoice and a
// warehouse order can have the same number.
std::vector<InstanceRow> ownerInstances(db::Engine& engine, int type, int invNo, int depNo)
{
    return instanceRows(engine,
                        "SELECT InvDocs.*, Docs.Name FROM InvDocs, Docs "
                        "WHERE (Docs.DocNo=InvDocs.DocNo) AND "
                        "(Docs.DepNo=InvDocs.DocDepNo) AND (InvDocs.Typ=:Typ) AND "
                        "(InvDocs.InvNo=:InvNum) AND (InvDocs.DepNo=:Department)AND "
                        "(Docs.Hiden=0) ORDER BY InvDocs.DNo",
                        {{"Typ", type}, {"InvNum", invNo}, {"Department", depNo}});
}

// Def above 0 selects the templates offered for attachment. Those with Def 0, which assignTemplate
// may delete along with their last use, stay out of the list.
std::vector<TemplateRow> offeredTemplates(db::Engine& engine, int type, int department)
{
    std::vector<TemplateRow> rows;
    for (const QVariantMap& r :
         allRows(engine,
                 "SELECT DocNo, DepNo, DocTyp, Name FROM Docs WHERE Def>0 AND Hiden=0 AND DepNo=:DepNo "
                 "AND DocTyp=:DocTyp ORDER BY Name",
                 {{"DepNo", department}, {"DocTyp", type}}))
        rows.push_back(
            {field(r, "DocNo").toInt(), field(r, "DepNo").toInt(), field(r, "DocTyp").toInt(), fieldText(r, "Name")});
    return rows;
}

} // namespace velaris::documents
