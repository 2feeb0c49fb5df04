// The document generator: fills a template with the data of its object and prints
// it on the report engine. The parameter macros and then the value macros are
// replaced in the text; the text is cut at its table macros, and the pieces and the
// tables are printed in template order.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

#include "documents/document_data.h"
#include "documents/macro_scan.h"
#include "documents/report.h"

class QTextDocument;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::documents {

// A document instance: its type, owner (invoice, warehouse order, or 0 for the
// department) and number within the owner.
struct DocumentInstance {
    int Typ = dtInvoice;
    int InvNo = 0;
    int DepNo = 0;
    int DNo = 0;
};

using Parameters = QList<QPair<QString, QString>>; // ParItm, ParStr

// The instance's template text; throws UserError "Документ не найден".
QString loadTemplate(db::Engine& engine, const DocumentInstance& instance);
Parameters instanceParameters(db::Engine& engine, const DocumentInstance& instance);

class TUniRepForm {
public:
    explicit TUniRepForm(db::Engine& engine);
    ~TUniRepForm();

    // Prepares one document; false when it is not to be printed (the reason shown).
    bool prepare(const DocumentInstance& instance, const DocumentObject& object, Messages& messages);
    bool prepare(const QString& templateHtml, const Parameters& parameters, DocumentObject object, Messages& messages);

    // The report that prints the prepared document (run it, preview it, print it).
    TXReport& report() { return report_; }
    const std::vector<DocumentPiece>& pieces() const { return pieces_; }

private:
    void print(TXReport& report);

    db::Engine& engine_;
    TXReport report_;
    DocumentData data_;
    std::unique_ptr<QTextDocument> text_;
    std::vector<DocumentPiece> pieces_;
};

} // namespace velaris::documents
