// Document instances (`InvDocs`) and their free parameters (`InvParam`): a template
// attached to an invoice, a warehouse order or the department, and the values the
// user fills in for the names the template leaves open.
#pragma once

#include <QString>
#include <QStringList>

#include "documents/document_generator.h"

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

// Attaches the template to the instance: a private template (`Def` = 0) it had
// before is deleted when no other entry refers to it, the new template's free names become parameter rows (values
// of names both templates share are kept), in one transaction.
void assignTemplate(db::Engine& engine, const DocumentInstance& instance, int docNo, int docDepNo);

// A new department instance of a type: DNo the largest of (InvNo 0, department,
// type) plus 1, DateUpd now, with the template attached. Returns it.
DocumentInstance addDepartmentInstance(db::Engine& engine, int type, int department, int docNo, int docDepNo);

// Sets one parameter's value and the instance's DateUpd to now.
void setParameter(db::Engine& engine, const DocumentInstance& instance, const QString& name, const QString& value);

// A parameter value as the lists show it: at most 20 characters, control characters as blanks.
QString parameterListText(const QString& value);

// The department's instances of a type with their template names (InvNo 0).
struct InstanceRow {
    DocumentInstance instance;
    int DocNo = 0, DocDepNo = 0;
    QString name;
};
std::vector<InstanceRow> departmentInstances(db::Engine& engine, int type, int department);
// An invoice's (type 1) or a warehouse order's (type 3) instances, hidden templates left out.
std::vector<InstanceRow> ownerInstances(db::Engine& engine, int type, int invNo, int depNo);

// The templates offered for attachment: `Def` > 0, not hidden, of the department.
struct TemplateRow {
    int DocNo = 0, DepNo = 0, DocTyp = 0;
    QString Name;
};
std::vector<TemplateRow> offeredTemplates(db::Engine& engine, int type, int department);

} // namespace velaris::documents
