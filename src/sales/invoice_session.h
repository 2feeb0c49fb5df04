// One open invoice: its lock, its read-only state and every change a salesperson
// makes to it — currency and rate, discounts, products, accessories, works,
// payments, the production and paid marks, making it permanent, deleting it. Used
// by the invoice window and by velaris-cli; shows its messages through Messages
// and refuses what cannot be done with UserError.
//
// No row is held in an edit buffer: each change writes its own columns at once, and
// the invoice amount is written only by the amount service (calc::InvoiceAmount).
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "calc/pricing.h"
#include "documents/document_instances.h"
#include "sales/invoice_rows.h"
#include "sales/invoice_rules.h"

namespace velaris::db {
class Engine;
class TMainData;
} // namespace velaris::db

namespace velaris::sales {

// What the invoice service needs to know of the other windows of the program.
class InvoiceWindows {
public:
    virtual ~InvoiceWindows() = default;
    // Whether a construction editor has a product of the invoice open (any, for -1).
    virtual bool editorOpen(int invNum, int department, int ordNo) const = 0;
    // Closes every construction editor of the invoice.
    virtual void closeEditors(int invNum, int department) = 0;
};

// No editor windows (velaris-cli, tests).
class NoWindows : public InvoiceWindows {
public:
    bool editorOpen(int, int, int) const override { return false; }
    void closeEditors(int, int) override {}
};

// The outcome of "В производстве".
enum class Production {
    Refused, // nothing changed; the box shows the stored state again
    Changed, // production cancelled
    Released, // products released: "Изделия переданы в производство" was shown, the window closes
};

class InvoiceSession {
public:
    // Opens the invoice with its lock (kind 1). Returns nullptr for number 0, when
    // the lock is refused (the refusal was shown) or the invoice does not exist
    // ("Счет не найден!"). The rate rule runs.
    static std::unique_ptr<InvoiceSession> open(db::TMainData& data, InvoiceWindows& windows, int invNum,
                                                int department);
    ~InvoiceSession();
    InvoiceSession(const InvoiceSession&) = delete;
    InvoiceSession& operator=(const InvoiceSession&) = delete;

    // Closing: the amount recomputed if something changed; a temporary invoice
    // without client and payments offered for deletion; the lock released.
    // Returns false when the invoice was deleted.
    bool close();
    bool closed() const { return closed_; }

    // --- The invoice row, as last read.
    const InvoiceRow& row() const { return row_; }
    const CurrencyRow& currency() const { return currency_; }
    int invNum() const { return row_.InvNum; }
    int department() const { return row_.Department; }
    QString caption() const { return invoiceCaption(row_); }
    bool isTemporary() const { return row_.InvN <= 0; }
    bool readOnly() const { return readOnly_; }
    // The rate may be typed: not the base currency and not read-only.
    bool rateEditable() const { return !readOnly_ && row_.Curency != BaseCurrency; }
    int maxMade() const;
    bool productionChecked() const { return sales::productionChecked(maxMade()); }
    bool productionEnabled() const;
    // Reads the row and the currency again and recomputes the read-only state.
    void reload();

    // --- Money.
    calc::InvoiceTotals totals() const;
    // Recomputes and stores the amount; returns the totals.
    calc::InvoiceTotals recomputeAmount();
    // Every product priced again at the invoice's rate and precision, then the amount.
    void reprice();

    // --- Invoice columns (refused on a read-only invoice).
    void setCurrency(int curency);        // rate rule, re-pricing
    void setRatio(double ratio);          // "Курс должен быть больше нуля"; re-pricing
    void setItemDiscount(int percent);    // products
    void setDopDiscount(int percent);     // accessories
    void setDiscountPcnt(double percent); // the whole invoice
    void setDiscountAbs(double amount);   // not more than the total
    void setClient(int clNum);            // 0 when the department has no such client
    void setNote(const QString& note);
    void setValidDays(double days);
    void setBlankNo(int blankNo);
    void setInvDate(const QDateTime& date);
    void setFinDate(const QDateTime& date);
    void setNonCash(bool on);   // TermPaym 1 / 0
    void setCancelled(bool on); // InvState 1 / 0 while below 2
    // Stores the contract number; another invoice with it shows
    // "Договор с таким номером уже существует!" (the value is kept).
    void setContractNumber(const QString& contNo);

