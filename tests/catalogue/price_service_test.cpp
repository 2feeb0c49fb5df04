// Price groups and element types on both drivers.
#include "catalogue/price_service.h"

#include <gtest/gtest.h>

#include "catalogue/article_service.h"
#include "catalogue_fixture.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

using PriceServiceTest = test::CatalogueTest;

// Stores groups, articles and types through the services and checks the resulting columns. A
// group's factors reach its articles when the group is stored again, and deleting the group only
// cuts the link. The second test covers waste norms and custom types, which can be deleted only
// once no article uses them.
VELARIS_DB_TEST_P(PriceServiceTest, GroupRepricesItsArticlesAndDeletingItKeepsThePrices)
{
    addArticle(QStringLiteral("IN"), 7);
    addArticle(QStringLiteral("OUT"), 7, 1, 5, 2);
    PriceGroup group{0, QStringLiteral("Фурнитура"), 3, 1.5, 2, 4};
    // The return value is the number of articles repriced: none while the group is empty, and one
    // after IN has joined it. A GroupNo of 0 marks a new group, and the assigned number is written
    // back into the argument.
    EXPECT_EQ(storePriceGroup(engine(), group), 0);
    EXPECT_EQ(group.GroupNo, 1);
    // The base price has to be in place before the group is stored again: 10 * 1.5 gives the deal
    // price 15, and 15 * 2 gives the price 30.
    engine().exec(QStringLiteral("UPDATE TypeProf SET Pr1=10 WHERE Artikl='IN'"));
    setArticleGroup(engine(), QStringLiteral("IN"), group.GroupNo);
    // Joining the group already brings its value 4 to the article, before any repricing.
    EXPECT_EQ(readArticle(engine(), "IN").value("Zapas").toInt(), 4);
    EXPECT_EQ(storePriceGroup(engine(), group), 1);

    const QVariantMap priced = readArticle(engine(), "IN");
    EXPECT_DOUBLE_EQ(priced.value("DealPrice").toDouble(), 15);
    EXPECT_DOUBLE_EQ(priced.value("Price").toDouble(), 30);
    EXPECT_DOUBLE_EQ(priced.value("Ratio").toDouble(), 2);
    EXPECT_DOUBLE_EQ(priced.value("RatA").toDouble(), 1.5);
    // OUT is in no group, so its price of 5 must not move.
    EXPECT_DOUBLE_EQ(readArticle(engine(), "OUT").value("DealPrice").toDouble(), 5);

    PriceGroup second{0, QStringLiteral("Стекло"), 0, 1, 1, 0};
    storePriceGroup(engine(), second);
    EXPECT_EQ(second.GroupNo, 2);
    EXPECT_EQ(priceGroups(engine()).size(), 2u);

    deletePriceGroup(engine(), group.GroupNo);
    const QVariantMap kept = readArticle(engine(), "IN");
    EXPECT_EQ(kept.value("GroupNo").toInt(), 0);
    EXPECT_DOUBLE_EQ(kept.value("Price").toDouble(), 30);
    EXPECT_DOUBLE_EQ(kept.value("DealPrice").toDouble(), 15);
    ASSERT_EQ(priceGroups(engine()).size(), 1u);
    EXPECT_EQ(priceGroups(engine()).front().GroupName, QStringLiteral("Стекло"));

    PriceGroup unnamed;
    EXPECT_THROW(storePriceGroup(engine(), unnamed), UserError);
}

VELARIS_DB_TEST_P(PriceServiceTest, WasteNormsAndCustomTypes)
{
    setWasteNorm(engine(), 2, 7);
    EXPECT_EQ(elementTypes(engine(), false).at(1).TypeOth, 7);
    const int typ = addCustomType(engine(), QStringLiteral("Подоконник"));
    // The list read with false leaves custom types out, so its last entry is still built in and
    // the new type gets the number after it.
    EXPECT_EQ(typ, int(elementTypes(engine(), false).back().TypeNum) + 1);
    addArticle(QStringLiteral("P"), 7);
    // Every row is updated; the only article here is P.
    engine().exec(QStringLiteral("UPDATE TypeProf SET CustTyp=:T"), {{"T", typ}});
    try {
        deleteCustomType(engine(), typ);
        FAIL() << "a used print type was deleted";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Нельзя удалить тип, который используют некоторые комплектующие"));
    }
    // The reference has to be cleared first, otherwise the deletion would be refused again.
    engine().exec(QStringLiteral("UPDATE TypeProf SET CustTyp=0"));
    deleteCustomType(engine(), typ);
    EXPECT_TRUE(elementTypes(engine(), true).empty());
    // A built-in type is never deleted as a custom one.
    deleteCustomType(engine(), 2);
    EXPECT_EQ(elementTypes(engine(), false).at(1).TypeNum, 2);
}

} // namespace

INSTANTIATE_DB_SUITE(PriceServiceTest);
