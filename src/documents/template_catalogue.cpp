/*
 * Keeps document templates in the Docs table, where DocNo and DepNo together pick a row and Def
 * tells standard templates (1) from own copies (0). Editing runs through a TemplateTarget:
 * openTemplate returns the text and may clear target.docNo, and saveTemplate reads that number to
 * choose between updating a row and inserting a copy, so both calls must get the same target.
 * importTemplate joins the separate steps of storing a row and storing its text. The macro
 * picker's entries and the text they insert are built here too.
 */
#include "documents/template_catalogue.h"

#include <QDateTime>

#include "db/engine.h"
#include "db/settings.h"
#include "documents/document_instances.h"
#include "documents/macros.h"
#include "platform/user_error.h"

namespace velaris::documents {

namespace {

QVariant now() { return db::sqlTimestamp(QDateTime::currentDateTime()); }

TemplateRecord recordOf(const QVariantMap& r)
{
    return {field(r, "DocNo").toInt(), field(r, "DepNo").toInt(), field(r, "DocTyp").toInt(),
            fieldText(r, "Name"),      field(r, "Def").toInt(),   field(r, "Hiden").toInt() != 0};
}

} // namespace

std::vector<TemplateRecord> standardTemplates(db::Engine& engine)
{
    std::vector<TemplateRecord> rows;
    for (const QVariantMap& r : allRows(engine, "SELECT DocNo, DepNo, DocTyp, Name, Def, Hiden FROM Docs WHERE Def=1 "
                                                "ORDER BY DepNo, DocNo"))
        rows.push_back(recordOf(r));
    return rows;
}

// Standard templates and own copies share one number series per department, as the query does not
// look at Def. With numbers 1, 2 and 5 the result is 6; with no rows Max is NULL, which reads as 0
// and gives 1. Call it in the same transaction as the insert that uses the number.
int nextTemplateNumber(db::Engine& engine, int department)
{
    return engine.scalar("SELECT Max(DocNo) as MaxDoc FROM Docs\nWHERE (DepNo=:DepNo)", {{"DepNo", department}})
               .toInt() +
           1;
}

void storeStandardTemplate(db::Engine& engine, TemplateRecord& record, int department)
{
    db::Transaction t(engine);
    QVariantMap values{
        {"DocTyp", record.DocTyp}, {"Name", record.Name}, {"Hiden", record.Hiden ? 1 : 0}, {"Now", now()}};
    // DocNo 0 means insert: the row starts with an empty DocText, to be filled by saveTemplate.
    // Otherwise the row is found by the record's own DepNo, not by the department argument, and
    // neither its text nor its Def is touched.
    if (record.DocNo == 0) {
        record.DocNo = nextTemplateNumber(engine, department);
        record.DepNo = department;
        record.Def = 1;
        engine.insertRow("Docs", {{"DocNo", record.DocNo},
                                  {"DepNo", record.DepNo},
                                  {"DocTyp", record.DocTyp},
                                  {"Name", record.Name},
                                  {"Def", 1},
                                  {"Hiden", values["Hiden"]},
                                  {"DateUpd", values["Now"]},
                                  {"DocText", QByteArray()}});
    } else {
        values.insert("DocNo", record.DocNo);
        values.insert("DepNo", record.DepNo);
        engine.exec("UPDATE Docs SET DocTyp=:DocTyp, Name=:Name, Hiden=:Hiden, DateUpd=:Now "
                    "WHERE DocNo=:DocNo AND DepNo=:DepNo",
                    values);
    }
    t.commit();
}

// The row has to be stored first, because that gives the record the number and department
// saveTemplate needs to find it. The owner is Catalogue, so no document entry is repointed. The
// name is cut to 30 characters.
int importTemplate(db::Engine& engine, int department, int docType, const QString& name, const QString& html)
{
    db::Transaction t(engine);
    TemplateRecord record{0, 0, docType, name.left(30), 1, false};
    storeStandardTemplate(engine, record, department);
    TemplateTarget target{EditorOwner::Catalogue, docType, department, record.DocNo, record.DepNo, {}};
    saveTemplate(engine, target, html);
    t.commit();
    return record.DocNo;
}

std::optional<TemplateRecord> findTemplate(db::Engine& engine, int docNo, int depNo)
{
    const auto rows =
        allRows(engine, "SELECT DocNo, DepNo, DocTyp, Name, Def, Hiden FROM Docs WHERE DocNo=:DocNo AND DepNo=:DepNo",
                {{"DocNo", docNo}, {"DepNo", depNo}});
    if (rows.empty())
        return std::nullopt;
    return recordOf(rows.front());
}

QString templateText(db::Engine& engine, int docNo, int depNo)
{
    const QVariant text = engine.scalar("SELECT DocText FROM Docs WHERE DocNo=:DocNo AND DepNo=:DepNo",
                                        {{"DocNo", docNo}, {"DepNo", depNo}});
    // An invalid value counts as a missing template. Otherwise the bytes are read as UTF-8, the
    // encoding saveTemplate writes.
    if (!text.isValid())
        throw UserError(QStringLiteral("Документ не найден"));
    return QString::fromUtf8(text.toByteArray());
}

QString openTemplate(db::Engine& engine, TemplateTarget& target)
{
    if (target.docNo == 0)
        return {};
    const auto record = findTemplate(engine, target.docNo, target.docDepNo);
    if (!record)
        throw UserError(QStringLiteral("Документ не найден"));
    const QString html = templateText(engine, target.docNo, target.docDepNo);
    // Standard template 12 opened from an invoice leaves docNo 0, so the save inserts a copy;
    // opened from the catalogue it stays 12 and the save overwrites the standard itself. The text
    // is read before this point because the lookup needs the number.
    if (record->Def > 0 && editsForOwner(target.owner))
        target.docNo = 0;
    return html;
}

void saveTemplate(db::Engine& engine, TemplateTarget& target, const QString& html, const QString& name)
{
    db::Transaction t(engine);
    if (target.docNo != 0) {
        // An UPDATE that matches no row is not an SQL error, so without this check the text of a
        // template deleted meanwhile would be lost silently.
        if (!findTemplate(engine, target.docNo, target.docDepNo))
            throw UserError(QStringLiteral("Не могу сохранить документ!"));
        engine.exec("UPDATE Docs SET DocText=:DocText, DateUpd=:Now WHERE DocNo=:DocNo AND DepNo=:DepNo",
                    {{"DocText", html.toUtf8()}, {"Now", now()}, {"DocNo", target.docNo}, {"DepNo", target.docDepNo}});
    } else {
        // The target takes the new number and department, so a second save with the same target
        // updates this copy instead of adding another.
        target.docNo = nextTemplateNumber(engine, target.department);
        target.docDepNo = target.department;
        engine.insertRow("Docs", {{"DocNo", target.docNo},
                                  {"DepNo", target.docDepNo},
                                  {"DocTyp", target.docType},
                                  {"Name", name},
                                  {"Def", 0},
                                  {"Hiden", 0},
                                  {"DateUpd", now()},
                                  {"DocText", html.toUtf8()}});
    }
    // Comes after both branches because a new copy has its number only once it is inserted. The
    // insert and the new reference share the transaction.
    if (editsForOwner(target.owner))
        assignTemplate(engine, target.instance, target.docNo, target.docDepNo);
    t.commit();
}

// The reference check and the delete are one statement, so no entry can be missed between two
// queries. Def=0 keeps standard templates out; for them, as for a missing row, the result is
// false. The entry in `except` may still point to the template when this is called.
bool deleteOwnTemplateIfUnused(db::Engine& engine, int docNo, int depNo, const DocumentInstance& except)
{
    const QVariantMap key{{"DocNo", docNo},        {"DepNo", depNo},         {"Typ", except.Typ},
                          {"InvNo", except.InvNo}, {"InvDep", except.DepNo}, {"DNo", except.DNo}};
    return engine.exec(
               "DELETE FROM Docs WHERE DocNo=:DocNo AND DepNo=:DepNo AND Def=0 AND NOT EXISTS "
               "(SELECT 1 FROM InvDocs WHERE InvDocs.DocNo=:DocNo AND InvDocs.DocDepNo=:DepNo AND "
               "NOT (InvDocs.Typ=:Typ AND InvDocs.InvNo=:InvNo AND InvDocs.DepNo=:InvDep AND InvDocs.DNo=:DNo))",
               key) > 0;
}

std::vector<MacroMenuCategory> macroMenu(db::Engine& engine)
{
    QStringList typeNames;
    for (const QVariantMap& r : allRows(engine, "SELECT TypeName FROM TypeEl ORDER BY TypeNum"))
        typeNames << fieldText(r, "TypeName").trimmed();
    std::vector<MacroMenuCategory> menu;
    for (int i = 0; i < MacroCount; ++i) {
        const MacroEntry& entry = macroEntry(i);
        // A negative category keeps a macro out of the menu.
        if (entry.category < 0)
            continue;
        // Categories are created up to the one needed, so the index equals the category number: a
        // first entry with category 2 adds 0, 1 and 2, and the first two stay empty until entries
        // for them come.
        while (int(menu.size()) <= entry.category)
            menu.push_back({macroCategoryName(int(menu.size())), {}});
        QStringList& items = menu[entry.category].items;
        // With three element types a parameter macro yields three items; with none it yields no
        // item.
        if (entry.hasParameter)
            for (const QString& type : typeNames)
                items << macroName(i) + type;
        else
            items << macroName(i);
    }
    return menu;
}

QString macroInsertText(const QString& item)
{
    QString text = item;
    return u'%' + text.replace(u' ', u'_') + u'%';
}

} // namespace velaris::documents
