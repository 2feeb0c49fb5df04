// "Фурнитура" (TFurnForm): the page "Тип" with the fitting types and the sides of the
// current type, the page "Спецификация" with its main rows, the conditions of the
// current main row and its child rows; and TCopyFurn, which copies another type's
// content into the current one.
#pragma once

#include <QDialog>
#include <QWidget>
#include <set>
#include <vector>

#include "catalogue/fitting_catalogue.h"

class QCheckBox;
class QListWidget;
class QTabWidget;
class QTableWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::catalogue::ui {

// "Копирование фурнитуры": the other types to copy from.
class TCopyFurn : public QDialog {
    Q_OBJECT
public:
    TCopyFurn(db::Engine& engine, int furnNo, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The chosen type, 0 when none.
    int chosen() const;

private:
    QListWidget* list_ = nullptr;
    std::vector<FurnTypeRow> sources_;
};

class TFurnForm : public QWidget {
    Q_OBJECT
public:
    enum TypeColumn { tName, tMaxP, tRuchka, tHiden };
    enum SideColumn {
        sSideNo,
        sMinLength,
        sMaxLength,
        sMinAlp,
        sMaxAlp,
        sMinRadius,
        sMaxRadius,
        sMinAl,
        sMaxAl,
        sClockw,
        sStoyka,
        sStoykrep,
        sOs
    };
    enum SpecColumn { cArtikl, cName, cQty, cColor, cSpecial, cMinRuch, cMaxRuch };
    enum ConditionColumn { kSideNo, kMinLength, kMaxLength, kMinAlp, kMaxAlp, kMinRadius, kMaxRadius };

    // Throws UserError "Не могу открыть таблицы данных по фурнитуре" when the tables
    // cannot be read.
    TFurnForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    QTabWidget* pages() const { return pages_; }
    QCheckBox* showDeleted() const { return showDeleted_; }
    QTableWidget* types() const { return types_; }
    QTableWidget* sides() const { return sides_; }
    QTableWidget* mainGrid() const { return main_; }
    QTableWidget* conditionGrid() const { return conditions_; }
    QTableWidget* childGrid() const { return children_; }
    // Tables changed so far, by their numbers.
    const std::set<int>& changedTables() const { return changed_; }

    int currentType() const;
    int currentSpec() const;
    void selectType(int furnNo);

    // Commands.
    void newType();
    void deleteType();
    void newSide();
    void deleteSide();
    void newMainRow();
    void deleteMainRow();
    void newCondition();
    void deleteCondition();
    void newChildRow();
    void deleteChildRow();
    // Copies the content of type `fromFurnNo` into the current type.
    void copyFrom(int fromFurnNo);
    // Opens TCopyFurn; by default it runs modally and answers the chosen type.
    std::function<int(TCopyFurn&)> runCopyDialog;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillTypes(int select);
    void fillSides();
    void fillMain(int select);
    void fillConditions();
    void fillChildren();
    void fillSpecRow(QTableWidget* grid, int row, const FurnSpcRow& e);
    void storeType(int row);
    void storeSideRow(int row);
    void storeSpecRow(QTableWidget* grid, std::vector<FurnSpcRow>& rows, int row);
    void storeConditionRow(int row);
    void updateCaption();
    bool attempt(const std::function<void()>& change, std::initializer_list<int> tables);

    db::Engine& engine_;
    Messages& messages_;
    QTabWidget* pages_ = nullptr;
    QCheckBox* showDeleted_ = nullptr;
    QTableWidget* types_ = nullptr;
    QTableWidget* sides_ = nullptr;
    QTableWidget* main_ = nullptr;
    QTableWidget* conditions_ = nullptr;
    QTableWidget* children_ = nullptr;
    std::vector<FurnTypeRow> typeRows_;
    std::vector<FurndetRow> sideRows_;
    std::vector<FurnSpcRow> mainRows_, childRows_;
    std::vector<FurnStmtRow> conditionRows_;
    std::set<int> changed_;
    bool filling_ = false;
};

} // namespace velaris::catalogue::ui
