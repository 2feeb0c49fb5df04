// The template catalogue: standard templates (`Def` 1) kept by the firm, the
// departments' own copies (`Def` 0) made when a standard template is edited for one
// invoice, order or the department's documents, and the rules for storing them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "documents/document_generator.h"

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

struct TemplateRecord {
    int DocNo = 0; // 0: not stored yet
    int DepNo = 0;
    int DocTyp = 0;
    QString Name;
    int Def = 1;
    bool Hiden = false;
};

// The standard templates ("Def=1"), in number order.
std::vector<TemplateRecord> standardTemplates(db::Engine& engine);
// The department's largest DocNo + 1; 1 when it has none.
int nextTemplateNumber(db::Engine& engine, int department);
// Stores a catalogue row (DateUpd now). A new row (DocNo 0) takes the department's
// next number and the department; the record is updated with them.
void storeStandardTemplate(db::Engine& engine, TemplateRecord& record, int department);
// Stores a new standard template of the department with its text; returns its number.
int importTemplate(db::Engine& engine, int department, int docType, const QString& name, const QString& html);
std::optional<TemplateRecord> findTemplate(db::Engine& engine, int docNo, int depNo);
QString templateText(db::Engine& engine, int docNo, int depNo);

// Where the editor was opened from: an owner window edits the template of one of its
// document entries.
enum class EditorOwner { None, Catalogue, Invoice, ComponentOrder, DepartmentDocuments };
inline bool editsForOwner(EditorOwner o)
{
    return o == EditorOwner::Invoice || o == EditorOwner::ComponentOrder || o == EditorOwner::DepartmentDocuments;
}

// What the editor edits and where a save goes.
struct TemplateTarget {
    EditorOwner owner = EditorOwner::None;
    int docType = 0;
    int department = 0;        // the current department: owner of a new own copy
    int docNo = 0;             // 0: the save creates the department's own copy
    int docDepNo = 0;          // the department the template was loaded from
    DocumentInstance instance; // the owner's document entry, when editsForOwner(owner)
};

// Loads the template for the editor. A standard template opened from an owner window
// is not edited in place: the target forgets its number, so the save makes the
// department's own copy. Throws UserError "Документ не найден" for a missing template.
QString openTemplate(db::Engine& engine, TemplateTarget& target);

// Saves the editor's rich text (DateUpd now). With a number, the template it was
// loaded from — (docNo, docDepNo), never another department's namesake — is written;
// a missing one throws UserError "Не могу сохранить документ!". Without a number a new
// own template of the department is stored (next number, `name`, Def 0) and the
// target takes its number; then the owner's document entry points to it. One transaction.
void saveTemplate(db::Engine& engine, TemplateTarget& target, const QString& html, const QString& name = {});

// Deletes a department's own template unless a document entry other than `except`
// still refers to it; true when it was deleted.
bool deleteOwnTemplateIfUnused(db::Engine& engine, int docNo, int depNo, const DocumentInstance& except);

// The macro picker: one submenu per category, entries in table order, a parameter
// macro once per element type ("Спец.: тип " + TypeName).
struct MacroMenuCategory {
    QString caption;
    QStringList items;
};
std::vector<MacroMenuCategory> macroMenu(db::Engine& engine);
// The text an item inserts: "%Счет:_эскизы%".
QString macroInsertText(const QString& item);

} // namespace velaris::documents
