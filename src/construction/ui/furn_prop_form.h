// "Фурнитура": the fitting type, handle, hinges and handle height of one sash, or a
// fixed opening; only fitting types whose side rules fit the sash are offered.
#pragma once

#include <QDialog>
#include <vector>

#include "construction/edit_dialogs.h"
#include "catalogue/fitting_offers.h"
#include "construction/contours.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace velaris {
class Messages;
}

namespace velaris::ui {

class TFurnPropForm : public QDialog {
    Q_OBJECT
public:
    TFurnPropForm(const TFittingsRequest& request, double weight, int sysNo, catalogue::FittingOffers& offers,
                  Messages& messages, QWidget* parent = nullptr);

    TFittingsValues Result; // after OK

    QTableWidget* Grid;
    QComboBox* RuchCombo;
    QComboBox* PetlCombo;
    QRadioButton* Standard;
    QRadioButton* Special;
    QLineEdit* Edit1;

    // The offered fitting types.
    const std::vector<catalogue::FurnTypeOffer>& offered() const { return rows_; }

    void accept() override;
    void fixedOpening(); // "Глухой проем"

private:
    void rowChanged();
    const catalogue::FurnTypeOffer* current() const;
    // The chosen article of a list, else the row's own, else the first of the query.
    std::optional<catalogue::FurnItemOffer> item(QComboBox* box, const QString& rowArticle, int kind) const;

    std::vector<TSashSide> sides_;
    catalogue::SashShape shape_;
    TFittingsValues values_;
    catalogue::FittingOffers& offers_;
    Messages& messages_;
    std::vector<catalogue::FurnTypeOffer> rows_;
    std::vector<catalogue::FurnItemOffer> handles_, hinges_;
};

} // namespace velaris::ui