    // --- Products (OrdNo ≥ 1; the holder row 0 is not among them).
    std::vector<ProductRow> products() const;
    // A new, empty product row: the next number, quantity 1, price 0. A holder row
    // hands its accessories to it. Returns the number.
    int newProduct();
    // "Введите количество"; Qty rounded to a whole number.
    void setProductQty(int ordNo, double qty);
    void setProductNote(int ordNo, const QString& note);
    // Deletes a product with its construction, logs it and renumbers the rest (the
    // question "Удалить запись?" is the caller's). Returns whether it was deleted.
    bool deleteProduct(int ordNo);
    // Once the invoice has a product, the holder row's accessories move to the first
    // product and the holder row goes (logged as a deleted product 0).
    void adoptHolderRow();
    // Gives the products the numbers 1, 2, 3 … in their order, in one transaction
    // over the construction and specification tables. Refused while an editor of
    // the invoice is open. Returns whether numbers changed.
    bool renumberProducts();

    // --- Accessories (OrdSpec rows with Dop above 0).
    std::vector<AccessoryRow> accessories() const;
    // Unit dimension of an article (Unit.Dimen): 0 pieces, 1 length, 2 area.
    int articleDimension(const QString& artikl) const;
    // The catalogue price of an article (base currency), 0 when unknown.
    double articlePrice(const QString& artikl) const;
    // A new row for the product `ordNo` (0 when none is chosen).
    AccessoryRow newAccessory(int ordNo) const;
    // Checks and stores a row, replacing `old` when given. Fills Sqr and TotQty by the
    // article's unit and moves a row of a missing product to the first product or
    // the holder row.
    void storeAccessory(AccessoryRow& row, const AccessoryRow* old = nullptr);
    void deleteAccessory(const AccessoryRow& row);

    // --- Works.
    std::vector<WorkRow> works() const;
    // "Введите название работы", "Такая работа уже есть в списке"; replaces the work
    // named `oldName` when given.
    void storeWork(const WorkRow& work, const QString& oldName = {});
    void deleteWork(const QString& name);

    // --- Payments.
    std::vector<PaymentRow> payments() const;
    // Now, today, the invoice currency at the invoice's rate (1 in the base currency).
    PaymentRow newPayment() const;
    // Stores a payment (replacing the one of `oldPDate` when valid) and offers to make
    // the invoice permanent. A rate of 0 or below: "Курс должен быть больше нуля".
    void storePayment(PaymentRow payment, const QDateTime& oldPDate = {});
    void deletePayment(const QDateTime& pDate);
    double paidBase() const; // Σ Amnt / Ratio
    QString paymentsText() const;

    // --- Attached documents (InvDocs of kind 1).
    std::vector<documents::InstanceRow> attachments() const;
    // The common templates offered: Def above 0, not hidden, of the central department.
    std::vector<documents::TemplateRow> templates() const;
    // Attaches a template as the next document number with its parameter rows;
    // returns the number.
    int attachTemplate(int docNo, int docDepNo);
    // Deletes an attachment with its parameter rows and its private template.
    void deleteAttachment(int dNo);

    // --- States.
    // Asks "Переместить этот счет в постоянные?" for a temporary invoice; Yes gives it
    // the department's next shown number and today's date. Returns whether it moved.
    bool offerPermanent();
    Production setInProduction(bool on);
    // Checking marks the invoice paid; unchecking needs the right and a Yes. Returns
    // the stored state.
    bool setPaid(bool on);
    // "Удалить счет": temporary invoices only; asks, closes the editors, logs and
    // deletes. Returns whether it was deleted (the session is then closed).
    bool deleteInvoice();

private:
    InvoiceSession(db::TMainData& data, InvoiceWindows& windows, int invNum, int department);
    db::Engine& engine() const;
    Editor editor() const;
    void requireEditable() const;
    // Writes one column of the invoice row with LastUpd = now.
    void writeColumn(const char* column, const QVariant& value);
    void touchProduct(int ordNo);
    void dropEmptyHolderRow();
    double totalBeforeAbsoluteDiscount() const;

    db::TMainData& data_;
    InvoiceWindows& windows_;
    InvoiceRow row_;
    CurrencyRow currency_;
    bool readOnly_ = false;
    bool lockTaken_ = false;
    bool changed_ = false;
    bool closed_ = false;
};

// Discounts in percent must lie within 0–100: "Скидка должна быть от 0 до 100 %".
void checkDiscountPercent(double percent);

// Reads a currency; the base currency's defaults when the row is missing.
CurrencyRow readCurrency(db::Engine& engine, int curency);

} // namespace velaris::sales
