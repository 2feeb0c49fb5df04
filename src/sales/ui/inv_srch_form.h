// TInvSrchForm: the invoice list "Счета", a child of the main window's area, with the
// tabs "Временные счета", "Счета" and "Поиск". It shows the invoice list's queries
// and calls its changes; the rules live in sales/invoice_list.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "sales/invoice_list.h"

class QCheckBox;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::ui {

class TInvSrchForm : public QWidget {
    Q_OBJECT
public:
    using AddChild = std::function<QMdiSubWindow*(QWidget*)>;

    // Brings the open list to the front, or opens it; at most one is open.
    static TInvSrchForm* ShowList(QMdiArea* area, db::TMainData& data, const AddChild& addChild = {});

    QTabWidget* Tabs() const { return tabs_; }
    QTableWidget* Grid(int tab) const { return grids_[size_t(tab)]; }
    // Reads the shown tab again.
    void Refresh();
    // The window's place and the grids' column widths, kept between sessions.
    void SaveLayout() const;
    void RestoreLayout();

    // The buttons' actions, on the current row of the shown tab.
    void OpenCurrent();
    void NewInvoice();
    void DeleteCurrent();
    void ToPermanent();
    void ToTemporary();
    void Search();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TInvSrchForm(db::TMainData& data, QMdiArea* area, AddChild addChild);
    QWidget* buildTemporary();
    QWidget* buildPermanent();
    QWidget* buildSearch();
    void fill(int tab, const std::vector<sales::InvoiceListRow>& rows);
    // The invoice of the current row of a tab; false when none.
    bool current(int tab, int& invNum, int& department) const;
    void open(int invNum, int department);
    void onEdited(int tab, int row, int col);
    bool act(const std::function<void()>& action);

    db::TMainData& data_;
    QMdiArea* area_;
    AddChild addChild_;
    QTabWidget* tabs_ = nullptr;
    std::vector<QTableWidget*> grids_;
    std::vector<std::vector<sales::InvoiceListRow>> rows_;
    QCheckBox* showArchived_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* department_ = nullptr;
    QLineEdit* client_ = nullptr;
    QCheckBox* cancelled_ = nullptr;
    QCheckBox* paid_ = nullptr;
    bool searched_ = false;
    bool filling_ = false;
};

} // namespace velaris::ui
