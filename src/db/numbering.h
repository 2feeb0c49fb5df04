// Numbers of new invoices and of the numbers shown to clients.
#pragma once

#include <QString>

namespace velaris {
class Messages;
}

namespace velaris::db {

class Engine;

// Invoice kinds (Invoices.TermPaym).
namespace payment_kind {
inline constexpr int Settlement = 0; // "Расчет"
inline constexpr int NonCash = 1;    // "Без.нал."
inline constexpr int Measuring = 2;  // "Замер"
} // namespace payment_kind

// Department, invoice and product numbers are checked against their columns' ranges
// before anything is written (SQLite would store a number the server refuses, the
// server would refuse it midway): throw UserError naming the range.
void requireDepartmentNumber(long long department);
void requireInvoiceNumber(long long invoice);
void requireProductNumber(long long product);

// Appends a new invoice of `department` for `employee`: number `wanted`, or the
// department's largest number + 1 when `wanted` is 0, with the department's default
// letterhead. The number is read and written in one write transaction, so two
// workstations never get the same number. An existing number shows
// "Такой счет уже существует!" and yields 0. Numbers out of range throw UserError.
int newInvoice(Engine& engine, Messages& messages, int department, const QString& employee, int paymentKind,
               int wanted = 0);

// The department's largest shown number (InvN) + 1; 1 when there is none.
int nextShownNumber(Engine& engine, int department);

// The letterhead of a new invoice: the first one made for the department, else the
// first usable by all departments; 0 when there is none.
int defaultLetterhead(Engine& engine, int department);

} // namespace velaris::db
