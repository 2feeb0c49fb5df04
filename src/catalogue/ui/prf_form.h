// The article catalogue window (TPrfForm, "Комплектующие"): the grid of articles with
// search and the hidden rows on demand, and the form of the current article with its
// defaults, copy, colour button, rename with the usage question, deletion, the price
// recalculation and the import of a supplier's price list.
#pragma once

#include <QColor>
#include <functional>

#include "catalogue/ui/record_editor.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velaris::catalogue {

class TPrfForm : public CatalogueWindow {
    Q_OBJECT
public:
    TPrfForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    RecordEditor* editor() const { return editor_; }
    QLineEdit* searchField() const { return search_; }
    QCheckBox* showHidden() const { return showHidden_; }
    QPushButton* colourButton() const { return colourButton_; }

    void newArticle();
    void copyArticle();
    bool storeCurrent();
    void deleteCurrent();
    void find();
    void recalculate();
    void chooseColour();
    void chooseCustomType();
    void importPriceList();

    // The colour dialog; by default QColorDialog.
    std::function<QColor(QColor)> askColour;
    // The price list file; by default a file dialog (empty: cancelled).
    std::function<QString()> askPriceList;
    // The print type chosen in the custom types window; by default that window.
    std::function<int(int current)> askCustomType;

private:
    void reload(const QString& select = {});
    void showRow(int row);
    void showColour();
    void fillChoices();

    QTableWidget* grid_;
    RecordEditor* editor_;
    QLineEdit* search_;
    QCheckBox* showHidden_;
    QPushButton* colourButton_;
    std::vector<QVariantMap> rows_;
    QString oldArtikl_; // the stored code of the row in the form; empty for a new one
};

// The 55 × 17 glyph of the colour button: the swatch and a small black triangle.
QPixmap colourGlyph(const QColor& colour);
// A stored 24-bit colour (red in the low byte) as a QColor, and back.
QColor storedColour(int value);
int storedValue(const QColor& colour);

} // namespace velaris::catalogue
