// The employees and system data windows on both drivers: what they show, and what
// they write when they close.
#include "app/employees_form.h"
#include "app/system_data_form.h"

#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>

using namespace velaris;
using namespace velaris::app;

namespace {

// Every test here builds a form on one shared TMainData, edits the grid model or the line edits,
// and calls accept(), the step expected to write the changes. The outcome is then read back
// through SQL, the data object or the registry instead of from the form. The data object works on
// a second engine, so the SQL checks on the fixture's own engine see only what has really reached
// the database.
class SettingsWindowsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp() only returns from that function, so it
        // has to be tested here; otherwise the schema would be created without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema(QStringLiteral("Иванов И.И."));
        data = std::make_unique<db::TMainData>(messages);
        data->connect(openSecondEngine());
        data->loadRunTimeValues();
        // No log-on runs in these tests, so the current employee is set by hand, to the same name
        // that was given to createSchema().
        data->employee = QStringLiteral("Иванов И.И.");
    }

    int employerInt(const QString& name, const char* column)
    {
        // The column name is joined into the text because SQL cannot bind an identifier, while the
        // employee name is bound. toInt() also turns a null or invalid value into 0.
        return engine()
            .scalar(QStringLiteral("SELECT ") + QString::fromLatin1(column) +
                        QStringLiteral(" FROM Employer WHERE EmployName = :n"),
                    {{"n", name}})
            .toInt();
    }

    // Must stay above data: members are destroyed in reverse order, so messages outlives the
    // TMainData constructed with it.
    RecordingMessages messages;
    std::unique_ptr<db::TMainData> data;
};

