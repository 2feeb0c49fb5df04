// The stock check at the end of a calculation: with "Пров.склад" on, a stored demo
// product is compared with the free stock and the short articles reach the dialog's
// hook; off, or in a silent run, nothing is shown.
#include <gtest/gtest.h>

#include <QSet>

#include "calc/calc_session.h"
#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "warehouse_fixture.h"

using namespace velaris;
using namespace velaris::calc;

namespace {

class CalcStockCheckTest : public test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        ASSERT_GT(storeDemoProducts(engine(), 1), 0);
        cat = std::make_unique<catalogue::DbCatalogue>(engine());
        izd = std::make_unique<TIzdData>(cat.get(), &dialogs);
        LoadProduct(engine(), TProductKey{0, 1, 2}, *izd, &messages, true);
    }
    std::vector<std::vector<warehouse::Shortage>> runWith(const QString& setting, CalcModes modes = {})
    {
        db::writeSettingText(engine(), db::key::CheckStock, setting);
        CalcSession session(engine(), *izd, {0, 1, 2}, modes, 0, 0, true, messages);
        std::vector<std::vector<warehouse::Shortage>> shown;
        session.onStockShortage = [&](const std::vector<warehouse::Shortage>& list) { shown.push_back(list); };
        EXPECT_TRUE(session.run()) << session.FailText.toStdString();
        return shown;
    }
    RecordingMessages messages;
    HeadlessDialogs dialogs{1};
    std::unique_ptr<catalogue::DbCatalogue> cat;
    std::unique_ptr<TIzdData> izd;
};

} // namespace

VELARIS_DB_TEST_P(CalcStockCheckTest, TheEndOfACalculationListsWhatTheStockLacks)
{
    EXPECT_TRUE(runWith(QStringLiteral("Нет")).empty());
    postedNote(true, "KV70-R", 1000); // the frame profile is in stock, nothing else is

    const auto shown = runWith(QStringLiteral("Да"));
    ASSERT_EQ(shown.size(), 1u);
    QSet<QString> expected;
    QSqlQuery q = engine().query("SELECT DISTINCT Artikl FROM OrdSpec WHERE InvNo=0 AND DepNo=1 AND OrdNo=2");
    while (q.next())
        expected << q.value(0).toString();
    ASSERT_TRUE(expected.contains("KV70-R"));
    expected.remove("KV70-R");
    QSet<QString> listed;
    for (const warehouse::Shortage& s : shown[0]) {
        listed << s.Artikl;
        EXPECT_GT(s.missing, 0) << s.Artikl.toStdString();
    }
    EXPECT_EQ(listed, expected);

    EXPECT_TRUE(runWith(QStringLiteral("да"), CalcModes{true}).empty()); // silent runs show nothing
}

INSTANTIATE_DB_SUITE(CalcStockCheckTest);
