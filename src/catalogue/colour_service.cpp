/*
 * Maintains the colour list, the colour groups and the article replacements with direct SQL on
 * each call, keeping nothing in memory. A group ties together articles that differ by colour:
 * addGroupMember admits a colour and an article once per group, and colourAnalogue relies on that
 * to step from an article to its counterpart in another colour. Replacements are directed pairs of
 * articles of one element type. Operations that first look up a number or a duplicate do so in the
 * same transaction as the insert. Input the user must correct is reported by throwing UserError.
 */
#include "catalogue/colour_service.h"

#include <algorithm>

#include "catalogue/article_service.h"
#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

QStringList strings(QSqlQuery q)
{
    // Collects the first column only, in the order the statement returns it.
    QStringList list;
    while (q.next())
        list << db::Engine::readString(q.value(0));
    return list;
}

} // namespace

std::vector<Colour> colours(db::Engine& engine)
{
    std::vector<Colour> list;
    QSqlQuery q = engine.query(QStringLiteral("SELECT ColorNo, Color, Name FROM Colors ORDER BY ColorNo"));
    while (q.next())
        list.push_back({q.value(0).toInt(), q.value(1).toInt(), db::Engine::readString(q.value(2))});
    return list;
}

QString colourName(db::Engine& engine, int colorNo)
{
    return db::Engine::readString(
        engine.scalar(QStringLiteral("SELECT Name FROM Colors WHERE ColorNo=:No"), {{"No", colorNo}}));
}

int addColour(db::Engine& engine, const QString& name)
{
    // The highest number is read and the new row inserted in one transaction, as the number is
    // only good while no other row takes it.
    db::Transaction transaction(engine);
    // The built-in colours are numbered 0 and below.
    const int colorNo =
        std::max(1, nextNumber(engine, "Colors", QStringLiteral("SELECT Max(ColorNo) as MaxColor from Colors")));
    engine.insertRow(QStringLiteral("Colors"), {{"ColorNo", colorNo}, {"Color", WhiteRgb}, {"Name", name}});
    transaction.commit();
    return colorNo;
}

void storeColour(db::Engine& engine, const Colour& colour)
{
    // The name is cut to 20 characters, so a 25-character name loses its last five. A number
    // without a row updates nothing and raises no error.
    engine.exec(QStringLiteral("UPDATE Colors SET Color=:Color, Name=:Name WHERE ColorNo=:No"),
                {{"Color", colour.Color}, {"Name", colour.Name.left(20)}, {"No", colour.ColorNo}});
}

bool deleteColour(db::Engine& engine, int colorNo)
{
    // Numbers 0 and below belong to the built-in colours, which must stay. False therefore means
    // either a refused colour or one that was not there.
    if (colorNo <= 0)
        return false;
    return engine.exec(QStringLiteral("DELETE FROM Colors WHERE ColorNo=:No"), {{"No", colorNo}}) > 0;
}

std::optional<QString> colourAnalogue(db::Engine& engine, const QString& artikl, int colorNo)
{
    // The table is joined with itself: g1 finds the groups holding the article, g2 their members
    // in the wanted colour. If group 5 holds A in colour 1 and B in colour 3, asking for A in
    // colour 3 gives B.
    const QStringList found = strings(
        engine.query(QStringLiteral("SELECT g2.Artikl FROM GrpChang g1, GrpChang g2 "
                                    "WHERE (g1.Artikl=:Artikl) AND (g2.GrpNo=g1.GrpNo) AND (g2.ColorNo=:ColorNo)"),
                     {{"Artikl", artikl}, {"ColorNo", colorNo}}));
    // Only a single match counts. An article in two groups that both have the colour gives two
    // rows and so no analogue, which is why articlesInSeveralGroups looks for such articles.
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

std::vector<ColourGroup> colourGroups(db::Engine& engine)
{
    std::vector<ColourGroup> list;
    QSqlQuery q = engine.query(QStringLiteral("SELECT GrpNo, Name FROM GrpClr ORDER BY GrpNo"));
    while (q.next())
        list.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1))});
    return list;
}

int addColourGroup(db::Engine& engine, const QString& name)
{
    // The trimmed name serves the check only; the name is stored with its spaces.
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите название группы"));
    db::Transaction transaction(engine);
    const int grpNo = nextNumber(engine, "GrpClr", QStringLiteral("SELECT Max(GrpNo) as MaxGrp from GrpClr"));
    engine.insertRow(QStringLiteral("GrpClr"), {{"GrpNo", grpNo}, {"Name", name}});
    transaction.commit();
    return grpNo;
}

void renameColourGroup(db::Engine& engine, int grpNo, const QString& name)
{
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите название группы"));
    // Only the name changes; members refer to the group by GrpNo and are unaffected.
    engine.exec(QStringLiteral("UPDATE GrpClr SET Name=:Name WHERE GrpNo=:GrpNo"),
                {{"Name", name.left(20)}, {"GrpNo", grpNo}});
}

void deleteColourGroup(db::Engine& engine, int grpNo)
{
    db::Transaction transaction(engine);
    // Members go before their group, in one transaction, so no committed state has members of a
    // group that is gone.
    engine.exec(QStringLiteral("DELETE FROM GrpChang WHERE GrpNo=:GrpNo"), {{"GrpNo", grpNo}});
    engine.exec(QStringLiteral("DELETE FROM GrpClr WHERE GrpNo=:GrpNo"), {{"GrpNo", grpNo}});
    transaction.commit();
}

