// The client and currency dialogs under the offscreen platform on both drivers: a new
// client from an invoice without one, only in one's own department; the search list
// positions the editor; "Род" typed as text.
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "sales/sales_fixture.h"
#include "sales/ui/clients_form.h"

using namespace velaris;
using namespace velaris::test;

namespace {

using ClientsFormTest = SalesTest;

VELARIS_DB_TEST_P(ClientsFormTest, NewClientFromAnInvoiceAndTheSearch)
{
    prepare();
    engine().exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName, ClPhone, ClTyp) VALUES "
                                 "(1, 1, 'Окна плюс', '111', 0), (2, 1, 'Двери', '222', 0), (1, 2, 'Юг', '333', 0)"));
    {
        // An invoice without client starts a new client; "Ок" stores it and chooses it.
        ui::TClientsForm form(data, 1, 0);
        EXPECT_TRUE(form.NameEdit()->text().isEmpty());
        form.NameEdit()->setText(QStringLiteral("ООО «Рамы»"));
        emit form.NameEdit()->textEdited(form.NameEdit()->text());
        form.accept();
        EXPECT_EQ(form.ChosenClient(), 3);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ClDep=1 AND ClNum=3 AND ClName='ООО «Рамы»'")), 1);
    }
    {
        // Another department's invoice: no new client there, the dialog shows its clients.
        ui::TClientsForm form(data, 2, 0);
        EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Юг"));
        form.reject();
        EXPECT_EQ(form.ChosenClient(), 0);
    }
    {
        ui::TClientsForm form(data, 1, -1);
        form.Search(QStringLiteral("Двер"));
        ASSERT_EQ(form.Found()->rowCount(), 1);
        emit form.Found()->cellDoubleClicked(0, 0);
        EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Двери"));
        form.accept();
        EXPECT_EQ(form.ChosenClient(), 2);
    }
}

VELARIS_DB_TEST_P(ClientsFormTest, CurrencyGenderTypedAsText)
{
    prepare();
    ui::TCurenForm form(data);
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    grid->item(0, 5)->setText(QStringLiteral("жен."));
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("жен."));
    EXPECT_EQ(count(QStringLiteral("SELECT CurRod FROM Curency WHERE Curency=1")), 2);
    grid->item(1, 5)->setText(QStringLiteral("x"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("муж."));
    EXPECT_EQ(count(QStringLiteral("SELECT CurRod FROM Curency WHERE Curency=2")), 1);

    form.NewRow();
    grid->item(2, 0)->setText(QStringLiteral("Евро"));
    EXPECT_EQ(grid->item(2, 6)->text(), QStringLiteral("3"));
    EXPECT_EQ(count(QStringLiteral("SELECT CurRod FROM Curency WHERE Curency=3")), 1);
}

} // namespace

INSTANTIATE_DB_SUITE(ClientsFormTest);
