// TInvArcForm: "Архив счетов", the modal window that moves whole invoices between the
// working database and an archive directory. The moves and the checks are the
// archive service's (sales/invoice_archive); this window lists, selects and asks.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "sales/invoice_archive.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class Engine;
class TMainData;
} // namespace velaris::db

namespace velaris::ui {

class TInvArcForm : public QDialog {
    Q_OBJECT
public:
    // Asks for the directory, opens the archive and runs the window; returns at once
    // when the directory is not chosen or cannot be an archive (shown why).
    static void Run(QWidget* parent, db::TMainData& data);

    // On an archive already open (tests).
    TInvArcForm(db::TMainData& data, std::unique_ptr<db::Engine> archive, QWidget* parent = nullptr);
    ~TInvArcForm() override;

    QTabWidget* Tabs() const { return tabs_; }
    QTableWidget* Grid(int tab) const { return grids_[size_t(tab)]; }
    db::Engine& Archive() const { return *archive_; }

    // "Выделить", "Отменить выделение", "Перенести в архив", "Достать из архива".
    void Select();
    void ClearSelection();
    void MoveToArchive();
    void RestoreFromArchive();
    void Refresh();

protected:
    void done(int result) override;

private:
    void fill(int tab, std::vector<sales::InvoiceListRow> rows);
    std::vector<sales::InvoiceKey> chosen(int tab) const;
    void move(int tab);

    db::TMainData& data_;
    std::unique_ptr<db::Engine> archive_;
    int newest_ = 0;
    QTabWidget* tabs_ = nullptr;
    std::vector<QTableWidget*> grids_;
    std::vector<std::vector<sales::InvoiceListRow>> rows_;
    QLineEdit* numberFrom_ = nullptr;
    QLineEdit* numberTo_ = nullptr;
    QLineEdit* depFrom_ = nullptr;
    QLineEdit* depTo_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    QCheckBox* paid_ = nullptr;
    QCheckBox* cancelled_ = nullptr;
    QLabel* status_ = nullptr; // the status line: what packing is doing
};

} // namespace velaris::ui
