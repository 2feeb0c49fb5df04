// A seeded database with a few articles, for the catalogue service tests.
#pragma once

#include <QVariantMap>

#include "db/engine.h"
#include "support/db_fixture.h"

namespace velaris::test {

// Prepares the schema for each catalogue test and offers shortcuts for seeding and checking rows.
// A derived fixture runs this SetUp first and then builds its own data with addArticle.
// addSentMark and markedChanged work as a pair around the operation under test: one plants a
// ChnInf row for a table number, the other looks for its absence.
class CatalogueTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp ends only that function, so it must be
        // asked for here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    void addArticle(const QString& artikl, int elementType, int clrNo = 1, double dealPrice = 0, double ratio = 1)
    {
        engine().insertRow(QStringLiteral("TypeProf"), {{"Artikl", artikl},
                                                        {"ElementType", elementType},
                                                        {"Name", artikl},
                                                        {"Unit", 1},
                                                        {"ClrNo", clrNo},
                                                        {"DealPrice", dealPrice},
                                                        {"Ratio", ratio},
                                                        {"Price", 0},
                                                        {"Hiden", 0},
                                                        {"GroupNo", 0}});
    }
    int count(const QString& sql, const QVariantMap& params = {})
    {
        return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql, params).toInt();
    }
    // A ChnInf "sent" mark of a whole reference table, removed when the table is marked changed.
    void addSentMark(int tableNo)
    {
        engine().insertRow(QStringLiteral("ChnInf"),
                           {{"ToDep", 2}, {"Typ", 9}, {"InvNo", tableNo}, {"DepNo", 1}, {"OrdNo", 0}});
    }
    // True also when no mark was ever planted, so call addSentMark with the same number
    // beforehand.
    bool markedChanged(int tableNo)
    {
        return count(QStringLiteral("ChnInf WHERE Typ=9 AND InvNo=:T"), {{"T", tableNo}}) == 0;
    }
};

} // namespace velaris::test
