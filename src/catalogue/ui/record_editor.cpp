/*
 * Builds the form, grid and base window that catalogue windows share. A record set into the form
 * is kept whole, its fields are spread over widgets, and reading it back lays the widget values
 * over the kept row. User edits leave the form as a signal naming the column, while a flag mutes
 * that signal as long as code fills the widgets. The grid functions turn rows into text through
 * one function per column. The base window sends commands through the database guard, remembers
 * whether a write succeeded, and marks its tables when it closes by either route.
 */
#include "catalogue/ui/record_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>

#include "catalogue/changes.h"
#include "db/deletes.h"
#include "db/guarded.h"
#include "platform/messages.h"

namespace velaris::catalogue {

QPushButton* addButton(QHBoxLayout* row, const QString& caption)
{
    auto* b = new QPushButton(caption);
    row->addWidget(b);
    return b;
}

QString ruNumber(double value, int decimals) { return QLocale(QLocale::Russian).toString(value, 'f', decimals); }

QVariant parseNumber(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QChar(0x00A0)).remove(u' ');
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

RecordEditor::RecordEditor(std::vector<Field> fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    for (const Field& f : fields_) {
        QWidget* w = nullptr;
        const QString column = f.column;
        // The column is captured by value since the lambda outlives this loop. The filling_ test
        // matters for check boxes and combo boxes, whose signals also fire when code changes them.
        auto notify = [this, column] {
            if (!filling_)
                emit edited(column);
        };
        switch (f.kind) {
        case Field::Check: {
            auto* box = new QCheckBox(f.caption);
            connect(box, &QCheckBox::toggled, this, notify);
            form->addRow(QString(), box);
            editors_[column] = box;
            // Skips the shared tail below: the box carries its own caption, so its row label stays
            // empty, and it gets no object name.
            continue;
        }
        case Field::Choice: {
            auto* combo = new QComboBox;
            for (const auto& [caption, value] : f.choices)
                combo->addItem(caption, value);
            // Connected only after the items are in, because adding the first item to an empty
            // combo box selects it and would count as an edit.
            connect(combo, &QComboBox::currentIndexChanged, this, notify);
            w = combo;
            break;
        }
        case Field::EditableText: {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            for (const auto& [caption, value] : f.choices)
                combo->addItem(caption, value);
            // Undoes the automatic selection of the first suggestion, so the field starts empty.
            combo->setCurrentIndex(-1);
            connect(combo, &QComboBox::currentTextChanged, this, notify);
            w = combo;
            break;
        }
        default: {
            auto* line = new QLineEdit;
            connect(line, &QLineEdit::textEdited, this, notify);
            w = line;
        }
        }
        w->setObjectName(column);
        form->addRow(f.caption, w);
        editors_[column] = w;
    }
}

QWidget* RecordEditor::editor(const QString& column) const
{
    const auto it = editors_.find(column);
    return it == editors_.end() ? nullptr : it->second;
}

void RecordEditor::setChoices(const QString& column, const Choices& choices)
{
    // The cast gives null for an unknown column as well as for a field that is not a combo box, so
    // both are ignored.
    auto* combo = qobject_cast<QComboBox*>(editor(column));
    if (!combo)
        return;
    // Read before clear(), which loses the selection. The setValue() at the end selects it again,
    // or leaves nothing selected if a Choice no longer offers it.
    const QVariant current = value(column);
    const bool was = filling_;
    filling_ = true;
    combo->clear();
    for (const auto& [caption, v] : choices)
        combo->addItem(caption, v);
    filling_ = was;
    setValue(column, current);
}

void RecordEditor::setValue(const QString& column, const QVariant& value)
{
    // The former flag is put back instead of false, so a call nested in another fill does not
    // unmute the signal too early.
    const bool was = filling_;
    filling_ = true;
    for (const Field& f : fields_) {
        if (f.column != column)
            continue;
        QWidget* w = editor(column);
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setChecked(value.toInt() != 0);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (f.kind == Field::EditableText) {
                combo->setCurrentText(value.toString());
            } else {
                // Values are compared as text, so a stored 3 matches an item holding "3". A null
                // or unoffered value leaves -1, nothing selected; with duplicates the last match
                // wins.
                int index = -1;
                for (int i = 0; i < combo->count(); ++i)
                    if (!value.isNull() && combo->itemData(i).toString() == value.toString())
                        index = i;
                combo->setCurrentIndex(index);
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Null empties the line instead of showing 0. Numbers get up to 12 significant digits
            // without group spaces, so 1234.5 is shown as "1234,5", which parseNumber() reads
            // back.
            if (value.isNull())
                line->clear();
            else if (f.kind == Field::Number)
                line->setText(QLocale(QLocale::Russian).toString(value.toDouble(), 'g', 12).remove(QChar(0xA0)));
            else
                line->setText(value.toString());
        }
    }
    filling_ = was;
}

QVariant RecordEditor::value(const QString& column) const
{
    for (const Field& f : fields_) {
        if (f.column != column)
            continue;
        QWidget* w = editor(column);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            return box->isChecked() ? 1 : 0;
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return f.kind == Field::EditableText ? QVariant(combo->currentText().trimmed()) : combo->currentData();
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            const QString text = line->text().trimmed();
            if (f.kind == Field::Text)
                return text;
            // An empty numeric field is null, not 0. Text that is no number also comes back
            // invalid, so a caller cannot tell the two apart here. An Integer field rounds: "2,6"
            // gives 3.
            if (text.isEmpty())
                return {};
            const QVariant number = parseNumber(text);
            return f.kind == Field::Integer && number.isValid() ? QVariant(qRound(number.toDouble())) : number;
        }
    }
    // A column without a field is answered from the row last given to setRecord().
    return row_.value(column);
}

