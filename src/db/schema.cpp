// The table list, the index list and the upgrade statements, and look-ups over
// the schema lists.
#include "db/schema.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace velaris::db {

namespace {

// The position in this list is the table's number: the exchange, the backup and
// the table-changed mark refer to tables by it, so the order never changes.
constexpr TableDef tableList[] = {
    {1, "Blankfr"},   {2, "Clientch"},  {3, "Clients"},   {4, "Connect"},   {5, "Conspec"},   {6, "Curency"},
    {7, "Docs"},      {8, "ArtChn"},    {9, "DopWork"},   {10, "Employer"}, {11, "GroupPr"},  {12, "Furndet"},
    {13, "FurnSpc"},  {14, "FurnStmt"}, {15, "FurnType"}, {16, "Invoices"}, {17, "DepChng"},  {18, "InvSpec"},
    {19, "OrdCnstr"}, {20, "OrdCons"},  {21, "OrdGl"},    {22, "Ords"},     {23, "OrdSpec"},  {24, "SysIni"},
    {25, "SysProf"},  {26, "TypeEl"},   {27, "TypeProf"}, {28, "Unit"},     {29, "Vkladka"},  {30, "VklSpec"},
    {31, "Whs"},      {32, "MoveWhs"},  {33, "SpcMvWh"},  {34, "InvDocs"},  {35, "InvParam"}, {36, "MinWhs"},
    {37, "OrdWhsSp"}, {38, "OrdWhs"},   {39, "Colors"},   {40, "GrpChang"}, {41, "GrpClr"},   {42, "TblUss"},
    {43, "DelDocs"},  {44, "TypSch"},   {45, "Paymnt"},   {46, "ChnInf"},   {47, "OffWhs"},
};

constexpr IndexDef indexList[] = {
    {3, "ClNames", "ClName,ClNum,ClDep"},
    {4, "Arts", "Artikl1,Artikl2"},
    {4, "PrnCon", "ParentCon,Artikl1,Artikl2"},
    {13, "Furn", "FurnNo,Artikl"},
    {16, "InvNm", "InvN,InvNum,Department"},
    {29, "Art", "Artikl,Prior"},
    {29, "Prnt", "ParentVk,Artikl,Prior"},
    {34, "InvDep", "InvNo,DepNo"},
    // The days the invoice list, the archive selection and the statistics filter on.
    {16, "InvDt", "InvDate,InvN"},
    {16, "FinDt", "FinDate,InvN"},
    {45, "PayDt", "PayDate,Curency"},
    {32, "MovDt", "MovDate,Prihod"},
};

// Run in list order when a database is created or rebuilt; a statement runs when
// its tag is -1 or at least the version stored before the rebuild (0 when new).
// A failing statement is skipped, so seed inserts keep rows users have changed.
// Names are left unquoted: both engines then fold them alike.
constexpr UpgradeStatement upgradeList[] = {
    // 1-31: seed data.
    {"INSERT INTO Curency (Curency,CurName,CurShortName,Prec,CurRp,CurMnRp,CurRod) "
     "VALUES (1,'Рубль','руб',0,'рубля','рублей',1)",
     -1},
    {"INSERT INTO Curency (Curency,CurName,CurShortName,Prec,CurRp,CurMnRp,CurRod) "
     "VALUES (2,'Доллар США','$',2,'Доллара США','Долларов США',1)",
     -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (1,'Заполнение',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (2,'Рама',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (3,'Импост',0,0)", -1},
    // The first letter of this name is a Latin C; existing data carries it so.
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (4,'C"
     "творка',0,0)",
     -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (5,'Арматура',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (6,'Прочие профили',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (7,'Другое',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (8,'Фурнитура',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (9,'Аксесуары',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (10,'Штульп',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (11,'Ручка',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (12,'Петля',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (13,'Москитн. сетка',0,0)", -1},
    {"INSERT INTO TypeEl (TypeNum,TypeName,TypeOth,TypeCust) VALUES (14,'Раскладка',0,0)", -1},
    {"DELETE FROM Unit", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (1,'шт.',0)", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (2,'м.',1)", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (3,'кг.',1)", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (4,'кв.м.',2)", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (5,'мл',1)", -1},
    {"INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (6,'компл.',0)", -1},
    {"INSERT INTO SysIni (INIItem,INIInt) VALUES ('Код 1S отд. 1',2)", -1},
    {"INSERT INTO SysIni (INIItem,INIInt) VALUES ('Код 1S отд. 2',21)", -1},
    {"INSERT INTO SysIni (INIItem,INIValue) VALUES ('Пров.склад','Нет')", -1},
    {"INSERT INTO SysIni (INIItem,INIInt) VALUES ('НДС',20)", -1},
    {"INSERT INTO SysIni (INIItem,INIInt) VALUES ('Склад: отдел №',1)", -1},
    {"INSERT INTO SysIni (INIItem,INIValue) VALUES ('Зак.цена в отделе 2','Да')", -1},
    {"INSERT INTO SysIni (INIItem,INIValue) VALUES ('Детальн.прорисовка','Да')", -1},
    {"INSERT INTO SysIni (INIItem,INIValue) VALUES ('Отриц. склад','Нет')", -1},

    // 32-39: repairs of older data. SpecMvWh exists only in databases older than
    // the stock conversion below; elsewhere 32 fails and is skipped.
    {"UPDATE SpecMvWh SET Artikl1=Artikl WHERE Artikl1 IS NULL", -1},
    {"UPDATE InvSpec SET DateUpd=(SELECT Invoices.LastUpd FROM Invoices "
     "WHERE Invoices.InvNum=InvSpec.InvNum AND Invoices.Department=InvSpec.Department) "
     "WHERE DateUpd IS NULL",
     -1},
    // 1 May 1997 0:00, in the form the data layer writes timestamps; PostgreSQL
    // reads the same text as a timestamp.
    {"UPDATE InvSpec SET DateUpd='1997-05-01 00:00:00.000' WHERE DateUpd IS NULL", -1},
    {"INSERT INTO Colors (ColorNo,Color,Name) VALUES (-1,-1,'Нет')", -1},
    {"INSERT INTO FurnSpc (SpecNo, ChldNo,FurnNo) VALUES(0,0,0)", -1},
    {"UPDATE TypeProf SET ClrNo=Color WHERE ClrNo=-2", -1},
    {"UPDATE Colors SET Color=ColorNo WHERE Color=-2", -1},
    {"DELETE FROM TblUss", -1},

    // 40-44: total quantities of specification rows, production state of invoices.
    {"UPDATE OrdSpec SET TotQty=Sqr*Qty WHERE (TotQty=0)AND(Sqr<>0)", 2039},
    {"UPDATE OrdSpec SET TotQty=Len*Qty WHERE (TotQty=0)AND(Len<>0)", 2039},
    {"UPDATE OrdSpec SET TotQty=Qty WHERE TotQty=0", 2039},
    {"UPDATE Invoices SET InvState=2 WHERE (InvState=0)AND EXISTS (SELECT 1 FROM InvSpec "
     "WHERE InvSpec.InvNum=Invoices.InvNum AND InvSpec.Department=Invoices.Department "
     "AND InvSpec.Made>0)",
     2039},
    {"UPDATE DopWork SET NameWork=' ' WHERE (NameWork IS NULL)OR(NameWork='')", 2039},

    // 45-54: the stock lines of SpecMvWh are summed into SpcMvWh (receipts into
    // QtyIn, issues into QtyOut; area, else length, else total quantity), then the
    // balances are rebuilt from posted lines and the old tables dropped. Blank
    // areas, lengths and receipt marks of the old lines count as 0, so no line is
    // left out of every group. On a database without SpecMvWh the statements that
    // read it fail and are skipped.
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "SUM(s.Sqr*s.Qty),0,s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)>0)AND(COALESCE(s.Sqr,0)<>0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "SUM(s.Len*s.Qty),0,s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)>0)AND(COALESCE(s.Sqr,0)=0)AND(COALESCE(s.Len,0)<>0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "SUM(s.TotQty),0,s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)>0)AND(COALESCE(s.Sqr,0)=0)AND(COALESCE(s.Len,0)=0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "0,SUM(s.Sqr*s.Qty),s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)=0)AND(COALESCE(s.Sqr,0)<>0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "0,SUM(s.Len*s.Qty),s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)=0)AND(COALESCE(s.Sqr,0)=0)AND(COALESCE(s.Len,0)<>0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"INSERT INTO SpcMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,QtyIn,QtyOut,Proved) "
     "SELECT s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,"
     "0,SUM(s.TotQty),s.Proved "
     "FROM SpecMvWh s INNER JOIN MoveWhs m ON m.MoveNo=s.MoveNo "
     "WHERE (COALESCE(m.Prihod,0)=0)AND(COALESCE(s.Sqr,0)=0)AND(COALESCE(s.Len,0)=0) "
     "GROUP BY s.MoveNo,s.WhsNo,s.InvNo,s.DepNo,s.OrdNo,s.Artikl,s.Artikl1,s.Proved",
     2041},
    {"Drop Table SpecMvWh", 2041},
    {"insert into whs select WhsNo,Artikl,Sum(QtyIn-QtyOut) as TotQty from SpcMvWh "
     "WHERE (Proved>0) group by whsno,artikl",
     2041},
    {"DELETE FROM Whs WHERE TotQty=0", 2041},
    {"Drop Table Whouse", 2041},

    {"UPDATE TypeProf SET Pack1=1 WHERE Pack1=0", 2043},
    {"UPDATE Ords SET CornX3=CornX2,CornY3=CornY2 WHERE (CornX3=0)AND(CornY3=0)", 2044},
    {"UPDATE DelDocs SET Typ=2 WHERE (Typ=1)AND(OrdNo<>-1)", 2045},
};

} // namespace

std::span<const TableDef> tables() { return tableList; }

std::span<const IndexDef> indexes() { return indexList; }

std::span<const UpgradeStatement> upgradeStatements() { return upgradeList; }

const TableDef* findTable(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const TableDef& table : tableList) {
        if (strcasecmp(table.name, name) == 0)
            return &table;
    }
    return nullptr;
}

std::span<const ColumnDef> columnsOf(int tableNo)
{
    // The column list is grouped by table in table order, so each table's
    // columns are one contiguous run; find the runs once.
    struct Run {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    static const auto runs = [] {
        std::array<Run, std::size(tableList) + 1> result{};
        const auto all = columns();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int no = all[i].tableNo;
            if (no < 1 || no >= static_cast<int>(result.size()))
                continue;
            Run& run = result[no];
            if (run.count == 0)
                run.first = i;
            run.count = i - run.first + 1;
        }
        return result;
    }();
    if (tableNo < 1 || tableNo >= static_cast<int>(runs.size()))
        return {};
    return columns().subspan(runs[tableNo].first, runs[tableNo].count);
}

const ColumnDef* findColumn(int tableNo, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ColumnDef& column : columnsOf(tableNo)) {
        if (strcasecmp(column.name, name) == 0)
            return &column;
    }
    return nullptr;
}

} // namespace velaris::db
