// The data a document prints, read by document type: an invoice with its currency,
// client, products and totals; the selected products; a warehouse order; a period of
// stock and statistics; a standard scheme; a warehouse note.
#pragma once

#include <QDate>
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "documents/amount_words.h"

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

// Document types, also `InvDocs.Typ` and the print dialog's tabs.
enum DocumentType : int {
    dtInvoice = 1,
    dtProducts = 2,
    dtWarehouseOrder = 3,
    dtStatistics = 4,
    dtScheme = 5,
    dtWarehouseNote = 6,
};
QString documentTypeCaption(int type);

struct ProductKey {
    int InvNum = 0;
    int Department = 0;
    int OrdNo = 0;
    bool operator==(const ProductKey&) const = default;
};

// What one document is printed for; the fields of its type are set.
struct DocumentObject {
    int type = dtInvoice;
    int InvNum = 0, Department = 0;   // 1: the invoice
    std::vector<ProductKey> products; // 2: the selected products
    int WhOrdNo = 0;                  // 3: the warehouse order (of Department)
    QDate periodStart, periodEnd;     // 4: read from the instance parameters
    int schemeNo = 0;                 // 5: OrdNo of the scheme (InvNum 0 of Department)
    int MoveNo = 0;                   // 6: the warehouse note
};

struct DocumentData {
    DocumentObject object;
    QVariantMap invoice; // Invoices and Curency columns; empty when no invoice is open
    QVariantMap client;  // Clients
    int precision = 2;   // Curency.Prec, negatives taken as 0
    CurrencyWords currency;
    double productsTotal = 0, accessoriesTotal = 0, worksTotal = 0, productsArea = 0;
    std::vector<QVariantMap> products;  // InvSpec rows printed (the invoice's, or the selection)
    QVariantMap order;                  // OrdWhs
    QVariantMap note;                   // MoveWhs
    QVariantMap scheme;                 // InvSpec row of the scheme
    int vatRate = 0;                    // setting "НДС"
    QHash<QString, QString> parameters; // the instance's parameters by name (ParItm → ParStr)
    struct Statistics {
        int accepted = 0, products = 0, paid = 0, done = 0;
        double sum = 0, stockCost = 0, consumedCost = 0;
    } stats; // type 4, over the period

    bool hasInvoice() const { return !invoice.isEmpty(); }
};

// Reads the object's rows; a missing invoice, order, note or scheme leaves its part
// empty (its macros then stay in the text).
DocumentData readDocumentData(db::Engine& engine, const DocumentObject& object);

// The value of a value macro for this document; none when its data are not there
// (the macro then stays in the text).
std::optional<QString> valueMacro(int entry, const DocumentData& data);

// One row of a query as a map of its columns; the names are kept in lower case
// (as PostgreSQL gives them), so read them with `field`.
QVariantMap rowValues(const QSqlRecord& record);
inline QVariant field(const QVariantMap& row, const QString& name) { return row.value(name.toLower()); }
// A text column, also when it is stored as a memo (BLOB, UTF-8), without trailing blanks.
QString fieldText(const QVariantMap& row, const QString& name);
std::vector<QVariantMap> allRows(db::Engine& engine, const QString& sql, const QVariantMap& params = {});

// Amounts, dates and numbers as the documents print them (Russian locale).
QString formatMoney(double value, int decimals);
QString formatDate(const QVariant& value);
QString formatNumber(double value, int decimals);

} // namespace velaris::documents