void RecordEditor::setRecord(const QVariantMap& row)
{
    // A column missing from the row reads as null, so its widget is cleared and nothing of the
    // previous record stays visible.
    row_ = row;
    for (const Field& f : fields_)
        setValue(f.column, row.value(f.column));
}

QVariantMap RecordEditor::record() const
{
    QVariantMap row = row_;
    for (const Field& f : fields_)
        row[f.column] = value(f.column);
    return row;
}

GridColumn column(const QString& caption, const QString& field)
{
    return {caption, [field](const QVariantMap& r) { return r.value(field).toString(); }};
}

GridColumn numberColumn(const QString& caption, const QString& field, int decimals)
{
    // Null gives an empty cell, so a missing number differs from a stored zero, which two decimals
    // show as "0,00".
    return {caption, [field, decimals](const QVariantMap& r) {
                return r.value(field).isNull() ? QString() : ruNumber(r.value(field).toDouble(), decimals);
            }};
}

QTableWidget* makeRowGrid(const std::vector<GridColumn>& columns, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList captions;
    for (const GridColumn& c : columns)
        captions << c.caption;
    grid->setHorizontalHeaderLabels(captions);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void fillRowGrid(QTableWidget* grid, const std::vector<GridColumn>& columns, const std::vector<QVariantMap>& rows)
{
    // Taken before the row count changes, since shrinking the grid can move the current row. The
    // blocker keeps the grid's own signals, such as a changed current cell, from listeners during
    // the refill.
    const int current = grid->currentRow();
    const QSignalBlocker block(grid);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(columns.size()); ++c)
            grid->setItem(r, c, new QTableWidgetItem(columns[size_t(c)].text(rows[size_t(r)])));
    grid->resizeColumnsToContents();
    // Clamping covers both ends: no current row (-1) becomes row 0, and row 4 of a list now three
    // long becomes row 2.
    if (!rows.empty())
        grid->setCurrentCell(std::clamp(current, 0, int(rows.size()) - 1), 0);
}

CatalogueWindow::CatalogueWindow(db::Engine& engine, Messages& messages, std::vector<int> tableNos, QWidget* parent)
    : QDialog(parent), engine_(engine), messages_(messages), tableNos_(std::move(tableNos))
{
    // Closing only hides the window, so changed() can still be asked afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool CatalogueWindow::write(const std::function<void()>& command)
{
    const bool ok = db::guarded(messages_, command);
    if (ok)
        markChanged(); // what readers kept is stale
    // Once set it stays set: a refused command after a successful one must not hide the earlier
    // change.
    changed_ = changed_ || ok;
    return ok;
}

bool CatalogueWindow::read(const std::function<void()>& command) { return db::guarded(messages_, command); }

void CatalogueWindow::inform(const QStringList& messages)
{
    for (const QString& m : messages)
        messages_.warn(m);
}

void CatalogueWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // The mark is set once: QDialog::closeEvent() rejects a visible dialog, which leads into
    // done() below, where the same test would otherwise mark the tables again.
    if (changed_ && !marked_) {
        marked_ = true;
        for (int tableNo : tableNos_)
            db::markTableChanged(engine_, tableNo);
    }
    QDialog::closeEvent(event);
}

void CatalogueWindow::done(int result)
{
    // Accepting or rejecting the dialog comes here without a close event, so the refusal and the
    // marking are needed in this path too. Returning before the base call keeps the window open.
    if (!mayClose())
        return;
    if (changed_ && !marked_) {
        marked_ = true;
        for (int tableNo : tableNos_)
            db::markTableChanged(engine_, tableNo);
    }
    QDialog::done(result);
}

} // namespace velaris::catalogue
