// TInvoiceForm: the window of one invoice, a child of the main window's area, with
// the tabs "Изделия", "Аксессуары", "Работы", "Оплата" and "Документы". It shows the
// invoice service's state and calls its operations; the service keeps the rules.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "sales/invoice_session.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::ui {

// The construction editors of the main window's area, as the invoice service sees them.
class AreaEditors : public sales::InvoiceWindows {
public:
    explicit AreaEditors(QMdiArea* area) : area_(area) {}
    bool editorOpen(int invNum, int department, int ordNo) const override;
    void closeEditors(int invNum, int department) override;

private:
    QMdiArea* area_;
};

class TInvoiceForm : public QWidget {
    Q_OBJECT
public:
    using AddChild = std::function<QMdiSubWindow*(QWidget*)>;

    // Opens the window of an invoice in the area; an invoice already shown brings its
    // window to the front. nullptr when the invoice cannot be opened (shown why).
    static TInvoiceForm* Open(QMdiArea* area, db::TMainData& data, int invNum, int department,
                              const AddChild& addChild = {});
    // A new invoice of the kind (0 "Расчет", 1 "Без.нал.", 2 "Замер") and its window.
    static TInvoiceForm* OpenNew(QMdiArea* area, db::TMainData& data, int kind, const AddChild& addChild = {});

    // "Новый счет": the kind chosen with "Расчет", "Без.нал.", "Замер"; -1 when closed.
    static int AskKind(QWidget* parent);

    ~TInvoiceForm() override;

    sales::InvoiceSession& Session() { return *session_; }
    bool SameInvoice(int invNum, int department) const;
    // The product selected on "Изделия", 0 when none.
    int SelectedProduct() const;
    // A new product of this invoice in a construction editor.
    void NewProduct();
    // Opens a product in the editor, view-only with its reason where it cannot change.
    void OpenProduct(int ordNo);
    // Reads everything again and shows it.
    void Refresh();
    // Opens the template editor on the current document of "Документы".
    void editDocument();

    QTabWidget* Tabs() const { return tabs_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TInvoiceForm(db::TMainData& data, QMdiArea* area, std::unique_ptr<sales::InvoiceSession> session);
    // Runs one user action on the service, shows why it failed, then shows the state.
    bool act(const std::function<void()>& action);
    QWidget* buildProducts();
    QWidget* buildAccessories();
    QWidget* buildWorks();
    QWidget* buildPayments();
    QWidget* buildDocuments();
    void showHeader();
    void showProducts();
    void showAccessories();
    void showWorks();
    void showPayments();
    void showDocuments();
    void fillArticles();
    void addAccessory();
    void addWork();
    void addPayment();
    void onProduction(bool on);
    void onPaid(bool on);

    db::TMainData& data_;
    QMdiArea* area_;
    AreaEditors editors_;
    std::unique_ptr<sales::InvoiceSession> session_;
    bool showing_ = false; // filling the controls: their signals are not edits

    QTabWidget* tabs_ = nullptr;
    // Header of the invoice (first tab).
    QComboBox* currency_ = nullptr;
    QLineEdit* ratio_ = nullptr;
    QSpinBox* itemDiscount_ = nullptr;
    QDoubleSpinBox* discountPcnt_ = nullptr;
    QDoubleSpinBox* discountAbs_ = nullptr;
    QLabel* client_ = nullptr;
    QLabel* amount_ = nullptr;
    QCheckBox* nonCash_ = nullptr;
    QCheckBox* cancelled_ = nullptr;
    QCheckBox* paid_ = nullptr;
    QCheckBox* production_ = nullptr;
    QPushButton* deleteInvoice_ = nullptr;
    // Products.
    QTableWidget* products_ = nullptr;
    QSpinBox* productQty_ = nullptr;
    QLabel* productsTotal_ = nullptr;
    // Accessories.
    QTableWidget* accessories_ = nullptr;
    QComboBox* article_ = nullptr;
    QCheckBox* onlyAccessories_ = nullptr;
    QDoubleSpinBox* accQty_ = nullptr;
    QDoubleSpinBox* accLen_ = nullptr;
    QDoubleSpinBox* accWidth_ = nullptr;
    QSpinBox* dopDiscount_ = nullptr;
    QLabel* accessoriesTotal_ = nullptr;
    // Works.
    QTableWidget* works_ = nullptr;
    QLineEdit* workName_ = nullptr;
    QSpinBox* workPercent_ = nullptr;
    QDoubleSpinBox* workAbs_ = nullptr;
    QSpinBox* workDiscount_ = nullptr;
    QLabel* worksTotal_ = nullptr;
    // Payments.
    QTableWidget* payments_ = nullptr;
    QDoubleSpinBox* payAmount_ = nullptr;
    QComboBox* payCurrency_ = nullptr;
    QLineEdit* payRatio_ = nullptr;
    QLineEdit* payType_ = nullptr;
    QLabel* paymentsTotal_ = nullptr;
    // Documents.
    QTableWidget* documents_ = nullptr;
    QComboBox* template_ = nullptr;
    QLineEdit* contNo_ = nullptr;
    QDateEdit* finDate_ = nullptr;
};

} // namespace velaris::ui
