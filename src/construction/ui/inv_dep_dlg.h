// Where a new product is stored on its first calculation (invoice, department,
// product number), or "Новый счет", or "Не сохранять"; and the close query of a
// changed product "Вы изменили изделие !".
#pragma once

#include <QDialog>

class QLineEdit;

namespace velaris {
class Messages;
namespace db {
class Engine;
}
} // namespace velaris

namespace velaris::ui {

class TInvDepDlg : public QDialog {
    Q_OBJECT
public:
    TInvDepDlg(db::Engine& engine, Messages& messages, int department, QWidget* parent = nullptr);

    int InvNo = 1;
    int DepNo = 0;
    int OrdNo = 1;
    bool NoSave = false;

    QLineEdit* InvEdit;
    QLineEdit* DepEdit;
    QLineEdit* OrdEdit;

    void accept() override; // "&Да"
    void newInvoice();      // "Новый счет"
    void noSave();          // "Не сохранять"

private:
    db::Engine& engine_;
    Messages& messages_;
};

class TSaveOrdForm : public QDialog {
    Q_OBJECT
public:
    enum Choice { Recalculate, Cancel, Discard };
    explicit TSaveOrdForm(QWidget* parent = nullptr);
    Choice Chosen = Cancel;
};

} // namespace velaris::ui
