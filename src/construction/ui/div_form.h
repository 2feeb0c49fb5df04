// "Делим контур": the ends of the new dividing line, and "Деление элемента": the
// point at which an element is split in two.
#pragma once

#include <QDialog>

#include "construction/real_point.h"

class QLineEdit;

namespace velaris {
class Messages;
}

namespace velaris::ui {

class TDivForm : public QDialog {
    Q_OBJECT
public:
    TDivForm(TRealPoint a, TRealPoint b, Messages& messages, QWidget* parent = nullptr);

    TRealPoint A, B; // after OK
    QLineEdit *X1Edit, *Y1Edit, *X2Edit, *Y2Edit;

    void accept() override;

private:
    Messages& messages_;
};

class TDivElDlg : public QDialog {
    Q_OBJECT
public:
    TDivElDlg(TRealPoint proposed, Messages& messages, QWidget* parent = nullptr);

    TRealPoint Point; // after "Разделить"
    QLineEdit *XEdit, *YEdit;

    void accept() override;

private:
    Messages& messages_;
};

} // namespace velaris::ui
