/*
 * Builds a dialog that edits the sysini table in a grid and this computer's registry values in
 * line edits. Grid changes stay in the model and field changes in the widgets until done() stores
 * both. Accepting and rejecting a QDialog both end in done(), so Escape and the window's close
 * button save just as "Закрыть" does.
 */
#include "app/system_data_form.h"

#include "app/grid_edits.h"
#include "db/engine.h"
#include "db/main_data.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace velaris::app {

TSysDataForm::TSysDataForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setWindowTitle(QStringLiteral("Системные данные"));
    model_ = new QSqlTableModel(this, data_.engine().database());
    // The server folds unquoted names to lower case and the model quotes the name it is given.
    model_->setTable(QStringLiteral("sysini"));
    // Keeps inserted, changed and removed rows in the model until submitAll(); the default
    // strategy would write a row as soon as another one is selected.
    model_->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The sort order takes effect at the next select(), so it is set first. The column lookup
    // ignores case, so "INIItem" finds the lower-case column.
    model_->setSort(model_->fieldIndex(QStringLiteral("INIItem")), Qt::AscendingOrder);
    model_->select();
    const std::pair<const char*, const char*> titles[] = {
        {"INIItem", "Параметр"}, {"INIValue", "Строка"}, {"INIInt", "Число"}, {"INIDate", "Дата"}};
    for (auto [column, title] : titles)
        model_->setHeaderData(model_->fieldIndex(QString::fromLatin1(column)), Qt::Horizontal,
                              QString::fromUtf8(title));

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("SysIniGrid"));
    view_->setModel(model_);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Widths are measured from the loaded rows, so this has to follow select().
    view_->resizeColumnsToContents();

    auto* insert = new QPushButton(QStringLiteral("Добавить"), this);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    connect(insert, &QPushButton::clicked, this, [this] {
        // The row count before the insert is the index of the new row: with 5 rows the new one is
        // row 5.
        const int row = model_->rowCount();
        model_->insertRow(row);
        view_->setCurrentIndex(model_->index(row, 0));
        view_->edit(view_->currentIndex());
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // A row already in the table is only marked for deletion until submitAll(). Without a
        // current cell the button does nothing.
        if (const QModelIndex current = view_->currentIndex(); current.isValid())
            model_->removeRow(current.row());
    });
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(insert);
    gridButtons->addWidget(remove);
    gridButtons->addStretch();

    auto* form = new QFormLayout;
    employer_ = pathRow(form, QStringLiteral("Ваше имя"), Hive::User, reg::Employer, false);
    basePath_ = pathRow(form, QStringLiteral("Путь базы данных / сервер"), Hive::Machine, reg::MainBasePath, true);
    bookeepPath_ = pathRow(form, QStringLiteral("Путь базы данных бухгалтерии"), Hive::Machine, reg::BookeepPath, true);
    archivePath_ = pathRow(form, QStringLiteral("Директорий архивации"), Hive::Machine, reg::ArchivePath, true);
    tempPath_ = pathRow(form, QStringLiteral("Директорий временных файлов"), Hive::Machine, reg::TempPath, true);
    // The starting texts of these two fields let done() write them only when they differ; the
    // other three paths are written on each close.
    employerWas_ = employer_->text();
    bookeepWas_ = bookeepPath_->text();

    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(gridButtons);
    layout->addLayout(form);
    layout->addLayout(closeRow);
    resize(760, 560);
}

// The edit is filled from the registry before it is returned, which the constructor relies on when
// it keeps the starting texts.
QLineEdit* TSysDataForm::pathRow(QFormLayout* form, const QString& label, Hive hive, const char* value, bool browse)
{
    auto* edit = new QLineEdit(data_.readRegistry(hive, QString::fromLatin1(value)), this);
    if (!browse) {
        form->addRow(label, edit);
        return edit;
    }
    auto* row = new QHBoxLayout;
    auto* button = new QPushButton(QStringLiteral("Обзор"), this);
    // The lambda outlives this call, so the edit pointer and the label are captured by value.
    connect(button, &QPushButton::clicked, this, [this, edit, label] {
        // A cancelled chooser returns an empty string, and the field then keeps its text.
        const QString dir = QFileDialog::getExistingDirectory(this, label, edit->text());
        if (!dir.isEmpty())
            edit->setText(QDir::toNativeSeparators(dir) + QLatin1Char('/'));
    });
    row->addWidget(edit);
    row->addWidget(button);
    form->addRow(label, row);
    return edit;
}

void TSysDataForm::done(int result)
{
    // Text in an open cell editor has not reached the model yet, so it is committed before
    // submitAll().
    commitOpenEditor(view_);
    if (!model_->submitAll())
        qWarning("settings not saved: %s", qPrintable(model_->lastError().text()));
    if (employer_->text() != employerWas_)
        data_.writeRegistry(Hive::User, QString::fromLatin1(reg::Employer), employer_->text());
    if (bookeepPath_->text() != bookeepWas_)
        data_.writeRegistry(Hive::Machine, QString::fromLatin1(reg::BookeepPath), bookeepPath_->text());
    data_.writeRegistry(Hive::Machine, QString::fromLatin1(reg::MainBasePath), basePath_->text());
    data_.writeRegistry(Hive::Machine, QString::fromLatin1(reg::ArchivePath), archivePath_->text());
    data_.writeRegistry(Hive::Machine, QString::fromLatin1(reg::TempPath), tempPath_->text());
    // Ends the dialog and reports its result, so it comes after the fields have been read and
    // stored.
    QDialog::done(result);
}

} // namespace velaris::app
