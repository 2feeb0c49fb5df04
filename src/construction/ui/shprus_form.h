// "Свойства раскладки": article, cell count or step in each direction and the
// alignment of the glazing bars of the selected fills.
#pragma once

#include <QDialog>
#include <vector>

#include "construction/edit_dialogs.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace velaris {
class Messages;
}

namespace velaris::ui {

// One row of the bar-article list.
struct TBarArticle {
    QString Artikl;
    int Color = 0;
    double Width = 0;
};

class TShprusForm : public QDialog {
    Q_OBJECT
public:
    TShprusForm(std::vector<TBarArticle> articles, Messages& messages, QWidget* parent = nullptr);

    TGlazingBarEntry Entry; // Cancel unless "Да" or "Удалить"
    // Every selected fill has a layout already: empty fields keep its values.
    bool AllHaveLayout = true;

    QComboBox* ArtCombo;
    QLineEdit *WQEdit, *WstEdit, *HQEdit, *HStEdit;
    QGroupBox *HAlignGroup, *VAlignGroup;
    QButtonGroup *HAlign, *VAlign;

    void accept() override;

private:
    std::vector<TBarArticle> articles_;
    Messages& messages_;
};

} // namespace velaris::ui
