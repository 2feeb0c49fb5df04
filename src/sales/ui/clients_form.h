// TClientsForm ("Клиенты"): edits the clients of one department and lets the caller
// choose one. TCurenForm ("Валюта"): edits the currencies.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "sales/clients.h"
#include "sales/currencies.h"

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::ui {

class TClientsForm : public QDialog {
    Q_OBJECT
public:
    // `startClient` above 0 positions on that client, 0 starts a new client (in one's
    // own department), -1 does neither. `supplier`: new clients are suppliers.
    TClientsForm(db::TMainData& data, int department, int startClient, bool supplier = false,
                 QWidget* parent = nullptr);

    // The client shown when the dialog closed with "Ок"; 0 after "Отмена".
    int ChosenClient() const { return chosen_; }
    // The search: fills the found list for the template.
    void Search(const QString& pattern);
    // Moves to the n-th client of the department (stores pending changes first).
    void Go(int index);
    void NewClient();
    // Stores pending changes; false when refused (shown why).
    bool StorePending();
    void DeleteCurrent();

    QLineEdit* NameEdit() const { return edits_[0]; }
    QTableWidget* Found() const { return found_; }

    void accept() override;
    void reject() override;

private:
    void reload(int clNum);
    void show(const sales::ClientRow& row);
    sales::ClientRow edited() const;

    db::TMainData& data_;
    sales::ClientBook book_;
    bool supplier_;
    std::vector<sales::ClientRow> rows_;
    int index_ = -1;     // the shown client, -1 for a new one
    bool dirty_ = false; // the shown client was changed
    bool filling_ = false;
    int chosen_ = 0;
    std::vector<QLineEdit*> edits_; // name, town, post code, phone, fax, person, bank, account, bank code
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QRadioButton* buyer_ = nullptr;
    QRadioButton* seller_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QTableWidget* found_ = nullptr;
    std::vector<sales::ClientRow> foundRows_;
};

// The invoice's client dialog: the chosen client number, or -1 after "Отмена".
int ChooseClient(db::TMainData& data, int department, int clNum, QWidget* parent);

class TCurenForm : public QDialog {
    Q_OBJECT
public:
    explicit TCurenForm(db::TMainData& data, QWidget* parent = nullptr);
    ~TCurenForm() override;

    QTableWidget* Grid() const { return grid_; }
    // Adds an empty row (gender 1) stored when it gets a name.
    void NewRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void storeRow(int row);

    db::TMainData& data_;
    std::unique_ptr<sales::CurrencyBook> book_;
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
};

} // namespace velaris::ui