std::vector<GroupMember> groupMembers(db::Engine& engine, int grpNo)
{
    std::vector<GroupMember> list;
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT ColorNo, Artikl FROM GrpChang WHERE GrpNo=:GrpNo ORDER BY ColorNo"), {{"GrpNo", grpNo}});
    while (q.next())
        list.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1))});
    return list;
}

void addGroupMember(db::Engine& engine, int grpNo, const QString& artikl, std::optional<int> colorNo)
{
    if (artikl.trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите артикул"));
    // Without a given colour the article's own ClrNo is used; an article that is not in TypeProf
    // yields an invalid value, which toInt turns into 0.
    const int colour =
        colorNo ? *colorNo
                : engine.scalar(QStringLiteral("SELECT ClrNo FROM TypeProf WHERE Artikl=:Artikl"), {{"Artikl", artikl}})
                      .toInt();
    db::Transaction transaction(engine);
    // Either match is a clash. If group 4 holds A in colour 2, then A in colour 5 and B in colour
    // 2 are both refused, while B in colour 5 is accepted.
    if (engine
            .scalar(QStringLiteral("SELECT GrpNo FROM GrpChang WHERE (GrpNo=:GrpNo) AND "
                                   "((Artikl=:Artikl) OR (ColorNo=:ColorNo))"),
                    {{"GrpNo", grpNo}, {"Artikl", artikl}, {"ColorNo", colour}})
            .isValid())
        throw UserError(QStringLiteral("Такая строка уже есть в группе!"));
    engine.insertRow(QStringLiteral("GrpChang"), {{"GrpNo", grpNo}, {"ColorNo", colour}, {"Artikl", artikl}});
    transaction.commit();
}

void removeGroupMember(db::Engine& engine, int grpNo, int colorNo)
{
    // The colour is enough to pick the row, since addGroupMember lets a colour into a group only
    // once.
    engine.exec(QStringLiteral("DELETE FROM GrpChang WHERE (GrpNo=:GrpNo) AND (ColorNo=:ColorNo)"),
                {{"GrpNo", grpNo}, {"ColorNo", colorNo}});
}

QStringList articlesInSeveralGroups(db::Engine& engine)
{
    // The join pairs rows of the same article in different groups, and GROUP BY reduces them to
    // one message per article, however many groups it is in. An empty list means there is nothing
    // to report.
    QStringList refusals;
    for (const QString& artikl :
         strings(engine.query(QStringLiteral("SELECT Grp1.Artikl FROM GrpChang Grp1, GrpChang Grp2 "
                                             "WHERE (Grp1.Artikl=Grp2.Artikl) AND (Grp1.GrpNo<>Grp2.GrpNo) "
                                             "GROUP BY Grp1.Artikl"))))
        refusals << QStringLiteral("Артикул ") + artikl +
                        QStringLiteral(" используется в нескольких группах. Оставьте его только в одной группе!");
    return refusals;
}

QStringList replacements(db::Engine& engine, const QString& artikl)
{
    // Only pairs with the article on the left are read, so a pair A, B makes B a replacement of A
    // but not A of B.
    return strings(engine.query(QStringLiteral("SELECT Artikl2 FROM ArtChn WHERE Artikl1=:Artikl ORDER BY Artikl2"),
                                {{"Artikl", artikl}}));
}

QStringList replacementCandidates(db::Engine& engine, const QString& artikl)
{
    // Offers the articles of the same element type except the article itself, matching the type
    // check in addReplacement.
    return strings(engine.query(QStringLiteral("SELECT Artikl FROM TypeProf WHERE (ElementType=:Typ) AND "
                                               "(Artikl<>:Artikl) ORDER BY Artikl"),
                                {{"Typ", elementTypeOf(engine, artikl)}, {"Artikl", artikl}}));
}

void addReplacement(db::Engine& engine, const QString& artikl, const QString& replacement)
{
    if (artikl.isEmpty() || replacement.isEmpty())
        throw UserError(QStringLiteral("Укажите артикул"));
    // Types are compared before the transaction starts, so a mismatch is refused without touching
    // ArtChn.
    if (elementTypeOf(engine, artikl) != elementTypeOf(engine, replacement))
        throw UserError(QStringLiteral("Заменяемый артикул должен быть того же типа элемента"));
    db::Transaction transaction(engine);
    // Only the same pair in the same direction is a duplicate: with A, B stored, B, A can still be
    // added.
    if (engine
            .scalar(QStringLiteral("SELECT Artikl1 FROM ArtChn WHERE (Artikl1=:A1) AND (Artikl2=:A2)"),
                    {{"A1", artikl}, {"A2", replacement}})
            .isValid())
        throw UserError(QStringLiteral("Такая строка уже есть!"));
    engine.insertRow(QStringLiteral("ArtChn"), {{"Artikl1", artikl}, {"Artikl2", replacement}});
    transaction.commit();
}

void removeReplacement(db::Engine& engine, const QString& artikl, const QString& replacement)
{
    // Removes this direction only; a stored reverse pair remains.
    engine.exec(QStringLiteral("DELETE FROM ArtChn WHERE (Artikl1=:A1) AND (Artikl2=:A2)"),
                {{"A1", artikl}, {"A2", replacement}});
}

} // namespace velaris::catalogue
