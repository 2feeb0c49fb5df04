// A modal grid of articles with one quantity each, typed in place: the minimum
// quantities and the simple stock window are both this. A new row is stored once its
// article and quantity are typed; a refusal is shown and the grid read again.
#pragma once

#include <QDialog>
#include <vector>

class QHBoxLayout;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

struct ArticleRow {
    QString Artikl;
    QString Name;
    QString Unit;
    double qty = 0;
};

class ArticleRowsForm : public QDialog {
    Q_OBJECT
public:
    QTableWidget* grid() const { return grid_; }
    // A new empty row, made current.
    void addRow();
    void deleteCurrent();
    // Whether a row was stored or deleted since the window opened.
    bool changed() const { return changed_; }

protected:
    // `qtyCaption` names the quantity column; `withUnit` adds the unit after it.
    ArticleRowsForm(db::TMainData& data, const QString& title, const QString& qtyCaption, bool withUnit,
                    QWidget* parent);
    virtual std::vector<ArticleRow> read() = 0;
    virtual void store(const QString& oldArtikl, const QString& artikl, double qty) = 0;
    virtual void remove(const QString& artikl) = 0;
    // The row of buttons, for a window's own commands before "Закрыть".
    QHBoxLayout* buttons() const { return buttons_; }
    void reload();

    db::TMainData& data_;

private:
    void edited(int row, int column);

    QTableWidget* grid_;
    QHBoxLayout* buttons_;
    std::vector<ArticleRow> rows_;
    bool withUnit_;
    bool filling_ = false;
    bool changed_ = false;
};

} // namespace velaris::warehouse
