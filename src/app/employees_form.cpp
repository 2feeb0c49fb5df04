/*
 * Shows the employee table in an editable grid, with the rights as check boxes, and saves it when
 * the window closes. EmployerModel translates between the stored numbers and the check boxes; the
 * dialog arranges the columns and adds or removes rows. Edits, new rows and removals collect in
 * the model, and done() sends them to the database together.
 */
#include "app/employees_form.h"

#include "app/grid_edits.h"
#include "db/engine.h"
#include "db/main_data.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace velaris::app {

namespace {

// Ties a database column to its heading. The column name is read as Latin-1 and the title as
// UTF-8, because the titles are Cyrillic.
struct ColumnTitle {
    const char* column;
    const char* title;
    bool right; // shown as a check box
};

// In the order the window shows them.
constexpr ColumnTitle Titles[] = {
    {"EmployName", "Ф.И.О.", false},
    {"Department", "Отдел", false},
    {"Post", "Должность", false},
    {"ChangeCac", "Администратор", true},
    {"Whs", "Работа со складом", true},
    {"NewInv", "Работать со счетами", true},
    {"PayInv", "Изменение оплаченных счетов", true},
    {"OtherInv", "Изменение чужих счетов", true},
};

// The rights columns hold 0/1; the grid shows and edits them as check boxes.
class EmployerModel : public QSqlTableModel {
public:
    using QSqlTableModel::QSqlTableModel;

    // Compares positions found by name, so the order of columns in the table does not matter. A
    // name the table lacks gives -1, which matches no real column.
    bool isRight(int column) const
    {
        for (const ColumnTitle& t : Titles)
            if (t.right && fieldIndex(QString::fromLatin1(t.column)) == column)
                return true;
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QSqlTableModel::flags(index);
        // Without the editable flag the view opens no text editor over a check box. While
        // setData() is writing, the flag is left in place for the base model.
        if (isRight(index.column()) && !writing_)
            f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!isRight(index.column()))
            return QSqlTableModel::data(index, role);
        // A number above 0 counts as checked; NULL converts to 0 and shows as unchecked. The base
        // class is called directly because this override returns nothing for EditRole.
        if (role == Qt::CheckStateRole)
            return QSqlTableModel::data(index, Qt::EditRole).toInt() > 0 ? Qt::Checked : Qt::Unchecked;
        // Keeps the digit 0 or 1 from appearing next to the check box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
        return QSqlTableModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!isRight(index.column()))
            return QSqlTableModel::setData(index, value, role);
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // A click arrives as CheckStateRole with Qt::Checked, which is 2, and is stored as 1. Code
        // that sets a right through EditRole, as addEmployee() does, passes the 0 or 1 itself.
        const int stored = role == Qt::CheckStateRole ? (value.toInt() == Qt::Checked ? 1 : 0) : value.toInt();
        // The base model writes only editable cells; a check box is not one for the view.
        writing_ = true;
        const bool ok = QSqlTableModel::setData(index, stored, Qt::EditRole);
        writing_ = false;
        return ok;
    }

private:
    bool writing_ = false;
};

} // namespace

TEmployeesForm::TEmployeesForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setWindowTitle(QStringLiteral("Сотрудники"));
    model_ = new EmployerModel(this, data_.engine().database());
    // The server folds unquoted names to lower case and the model quotes the name it is given.
    model_->setTable(QStringLiteral("employer"));
    // Holds changes back until submitAll(), so a half-filled new row is not sent while the user
    // moves about the grid.
    model_->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model_->setSort(model_->fieldIndex(QStringLiteral("EmployName")), Qt::AscendingOrder);
    model_->select();

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("EmployerGrid"));
    view_->setModel(model_);
    view_->setColumnHidden(model_->fieldIndex(QStringLiteral("PKey")), true);
    int visual = 0;
    for (const ColumnTitle& t : Titles) {
        const int column = model_->fieldIndex(QString::fromLatin1(t.column));
        model_->setHeaderData(column, Qt::Horizontal, QString::fromUtf8(t.title));
        // Moves the section only on screen: Ф.И.О. goes to place 0, Отдел to place 1 and so on.
        // The model's column numbers stay the same, so fieldIndex() remains valid everywhere else.
        view_->horizontalHeader()->moveSection(view_->horizontalHeader()->visualIndex(column), visual++);
    }
    view_->resizeColumnsToContents();

    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(add, &QPushButton::clicked, this, [this] { addEmployee(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Without a current cell the button does nothing. The removal is only noted in the model
        // and reaches the table when the window closes.
        if (const QModelIndex current = view_->currentIndex(); current.isValid())
            model_->removeRow(current.row());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    resize(860, 420);
}

int TEmployeesForm::addEmployee()
{
    const int row = model_->rowCount();
    model_->insertRow(row);
    // setData() is called with its default EditRole, so the rights go through the override in
    // EmployerModel and are written as plain numbers.
    auto set = [&](const char* column, const QVariant& value) {
        model_->setData(model_->index(row, model_->fieldIndex(QString::fromLatin1(column))), value);
    };
    set("Department", data_.department);
    set("ChangeCac", 0);
    // A new employee starts with all the listed rights except administrator, which is set to 0
    // above.
    for (const char* right : {"NewInv", "PayInv", "OtherInv", "Whs"})
        set(right, 1);
    // Puts the cursor on the name, which is left empty for the user to type.
    view_->setCurrentIndex(model_->index(row, model_->fieldIndex(QStringLiteral("EmployName"))));
    return row;
}

// QDialog comes here from both accept() and reject(), so leaving with Escape saves the changes
// just as the close button does. The open editor is committed first, since text still being typed
// is not yet in the model. The dialog closes even when saving fails.
void TEmployeesForm::done(int result)
{
    // The window posts what it can; a refused row (say, a duplicate name) is logged.
    commitOpenEditor(view_);
    if (!model_->submitAll())
        qWarning("employees not saved: %s", qPrintable(model_->lastError().text()));
    QDialog::done(result);
}

} // namespace velaris::app
