/*
 * Manages a department's own documents of one chosen type: a list of documents on the left, the
 * parameters of the current one on the right. Choosing a type reloads the list, and choosing a
 * document reloads its parameters. Documents in the list match rows_ by index, and the instance in
 * each row is the key for reading and writing parameters. Parameter edits are stored at once,
 * while template text is edited in a separate window that reports back through its saved signal.
 */
#include "documents/ui/doc_izd_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "documents/ui/edt_form.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

TDocIzdForm::TDocIzdForm(db::Engine& engine, Messages& messages, int department, int centralDepartment, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages), department_(department), central_(centralDepartment)
{
    setWindowTitle(QStringLiteral("Документы"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Тип документов")));
    type_ = new QComboBox;
    // The document type is kept as the entry's data, and currentType reads it back, so the order
    // and wording of the entries can change freely.
    type_->addItem(QStringLiteral("Изделия"), int(dtProducts));
    type_->addItem(QStringLiteral("Статистика"), int(dtStatistics));
    type_->addItem(QStringLiteral("Типовые схемы"), int(dtScheme));
    type_->addItem(QStringLiteral("Складские накладные"), int(dtWarehouseNote));
    top->addWidget(type_);
    top->addStretch();
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* edit = new QPushButton(QStringLiteral("Редактировать документ"));
    top->addWidget(add);
    top->addWidget(edit);
    layout->addLayout(top);

    auto* grids = new QHBoxLayout;
    documents_ = new QTableWidget(0, 1);
    documents_->setHorizontalHeaderLabels({QStringLiteral("Документ")});
    documents_->horizontalHeader()->setStretchLastSection(true);
    documents_->setSelectionBehavior(QAbstractItemView::SelectRows);
    documents_->setSelectionMode(QAbstractItemView::SingleSelection);
    documents_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parameters_ = new QTableWidget(0, 2);
    parameters_->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    parameters_->horizontalHeader()->setStretchLastSection(true);
    grids->addWidget(documents_, 1);
    grids->addWidget(parameters_, 1);
    layout->addLayout(grids);

    // Connected only after the list is filled and both tables exist: adding the first entry
    // already changes the index, and refresh would then use tables not yet created.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(documents_, &QTableWidget::currentCellChanged, this, [this] { showParameters(); });
    connect(add, &QPushButton::clicked, this, [this] { addDocument(); });
    connect(edit, &QPushButton::clicked, this, [this] { editDocument(); });
    connect(parameters_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        const int doc = documents_->currentRow();
        // Only the value column is stored. The flag skips the cells showParameters fills, and the
        // row check covers the case of no current document.
        if (filling_ || column != 1 || doc < 0 || doc >= int(rows_.size()))
            return;
        const QString name = parameters_->item(row, 0)->text();
        QTableWidgetItem* item = parameters_->item(row, 1);
        setParameter(engine_, rows_[doc].instance, name, item->text());
        // Both calls below emit cellChanged. Unblocked, the handler would run again and store the
        // list form of the text in place of the value typed.
        const QSignalBlocker quiet(parameters_);
        item->setData(Qt::UserRole, item->text());
        item->setText(parameterListText(item->text()));
    });
    chooseTemplate = [this](const QStringList& names) {
        bool ok = false;
        const QString name = QInputDialog::getItem(this, QStringLiteral("Шаблон документа"), QStringLiteral("Шаблон"),
                                                   names, 0, false, &ok);
        // -1 stands for a cancelled dialog; addDocument takes any index outside the list as no
        // choice.
        return ok ? int(names.indexOf(name)) : -1;
    };
    refresh();
    resize(760, 420);
}

TEdtForm* TDocIzdForm::editDocument()
{
    const int row = documents_->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return nullptr;
    const InstanceRow& r = rows_[row];
    // The target holds its own copy of the instance, while r points into rows_, which refresh
    // replaces.
    const TemplateTarget target{
        EditorOwner::DepartmentDocuments, currentType(), department_, r.DocNo, r.DocDepNo, r.instance};
    try {
        auto* editor = new TEdtForm(engine_, messages_, target, this);
        // With this form as parent the editor would be embedded in it without the Window flag. The
        // parent still owns it, so it goes when closed or together with the form.
        editor->setWindowFlag(Qt::Window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        // A save for this owner can point the document at a new template of the department.
        // Without the reload rows_ would keep the old number, and the next edit would open the old
        // template.
        connect(editor, &TEdtForm::saved, this, [this] { refresh(); });
        editor->show();
        return editor;
    } catch (const UserError& e) {
        messages_.error(e.text());
        return nullptr;
    }
}

int TDocIzdForm::currentType() const { return type_->currentData().toInt(); }

void TDocIzdForm::refresh()
{
    // rows_ is replaced before the table is resized, as resizing may move the current cell and
    // call showParameters, which indexes rows_.
    rows_ = departmentInstances(engine_, currentType(), department_);
    documents_->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i)
        documents_->setItem(i, 0, new QTableWidgetItem(rows_[i].name));
    if (!rows_.empty())
        documents_->setCurrentCell(0, 0);
    // Changing the type while the first row is current emits no cell change, and an empty list
    // selects nothing. In both cases only this call removes the parameters of the previous
    // document.
    showParameters();
}

void TDocIzdForm::showParameters()
{
    filling_ = true;
    const int doc = documents_->currentRow();
    // With no current document the parameter list is empty, which clears the table.
    const Parameters params =
        doc >= 0 && doc < int(rows_.size()) ? instanceParameters(engine_, rows_[doc].instance) : Parameters();
    parameters_->setRowCount(int(params.size()));
    for (int i = 0; i < int(params.size()); ++i) {
        auto* name = new QTableWidgetItem(params[i].first);
        // The name is read-only because the change handler passes it to setParameter as the key.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        parameters_->setItem(i, 0, name);
        auto* value = new QTableWidgetItem(parameterListText(params[i].second));
        // The cell shows the list form of the value, so the full one is kept beside it as data and
        // as the tooltip.
        value->setData(Qt::UserRole, params[i].second);
        value->setToolTip(params[i].second);
        parameters_->setItem(i, 1, value);
    }
    filling_ = false;
}

void TDocIzdForm::addDocument()
{
    // Templates are offered by the central department, but the new document is added to the
    // current one; it refers to its template by number and department together.
    const auto templates = offeredTemplates(engine_, currentType(), central_);
    if (templates.empty()) {
        messages_.warn(QStringLiteral("Нет шаблонов документов этого типа"));
        return;
    }
    QStringList names;
    for (const TemplateRow& t : templates)
        names << t.Name;
    const int chosen = chooseTemplate(names);
    if (chosen < 0 || chosen >= int(templates.size()))
        return;
    try {
        addDepartmentInstance(engine_, currentType(), department_, templates[chosen].DocNo, templates[chosen].DepNo);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
    refresh();
    // refresh has made the first document current, so the last one is selected after it. With an
    // empty list the row is -1 and nothing is selected.
    documents_->setCurrentCell(documents_->rowCount() - 1, 0);
}

} // namespace velaris::documents
