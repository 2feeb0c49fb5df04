// "Перемещаем элементы и соединения": the shift of a move, typed directly or as the
// new distance from an edge of the product.
#pragma once

#include <QDialog>

#include "construction/edit_dialogs.h"

class QLineEdit;
class QGroupBox;

namespace velaris {
class Messages;
}

namespace velaris::ui {

class TMoveDlg : public QDialog {
    Q_OBJECT
public:
    TMoveDlg(const TMoveRequest& request, Messages& messages, QWidget* parent = nullptr);

    // After OK the shift; (0, 0) after cancel or a conversion error.
    TMoveEntry Result;

    QLineEdit *XEdit, *YEdit;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4; // left, right, bottom, top
    QGroupBox* EdgeGroup;

    void accept() override;
    void reject() override;

private:
    TMoveRequest request_;
    Messages& messages_;
};

} // namespace velaris::ui
