// "Параметры новой рамы": width and height of a new frame.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velaris {
class Messages;
}

namespace velaris::ui {

class TRamaForm : public QDialog {
    Q_OBJECT
public:
    explicit TRamaForm(Messages& messages, QWidget* parent = nullptr);

    // Both rounded to 0.1 mm after OK; 0 after cancel.
    double W = 0;
    double H = 0;
    // Width and height must exceed this (twice the frame profile's width): a smaller
    // frame has its bars overlap and no opening.
    double MinSize = 0;

    QLineEdit* WEdit;
    QLineEdit* HEdit;
    QPushButton* OkButton;

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Messages& messages_;
};

} // namespace velaris::ui
