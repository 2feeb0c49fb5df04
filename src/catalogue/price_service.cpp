/*
 * Reads and edits the price groups in GroupPr and the element types in TypeEl, and carries the
 * effects of a group change over to the articles in TypeProf. Operations made of several dependent
 * statements run in a transaction, the others are single statements. Built-in and custom types
 * share one table and one number sequence, so the statements that change or delete a type also
 * test TypeCust.
 */
#include "catalogue/price_service.h"

#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

std::vector<PriceGroup> priceGroups(db::Engine& engine)
{
    std::vector<PriceGroup> groups;
    QSqlQuery q = engine.query(QStringLiteral(
        "SELECT GroupNo, GroupName, GroupPost, GroupRat1, GroupRat2, Zapas FROM GroupPr ORDER BY GroupNo"));
    while (q.next())
        groups.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1)), q.value(2).toInt(),
                          q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toInt()});
    return groups;
}

// With ratios 0.9 and 1.5, an article whose Pr1 is 100 gets DealPrice 90 and Price 135. Both are
// computed from Pr1, which applyPriceList does not set, so storing a group replaces prices that a
// price list gave to its existing articles.
int storePriceGroup(db::Engine& engine, PriceGroup& group)
{
    if (group.GroupName.trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите наименование прайс-группы"));
    db::Transaction transaction(engine);
    const QVariantMap values{{"GroupName", group.GroupName},
                             {"GroupPost", group.GroupPost},
                             {"GroupRat1", group.GroupRat1},
                             {"GroupRat2", group.GroupRat2},
                             {"Zapas", group.Zapas}};
    int groupNo = group.GroupNo;
    if (groupNo == 0) {
        // Taken inside the transaction that also inserts the row, which keeps reading the maximum
        // and using it together.
        groupNo = nextNumber(engine, "GroupPr", QStringLiteral("SELECT MAX(GROUPNO) as MaxGr FROM GROUPPr"));
        QVariantMap row = values;
        row.insert("GroupNo", groupNo);
        engine.insertRow(QStringLiteral("GroupPr"), row);
    } else {
        QVariantMap params = values;
        params.insert("GroupNo", groupNo);
        engine.exec(QStringLiteral("UPDATE GroupPr SET GroupName=:GroupName, GroupPost=:GroupPost, "
                                   "GroupRat1=:GroupRat1, GroupRat2=:GroupRat2, Zapas=:Zapas WHERE GroupNo=:GroupNo"),
                    params);
    }
    // The server cannot type a product of two parameters: their product is bound.
    const int repriced =
        engine.exec(QStringLiteral("update TypeProf\nset RatA=:Rat1, Ratio=:Rat2, DealPrice=(:Rat1)*Pr1, "
                                   "Price=(:Rat12)*Pr1\nwhere GroupNo=:GrNo"),
                    {{"Rat1", group.GroupRat1},
                     {"Rat2", group.GroupRat2},
                     {"Rat12", group.GroupRat1 * group.GroupRat2},
                     {"GrNo", groupNo}});
    transaction.commit();
    // Written back only after the commit: if storing fails, a new group still has number 0 and can
    // be stored again as new.
    group.GroupNo = groupNo;
    return repriced;
}

void deletePriceGroup(db::Engine& engine, int groupNo)
{
    db::Transaction transaction(engine);
    // The articles are released first, so none refers to a group that is already gone.
    engine.exec(QStringLiteral("update TypeProf\nset GroupNo=0 where GroupNo=:GrNo"), {{"GrNo", groupNo}});
    engine.exec(QStringLiteral("DELETE FROM GroupPr WHERE GroupNo=:GrNo"), {{"GrNo", groupNo}});
    transaction.commit();
}

void setArticleGroup(db::Engine& engine, const QString& artikl, int groupNo)
{
    // Without a matching group, as for 0, the result is empty and Zapas becomes 0. Prices are not
    // recalculated here.
    const int zapas =
        engine.scalar(QStringLiteral("SELECT Zapas FROM GroupPr WHERE GroupNo=:GrNo"), {{"GrNo", groupNo}}).toInt();
    engine.exec(QStringLiteral("UPDATE TypeProf SET GroupNo=:GrNo, Zapas=:Zapas WHERE Artikl=:Artikl"),
                {{"GrNo", groupNo}, {"Zapas", zapas}, {"Artikl", artikl}});
}

std::vector<ElementType> elementTypes(db::Engine& engine, bool custom)
{
    std::vector<ElementType> types;
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT TypeNum, TypeName, TypeOth, TypeCust FROM TypeEl WHERE TypeCust=:Cust ORDER BY TypeNum"),
        {{"Cust", custom ? 1 : 0}});
    while (q.next())
        types.push_back(
            {q.value(0).toInt(), db::Engine::readString(q.value(1)), q.value(2).toInt(), q.value(3).toInt()});
    return types;
}

// The number of a custom type matches no row and changes nothing.
void setWasteNorm(db::Engine& engine, int typeNum, int wasteNorm)
{
    engine.exec(QStringLiteral("UPDATE TypeEl SET TypeOth=:Oth WHERE (TypeNum=:Typ) AND (TypeCust=0)"),
                {{"Oth", wasteNorm}, {"Typ", typeNum}});
}

int addCustomType(db::Engine& engine, const QString& name)
{
    db::Transaction transaction(engine);
    // The maximum is taken over built-in and custom types alike, since both are found by TypeNum.
    const int typeNum = nextNumber(engine, "TypeEl", QStringLiteral("SELECT Max(TypeNum) as MaxNum FROM TypeEl"));
    engine.insertRow(QStringLiteral("TypeEl"),
                     {{"TypeNum", typeNum}, {"TypeName", name}, {"TypeOth", 0}, {"TypeCust", 1}});
    transaction.commit();
    return typeNum;
}

// The name is cut to 20 characters. A built-in type is left untouched, without an error.
void renameCustomType(db::Engine& engine, int typeNum, const QString& name)
{
    engine.exec(QStringLiteral("UPDATE TypeEl SET TypeName=:Name WHERE (TypeNum=:Typ) AND (TypeCust=1)"),
                {{"Name", name.left(20)}, {"Typ", typeNum}});
}

void deleteCustomType(db::Engine& engine, int typeNum)
{
    // A valid value means that at least one article has this number in CustTyp; ElementType is not
    // looked at.
    if (engine.scalar(QStringLiteral("SELECT CustTyp from TypeProf WHERE CustTyp=:Typ"), {{"Typ", typeNum}}).isValid())
        throw UserError(QStringLiteral("Нельзя удалить тип, который используют некоторые комплектующие"));
    engine.exec(QStringLiteral("DELETE FROM TypeEl WHERE (TypeNum=:Typ) AND (TypeCust=1)"), {{"Typ", typeNum}});
}

} // namespace velaris::catalogue
