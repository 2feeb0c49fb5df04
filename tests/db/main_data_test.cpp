// The data module on both drivers: run-time values from the settings, rights and
// log-on, and the services bound to the current employee and department.
#include "db/main_data.h"

#include <gtest/gtest.h>

#include "db/engine.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Drives TMainData as the program does: connect, load the run-time values, set or log on an
// employee, then call services that take the employee and department from the module itself. The
// module works on a second connection while the tests prepare and inspect data through engine(),
// so a value read there was really stored by the module. Texts meant for the user end up in
// messages.
class MainDataTest : public test::DbTest {
protected:
    // A data module on its own connection to the test database, as the program has.
    void connectModule() { data.connect(openSecondEngine()); }
    // This member has to stand before data, which is constructed from it; members are built in the
    // order of declaration and destroyed in reverse.
    RecordingMessages messages;
    TMainData data{messages};
};

TEST(MainData, DisconnectedModuleRefusesDatabaseWork)
{
    RecordingMessages messages;
    TMainData data(messages);
    EXPECT_FALSE(data.isConnected());
    // Without connect() there is no engine to hand out, so database access throws
    // SettingsUnavailable instead of returning a default that could be taken for a real setting.
    EXPECT_THROW(data.engine(), SettingsUnavailable);
    EXPECT_THROW(data.readInt(key::Department), SettingsUnavailable);
    EXPECT_FALSE(data.isCentral());
    EXPECT_FALSE(data.rights.invoices || data.rights.administrator || data.rights.warehouse);
}

VELARIS_DB_TEST_P(MainDataTest, RunTimeValuesComeFromTheSettings)
{
    createSchema();
    connectModule();
    ASSERT_TRUE(data.isConnected());
    data.loadRunTimeValues();
    // A fresh schema makes department 1 the own, the central and the warehouse department at once,
    // which is why both questions below are answered with yes.
    EXPECT_EQ(data.department, 1);
    EXPECT_EQ(data.centralDepartment, 1);
    EXPECT_EQ(data.warehouseDepartment, 1);
    EXPECT_TRUE(data.isCentral());
    EXPECT_TRUE(data.keepsStock());
    EXPECT_TRUE(data.detailedDrawing);

    // The own and the warehouse department move to 3 while the central one stays 1. After the
    // reload 3 differs from 1, so the module is not central, but it equals the warehouse
    // department, so stock is still kept.
    data.writeSetting(key::Department, {}, {}, 3);
    data.writeSetting(key::WarehouseDepartment, {}, {}, 3);
    data.writeSetting(key::DetailedDrawing, QStringLiteral("Нет"));
    data.loadRunTimeValues();
    EXPECT_EQ(data.department, 3);
    EXPECT_FALSE(data.isCentral());
    EXPECT_TRUE(data.keepsStock());
    EXPECT_FALSE(data.detailedDrawing);
}

VELARIS_DB_TEST_P(MainDataTest, LogOnSetsTheEmployeeAndLoadsTheRights)
{
    createSchema(QStringLiteral("Администратор"));
    // The row grants only NewInv and OtherInv. Mixed ones and zeros show that rights are read
    // column by column, which a row with everything allowed could not.
    engine().exec(
        QStringLiteral("INSERT INTO Employer (EmployName, Department, ChangeCac, NewInv, PayInv, OtherInv, Whs) "
                       "VALUES ('Кассир', 1, 0, 1, 0, 1, 0)"));
    connectModule();
    ASSERT_TRUE(data.changePassword(QStringLiteral("Кассир"), QStringLiteral("касса")));
    EXPECT_FALSE(data.logOn(QStringLiteral("Кассир"), QStringLiteral("неверно")));
    // A failed log-on must leave no employee behind, because the services act for whoever is named
    // here.
    EXPECT_TRUE(data.employee.isEmpty());

    ASSERT_TRUE(data.logOn(QStringLiteral("Кассир"), QStringLiteral("касса")));
    EXPECT_EQ(data.employee, QStringLiteral("Кассир"));
    EXPECT_TRUE(data.rights.invoices);
    EXPECT_FALSE(data.rights.paidInvoices);
    EXPECT_TRUE(data.rights.otherInvoices);
    EXPECT_FALSE(data.rights.warehouse);
    EXPECT_FALSE(data.rights.administrator);
    EXPECT_TRUE(messages.shown.isEmpty());
}

VELARIS_DB_TEST_P(MainDataTest, UnknownEmployeeHasNoRights)
{
    createSchema(QStringLiteral("Администратор"));
    connectModule();
    // The name is set directly, without logOn(), since loadRights() needs only the name and no
    // password.
    data.employee = QStringLiteral("Администратор");
    ASSERT_TRUE(data.loadRights());
    EXPECT_TRUE(data.rights.administrator);

    // The administrator's rights are still loaded at this point. The failed load has to clear
    // them, or an unknown employee would go on with the rights of the previous one.
    data.employee = QStringLiteral("Уволенный");
    EXPECT_FALSE(data.loadRights());
    EXPECT_FALSE(data.rights.invoices || data.rights.paidInvoices || data.rights.otherInvoices ||
                 data.rights.warehouse || data.rights.administrator);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("В меню Справочники -> Системные данные -> Сотрудник\n"
                                                         "указанной фамилии и инициалов нет в списке сотрудников")});
}

VELARIS_DB_TEST_P(MainDataTest, ServicesWorkForTheCurrentEmployeeAndDepartment)
{
    createSchema(QStringLiteral("Администратор"));
    connectModule();
    data.loadRunTimeValues();
    data.employee = QStringLiteral("Администратор");

    const int invoice = data.newInvoice(payment_kind::NonCash);
    ASSERT_EQ(invoice, 1);
    // The invoice is read over the other connection, so this also shows that newInvoice() has
    // committed it.
    EXPECT_EQ(Engine::readString(
                  engine().scalar(QStringLiteral("SELECT EmployName FROM Invoices WHERE InvNum=1 AND Department=1"))),
              QStringLiteral("Администратор"));
    EXPECT_EQ(data.setLock(invoice, data.department, lock_kind::Invoice), LockResult::Taken);
    EXPECT_EQ(data.setLock(invoice, data.department, lock_kind::Invoice), LockResult::AlreadyHeld);
    EXPECT_EQ(data.lockHolders(), QStringLiteral("Администратор"));
    // The invoice was locked twice, and one call removes the lock whatever its count of holds.
    data.releaseAllLocks();
    EXPECT_EQ(data.lockHolders(), QString());
    EXPECT_TRUE(data.deleteInvoice(invoice, data.department, true));
    data.logDeletion(deleted_kind::Invoice, invoice, -1, data.department);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM DelDocs")).toInt(), 1);
}

} // namespace

INSTANTIATE_DB_SUITE(MainDataTest);
