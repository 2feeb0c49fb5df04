// An open invoice as JSON: its shown number, state, currency, totals and rows, for
// velaris-cli and scripts.
#pragma once

#include <QJsonObject>

namespace velaris::sales {

class InvoiceSession;

QJsonObject invoiceJson(const InvoiceSession& invoice);

} // namespace velaris::sales