VELARIS_DB_TEST_P(SettingsWindowsTest, EmployeesWindowAddsARowWithDefaultRightsAndEditsRights)
{
    TEmployeesForm form(*data);
    QSqlTableModel* model = form.model();
    ASSERT_EQ(model->rowCount(), 1);
    const int name = model->fieldIndex(QStringLiteral("EmployName"));
    const int admin = model->fieldIndex(QStringLiteral("ChangeCac"));
    const int whs = model->fieldIndex(QStringLiteral("Whs"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(model->headerData(name, Qt::Horizontal).toString(), QStringLiteral("Ф.И.О."));
    EXPECT_EQ(model->headerData(admin, Qt::Horizontal).toString(), QStringLiteral("Администратор"));
    EXPECT_TRUE(form.view()->isColumnHidden(model->fieldIndex(QStringLiteral("PKey"))));
    // Rights are check boxes.
    EXPECT_TRUE(model->flags(model->index(0, admin)) & Qt::ItemIsUserCheckable);
    // The model speaks in check states, Qt::Checked being 2 and Qt::Unchecked 0, while the table
    // holds a right as 1 or 0, as the SQL checks after accept() show.
    EXPECT_EQ(model->data(model->index(0, admin), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    const int row = form.addEmployee();
    model->setData(model->index(row, name), QStringLiteral("Новикова Н.Н."));
    EXPECT_EQ(model->data(model->index(row, admin), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(model->data(model->index(row, whs), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Take the warehouse right away from the first employee.
    model->setData(model->index(0, whs), int(Qt::Unchecked), Qt::CheckStateRole);
    // One accept() has to store two changes at once: the inserted row and the edited row 0.
    form.accept();

    const QString added = QStringLiteral("Новикова Н.Н.");
    EXPECT_EQ(employerInt(added, "ChangeCac"), 0);
    for (const char* right : {"NewInv", "PayInv", "OtherInv", "Whs"})
        EXPECT_EQ(employerInt(added, right), 1) << right;
    EXPECT_EQ(employerInt(added, "Department"), 1);
    EXPECT_EQ(employerInt(QStringLiteral("Иванов И.И."), "Whs"), 0);
    // data->employee is the employee of row 0, so the reloaded rights must show the cleared
    // warehouse right and the untouched administrator right.
    ASSERT_TRUE(data->loadRights());
    EXPECT_FALSE(data->rights.warehouse);
    EXPECT_TRUE(data->rights.administrator);
}

VELARIS_DB_TEST_P(SettingsWindowsTest, SystemDataWindowShowsSettingsAndWritesPaths)
{
    Registry& registry = data->registry();
    // Written before the form is built, because the form is expected to show it at once. It is
    // also the one path the test never edits, so it must survive accept() unchanged.
    registry.writeText(Hive::Machine, QString::fromLatin1(reg::BookeepPath), QStringLiteral("/old/book/"));
    TSysDataForm form(*data);
    QSqlTableModel* model = form.model();
    EXPECT_EQ(model->headerData(model->fieldIndex(QStringLiteral("INIItem")), Qt::Horizontal).toString(),
              QStringLiteral("Параметр"));
    QStringList keys;
    for (int r = 0; r < model->rowCount(); ++r)
        keys << model->record(r).value(QStringLiteral("INIItem")).toString().trimmed();
    EXPECT_TRUE(keys.contains(QStringLiteral("Версия")));
    EXPECT_TRUE(keys.contains(QStringLiteral("Отдел")));
    EXPECT_EQ(form.bookeepPathEdit()->text(), QStringLiteral("/old/book/"));

    // A new setting typed into the grid, and new paths.
    const int row = model->rowCount();
    // The old row count is the index just past the last row, so the insert appends: with 5 rows,
    // numbered 0 to 4, the new one is row 5.
    model->insertRow(row);
    model->setData(model->index(row, model->fieldIndex(QStringLiteral("INIItem"))), QStringLiteral("Новый ключ"));
    model->setData(model->index(row, model->fieldIndex(QStringLiteral("INIInt"))), 42);
    form.employerEdit()->setText(QStringLiteral("Петров П.П."));
    form.archivePathEdit()->setText(QStringLiteral("/srv/arc/"));
    form.tempPathEdit()->setText(QStringLiteral("/srv/tmp/"));
    form.basePathEdit()->setText(QStringLiteral("/srv/base/"));
    form.accept();

    EXPECT_EQ(data->readInt(QStringLiteral("Новый ключ")), 42);
    // The employee name is kept per user, whereas the paths belong to the machine.
    EXPECT_EQ(registry.readText(Hive::User, QString::fromLatin1(reg::Employer)), QStringLiteral("Петров П.П."));
    EXPECT_EQ(registry.readText(Hive::Machine, QString::fromLatin1(reg::ArchivePath)), QStringLiteral("/srv/arc/"));
    EXPECT_EQ(registry.readText(Hive::Machine, QString::fromLatin1(reg::TempPath)), QStringLiteral("/srv/tmp/"));
    EXPECT_EQ(registry.readText(Hive::Machine, QString::fromLatin1(reg::MainBasePath)), QStringLiteral("/srv/base/"));
    EXPECT_EQ(registry.readText(Hive::Machine, QString::fromLatin1(reg::BookeepPath)), QStringLiteral("/old/book/"));
}

VELARIS_DB_TEST_P(SettingsWindowsTest, ClosingPostsTheCellStillBeingTyped)
{
    TSysDataForm form(*data);
    form.show();
    QApplication::setActiveWindow(&form);
    // The cell editor needs keyboard focus, which a widget gets only in an active window, so
    // nothing is edited before activation is confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSqlTableModel* model = form.model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->record(r).value(QStringLiteral("INIItem")).toString().trimmed() == QStringLiteral("Отдел"))
            row = r;
    // row stays -1 when no key matches.
    ASSERT_GE(row, 0);
    const QModelIndex cell = model->index(row, model->fieldIndex(QStringLiteral("INIValue")));
    form.view()->setCurrentIndex(cell);
    form.view()->edit(cell);
    // The view creates its editor as a child of the viewport when edit() runs, so the search must
    // follow that call.
    auto* editor = form.view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // The text now exists only in the line edit. No Enter or focus change hands it to the model,
    // so accept() itself must do so before saving.
    editor->setText(QStringLiteral("не дописано"));
    form.accept();
    EXPECT_EQ(data->readText(QStringLiteral("Отдел")), QStringLiteral("не дописано"));
}

} // namespace

INSTANTIATE_DB_SUITE(SettingsWindowsTest);
