// The archive window under the offscreen platform on both drivers: selection by
// bounds (a single clicked row replaced), a refused bound, a move to the archive that
// keeps the newest invoice of the department, the way back, and the packing question.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "sales/invoice_archive.h"
#include "sales/sales_fixture.h"
#include "sales/ui/inv_arc_form.h"

using namespace velaris;
using namespace velaris::test;
using velaris::ui::TInvArcForm;

namespace {

class InvArcFormTest : public SalesTest {
protected:
    void seed()
    {
        prepare();
        data.department = 1;
        for (const auto& [inv, dep] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{4, 1}})
            engine().insertRow(QStringLiteral("Invoices"),
                               {{QStringLiteral("InvNum"), inv},
                                {QStringLiteral("Department"), dep},
                                {QStringLiteral("InvN"), 0},
                                {QStringLiteral("Paid"), 0},
                                {QStringLiteral("InvState"), 0},
                                {QStringLiteral("InvDate"), QDateTime(QDate(2026, 1, inv), QTime(12, 0))}});
    }
    QLineEdit* edit(TInvArcForm& form, int i) { return form.findChildren<QLineEdit*>()[i]; }
    int selected(TInvArcForm& form, int tab) { return int(form.Grid(tab)->selectionModel()->selectedRows().size()); }
    int rows(db::Engine& e) { return e.scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(); }
    QTemporaryDir dir;
};

VELARIS_DB_TEST_P(InvArcFormTest, SelectMoveAndRestore)
{
    seed();
    TInvArcForm form(data, sales::openInvoiceArchive(dir.path(), messages));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Архив счетов"));
    ASSERT_EQ(form.Grid(0)->rowCount(), 4);
    EXPECT_EQ(form.Grid(0)->item(0, 0)->text(), QStringLiteral("Вр. 1/1"));
    EXPECT_EQ(form.Grid(1)->rowCount(), 0);

    // Edits in order: number from, to, department from, to, date from, to.
    form.Grid(0)->selectRow(0); // one clicked row is replaced by the matching ones
    edit(form, 2)->setText(QStringLiteral("2"));
    edit(form, 3)->setText(QStringLiteral("3"));
    form.Select();
    EXPECT_EQ(selected(form, 0), 2);
    edit(form, 0)->setText(QStringLiteral("x"));
    form.Select();
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Вы неправильно ввели номера счетов")));
    edit(form, 0)->clear();

    // Everything of the working database, but the newest invoice of department 1 stays.
    form.Grid(0)->selectAll();
    form.MoveToArchive();
    EXPECT_EQ(rows(engine()), 1);
    EXPECT_EQ(rows(form.Archive()), 3);
    EXPECT_EQ(form.Grid(0)->rowCount(), 1);
    EXPECT_EQ(form.Grid(1)->rowCount(), 3);

    form.Tabs()->setCurrentIndex(1);
    form.Grid(1)->selectRow(1);
    form.Grid(1)->setCurrentCell(1, 0);
    form.Grid(1)->clearSelection(); // none selected: the current row moves
    form.RestoreFromArchive();
    EXPECT_EQ(rows(engine()), 2);
    EXPECT_EQ(rows(form.Archive()), 2);

    messages.script({true});
    form.reject();
    EXPECT_TRUE(messages.asked.contains(QStringLiteral("Упаковать таблицы архива?")));
}

} // namespace

INSTANTIATE_DB_SUITE(InvArcFormTest);
