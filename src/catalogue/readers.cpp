// The statements of the reference tables and the parsing of their rows. Each table
// has one column list and one function that makes its row from those columns.
#include "catalogue/readers.h"

#include <QSqlQuery>
#include <QVariant>

#include "db/engine.h"

namespace velaris::catalogue {

namespace {

QString text(const QSqlQuery& q, int i) { return db::Engine::readString(q.value(i)); }
// A null column reads as 0 here and in real, so callers cannot tell it from a stored 0.
int integer(const QSqlQuery& q, int i) { return q.value(i).toInt(); }
double real(const QSqlQuery& q, int i) { return q.value(i).toDouble(); }
// Keeps a missing colour from turning into the 0 that toInt would give.
int colour(const QSqlQuery& q, int i) { return q.value(i).isNull() ? UnknownArticleColor : integer(q, i); }

// TypeProf columns under the alias Prof, in the order typeProfAt reads them.
const char* const TypeProfColumns = "Prof.Artikl, Prof.Name, Prof.ElementType, Prof.Optim, Prof.Unit, Prof.Width, "
                                    "Prof.Price, Prof.DealPrice, Prof.SizeB, Prof.SizeF, Prof.Color, Prof.Thickness, "
                                    "Prof.Density, Prof.Hiden";

// Reads 14 columns from i to i + 13 purely by position. A column added to or moved in
// TypeProfColumns needs the same change here, and all statements using the list follow.
TypeProfRow typeProfAt(const QSqlQuery& q, int i)
{
    TypeProfRow r;
    r.Artikl = text(q, i);
    r.Name = text(q, i + 1);
    r.ElementType = integer(q, i + 2);
    r.Optim = integer(q, i + 3);
    r.Unit = integer(q, i + 4);
    r.Width = real(q, i + 5);
    r.Price = real(q, i + 6);
    r.DealPrice = real(q, i + 7);
    r.SizeB = real(q, i + 8);
    r.SizeF = real(q, i + 9);
    r.Color = colour(q, i + 10);
    r.Thickness = integer(q, i + 11);
    r.Density = real(q, i + 12);
    r.Hiden = integer(q, i + 13);
    return r;
}

// The joined TypeProf row at column i; none when the left join found no article.
std::optional<TypeProfRow> joinedAt(const QSqlQuery& q, int i)
{
    // The first joined column is Prof.Artikl, the one the join compares. A matched row cannot have
    // it null, so null means that no article was found.
    if (q.value(i).isNull())
        return std::nullopt;
    return typeProfAt(q, i);
}

// The statement must give TypeProf the alias Prof and mark the place of the columns with %1.
// Statements that insert a second column list call arg themselves.
QString withTypeProf(const char* sql) { return QString::fromLatin1(sql).arg(QLatin1String(TypeProfColumns)); }

// The table name is part of each column because FurnType, which readSystemFurnTypes joins, has a
// FurnNo too.
const char* const SysProfColumns = "SysProf.No1, SysProf.SysNo, SysProf.Artikl, SysProf.Prof, SysProf.Dflt, "
                                   "SysProf.FurnNo, SysProf.Color, SysProf.ArtRuch, SysProf.ArtPetl";

// The start column is a parameter since these nine columns stand first in some statements and
// behind the FurnType columns in another.
SysProfRow sysProfAt(const QSqlQuery& q, int i)
{
    SysProfRow r;
    r.No1 = integer(q, i);
    r.SysNo = integer(q, i + 1);
    r.Artikl = text(q, i + 2);
    r.Prof = integer(q, i + 3);
    r.Dflt = integer(q, i + 4);
    r.FurnNo = integer(q, i + 5);
    r.Color = colour(q, i + 6);
    r.ArtRuch = text(q, i + 7);
    r.ArtPetl = text(q, i + 8);
    return r;
}

// Expects the columns in the order of the SELECT in readConnections, which is the only statement
// using it.
ConnectRow connectAt(const QSqlQuery& q)
{
    ConnectRow r;
    r.ConNo = integer(q, 0);
    r.Name = text(q, 1);
    r.Size1 = real(q, 2);
    // A null counts as true here, unlike in the other fields: null and 1 give true, only a stored
    // 0 gives false.
    r.Biss = q.value(3).isNull() || integer(q, 3) != 0;
    r.Artikl1 = text(q, 4);
    r.Artikl2 = text(q, 5);
    r.MinAlpha = integer(q, 6);
    r.MaxAlpha = integer(q, 7);
    r.OutSide = integer(q, 8);
    r.Hiden = integer(q, 9);
    return r;
}

// Takes columns 0 to 11 of readConspec; the joined article follows at 12.
ConspecRow conspecAt(const QSqlQuery& q)
{
    ConspecRow r;
    r.ConNo = integer(q, 0);
    r.Artikl = text(q, 1);
    r.MinSize = integer(q, 2);
    r.MaxSize = integer(q, 3);
    r.MinRadius = integer(q, 4);
    r.MaxRadius = integer(q, 5);
    r.Ratio = real(q, 6);
    r.MinAlpha = integer(q, 7);
    r.MaxAlpha = integer(q, 8);
    r.Size1 = real(q, 9);
    r.Qty = real(q, 10);
    r.Svarka = integer(q, 11);
    return r;
}

// The names carry no table prefix, so this list suits only statements that read Vkladka alone.
const char* const VkladkaColumns =
    "VklNo, Artikl, Prior, MinRad, MaxRad, MaxLen, MaxS, MaxP, Krep, KrepSht, MinAlp, MaxAlp, Hiden, Name";

VkladkaRow vkladkaAt(const QSqlQuery& q)
{
    VkladkaRow r;
    r.VklNo = integer(q, 0);
    r.Artikl = text(q, 1);
    r.Prior = integer(q, 2);
    r.MinRad = integer(q, 3);
    r.MaxRad = integer(q, 4);
    r.MaxLen = integer(q, 5);
    r.MaxS = real(q, 6);
    r.MaxP = real(q, 7);
    r.Krep = integer(q, 8);
    r.KrepSht = integer(q, 9);
    r.MinAlp = integer(q, 10);
    r.MaxAlp = integer(q, 11);
    r.Hiden = integer(q, 12);
    r.Name = text(q, 13);
    return r;
}

// Takes columns 0 to 21 of readVklSpec, and the joined article starts at 22. A new column has to
// be added in both places and moves that start.
VklSpecRow vklSpecAt(const QSqlQuery& q)
{
    VklSpecRow r;
    r.VklNo = integer(q, 0);
    r.Artikl = text(q, 1);
    r.MinLen = integer(q, 2);
    r.MaxLen = integer(q, 3);
    r.Size1 = real(q, 4);
    r.Ratio = real(q, 5);
    r.Stp = real(q, 6);
    r.Alp = integer(q, 7);
    r.SideStp = real(q, 8);
    r.WidStp = real(q, 9);
    r.Stp1 = real(q, 10);
    r.Alp1 = integer(q, 11);
    r.SideStp1 = real(q, 12);
    r.WidStp1 = real(q, 13);
    r.MinAlp = integer(q, 14);
    r.MaxAlp = integer(q, 15);
    r.Qty = real(q, 16);
    r.Cntr = integer(q, 17);
    r.Cntr1 = integer(q, 18);
    r.Off1 = integer(q, 19);
    r.OnlyEnd = integer(q, 20);
    r.MinStp = integer(q, 21);
    return r;
}

// Six columns, which is why readSystemFurnTypes finds the SysProf part at column 6.
const char* const FurnTypeColumns =
    "FurnType.FurnNo, FurnType.Name, FurnType.SideNum, FurnType.MaxP, FurnType.Ruchka, FurnType.Hiden";

FurnTypeRow furnTypeAt(const QSqlQuery& q, int i)
{
    FurnTypeRow r;
    r.FurnNo = integer(q, i);
    r.Name = text(q, i + 1);
    r.SideNum = integer(q, i + 2);
    r.MaxP = real(q, i + 3);
    r.Ruchka = integer(q, i + 4);
    r.Hiden = integer(q, i + 5);
    return r;
}

FurndetRow furndetAt(const QSqlQuery& q)
{
    FurndetRow d;
    int i = 0;
    // All 14 columns are integers, so the fields are filled through pointers in the order of this
    // list. It has to match the SELECT in readFurndet; a swap of two names would compile and
    // silently exchange their values.
    for (int* field : {&d.FurnNo, &d.SideNo, &d.MinLength, &d.MaxLength, &d.MinAlp, &d.MaxAlp, &d.MinRadius,
                       &d.MaxRadius, &d.Clockw, &d.Stoyka, &d.Stoykrep, &d.Os, &d.MinAl, &d.MaxAl})
        *field = integer(q, i++);
    return d;
}

// Needs FurnSpc under the alias S. The nine columns put the joined article at column 9.
const char* const FurnSpcColumns =
    "S.SpecNo, S.ChldNo, S.FurnNo, S.Artikl, S.Qty, S.FixRuch, S.MinRuch, S.MaxRuch, S.Color";

FurnSpcRow furnSpcAt(const QSqlQuery& q)
{
    FurnSpcRow r;
    r.SpecNo = integer(q, 0);
    r.ChldNo = integer(q, 1);
    r.FurnNo = integer(q, 2);
    r.Artikl = text(q, 3);
    r.Qty = real(q, 4);
    r.FixRuch = integer(q, 5);
    r.MinRuch = integer(q, 6);
    r.MaxRuch = integer(q, 7);
    // Read as a plain integer and not through colour, so a null gives 0 here. A stored -1 is kept;
    // readFurnSpcOfKind treats it as fitting any colour.
    r.Color = integer(q, 8);
    return r;
}

// Filled by position: the eight columns follow the order of the fields in FurnStmtRow. Both
// statements that use it select them in the same order, one with the prefix T.
FurnStmtRow furnStmtAt(const QSqlQuery& q)
{
    return FurnStmtRow{integer(q, 0), integer(q, 1), integer(q, 2), integer(q, 3),
                       integer(q, 4), integer(q, 5), integer(q, 6), integer(q, 7)};
}

// Runs the query to its end and turns each record into one element, in the order the database
// returns them. No records give an empty vector. The parser sees the query standing on the current
// record and must not move it.
template <class Row, class Parse>
std::vector<Row> rows(QSqlQuery q, Parse parse)
{
    std::vector<Row> out;
    while (q.next())
        out.push_back(parse(q));
    return out;
}

} // namespace

// Hidden articles are returned as well; a caller that must not offer them has to test Hiden.
std::optional<TypeProfRow> readTypeProf(db::Engine& engine, const QString& artikl)
{
    QSqlQuery q = engine.query(withTypeProf("SELECT %1 FROM TypeProf Prof WHERE (Prof.Artikl=:Artikl)"),
                               {{QStringLiteral("Artikl"), artikl}});
    if (!q.next())
        return std::nullopt;
    return typeProfAt(q, 0);
}

// `kind` is compared with ElementType. The join gives one entry for each matching SysProf row, so
// an article listed twice in the system appears twice. The order is left to the database.
QStringList readSystemArticles(db::Engine& engine, int sysNo, int kind)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT TYPEPROF.Artikl FROM TYPEPROF , SYSPROF"
                                              " WHERE ((TYPEPROF.ElementType=:Typ) AND (TYPEPROF.Hiden = 0) AND"
                                              " (SYSPROF.SysNo= :SysNo) AND"
                                              " (SYSPROF.Prof=1) AND (SYSPROF.Artikl=TYPEPROF.Artikl))"),
                               {{QStringLiteral("Typ"), kind}, {QStringLiteral("SysNo"), sysNo}});
    QStringList out;
    while (q.next())
        out.append(text(q, 0));
    return out;
}

// Wider than readSystemArticles: Prof may be any positive number, not just 1, and hidden articles
// are included.
std::vector<TypeProfRow> readSystemGlazingBars(db::Engine& engine, int sysNo)
{
    return rows<TypeProfRow>(
        engine.query(withTypeProf("SELECT %1 FROM TypeProf Prof, SysProf"
                                  " WHERE (Prof.ElementType=14) AND (SysProf.Artikl=Prof.Artikl) AND"
                                  "(SysProf.Prof>0) AND (SysProf.SysNo=:SysNo)"),
                     {{QStringLiteral("SysNo"), sysNo}}),
        [](const QSqlQuery& q) { return typeProfAt(q, 0); });
}

// The numbers are fixed in the statement: 5 to 9, 11, 12 and everything above 13 are left out, so
// a type added with a higher number does not show up here.
std::vector<std::pair<int, QString>> readElementKinds(db::Engine& engine)
{
    return rows<std::pair<int, QString>>(
        engine.query(QStringLiteral("SELECT TypeNum, TypeName FROM TypeEl WHERE (TypeNum<=4) OR (TypeNum=10) OR "
                                    "(TypeNum=13) ORDER BY TypeName")),
        [](const QSqlQuery& q) { return std::make_pair(integer(q, 0), text(q, 1)); });
}

// FurnNo=0 leaves out the rows that tie a furniture type to the system, which readSystemFurnTypes
// reads instead. A null in one of the tested columns also drops the row, as SQL does not count
// such a comparison as true.
std::vector<SysProfRow> readDefaultProfiles(db::Engine& engine, int sysNo)
{
    return rows<SysProfRow>(
        engine.query(QStringLiteral("SELECT %1 FROM SysProf "
                                    "WHERE (SysNo=:SysNo) AND (Prof=1) AND (Dflt=1) AND (FurnNo=0) ORDER BY No1")
                         .arg(QLatin1String(SysProfColumns)),
                     {{QStringLiteral("SysNo"), sysNo}}),
        [](const QSqlQuery& q) { return sysProfAt(q, 0); });
}

// Covers all systems at once. The other readers of SysProf ask for Prof=1 or Prof>0, so none of
// them returns these rows.
std::vector<SysProfRow> readProfileSystems(db::Engine& engine)
{
    return rows<SysProfRow>(
        engine.query(
            QStringLiteral("SELECT %1 FROM SysProf WHERE (Prof=0) ORDER BY SysNo").arg(QLatin1String(SysProfColumns))),
        [](const QSqlQuery& q) { return sysProfAt(q, 0); });
}

// The order of the two articles matters: a connection stored for A and B is not found when asked
// for B and A. Both angle limits are inclusive, so a row from 45 to 90 fits 45 as well as 90 but
// not 91. Several rows can fit; sorting by ConNo puts the lowest number first each time.
std::vector<ConnectRow> readConnections(db::Engine& engine, const QString& art1, const QString& art2, int alpha,
                                        int outSide)
{
    return rows<ConnectRow>(
        engine.query(QStringLiteral("SELECT ConNo , Name ,Size1, Biss, Artikl1, Artikl2, MinAlpha, MaxAlpha, "
                                    "OutSide, Hiden"
                                    " FROM  CONNECT"
                                    " WHERE ((Artikl1=:Art1) AND (Artikl2=:Art2) AND (MinAlpha<=:Alp) AND"
                                    " (MaxAlpha>=:Alp) AND (OutSide=:OutS) AND (Hiden=0))"
                                    " ORDER BY ConNo"),
                     {{QStringLiteral("Art1"), art1},
                      {QStringLiteral("Art2"), art2},
                      {QStringLiteral("Alp"), alpha},
                      {QStringLiteral("OutS"), outSide}}),
        connectAt);
}

// The left join keeps a component whose article is not in TypeProf, so callers must expect a line
// without an article. An inner join would drop it without notice.
std::vector<WithArticle<ConspecRow>> readConspec(db::Engine& engine, int conNo)
{
    return rows<WithArticle<ConspecRow>>(
        engine.query(
            withTypeProf("SELECT Con.ConNo, Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                         "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1, Con.Qty, Con.Svarka, %1 "
                         "FROM Conspec Con LEFT JOIN TypeProf Prof ON (Prof.Artikl=Con.Artikl) "
                         "WHERE (Con.ConNo=:ConNo) "
                         "ORDER BY Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                         "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1"),
            {{QStringLiteral("ConNo"), conNo}}),
        [](const QSqlQuery& q) {
            // Column 12 is the first one after the twelve that conspecAt reads.
            return WithArticle<ConspecRow>{conspecAt(q), joinedAt(q, 12)};
        });
}

// Returns all inserts of the article, hidden ones included and without testing limits. The lowest
// Prior comes first, and VklNo settles equal priorities so that the order is stable.
std::vector<VkladkaRow> readVkladka(db::Engine& engine, const QString& artikl)
{
    return rows<VkladkaRow>(
        engine.query(QStringLiteral("SELECT %1 FROM Vkladka WHERE (Artikl=:Artikl) ORDER BY Prior, VklNo")
                         .arg(QLatin1String(VkladkaColumns)),
                     {{QStringLiteral("Artikl"), artikl}}),
        vkladkaAt);
}

// An insert is returned only if all its limits admit the request, with equal values accepted. A
// limit of 0 is taken literally and does not mean unlimited: MaxLen 0 fails for a length of 1.
// With Kr 0, rows with Krep 0 or more pass; with Kr 1 only those with a positive Krep do, and
// KrepSht works the same way. Unlike readVkladka, the result is not sorted by Prior.
std::vector<VkladkaRow> readInsertChoices(db::Engine& engine, const InsertChoiceQuery& r)
{
    return rows<VkladkaRow>(
        engine.query(QStringLiteral("SELECT %1 FROM Vkladka"
                                    " WHERE ((MinRad <= :Rad) AND (Artikl=:Artikl) AND"
                                    "  (MaxRad >= :Rad) AND (MaxLen>=:Len) AND"
                                    "  (MaxAlp >= :Alp) AND (MinAlp<=:Alp) AND"
                                    "  (MaxS>=:S) AND (MaxP>=:P) AND (Hiden=0) AND"
                                    "  ((Krep>0) OR (Krep=:Kr))AND((KrepSht>0) OR (KrepSht=:KrSht)))")
                         .arg(QLatin1String(VkladkaColumns)),
                     {{QStringLiteral("Rad"), r.Rad},
                      {QStringLiteral("Artikl"), r.Artikl},
                      {QStringLiteral("Len"), r.Len},
                      {QStringLiteral("Alp"), r.Alp},
                      {QStringLiteral("S"), r.S},
                      {QStringLiteral("P"), r.P},
                      {QStringLiteral("Kr"), r.Kr},
                      {QStringLiteral("KrSht"), r.KrSht}}),
        vkladkaAt);
}

// Components without a matching article are kept here too. The sorting puts the rows of one
// article next to each other, ordered by their length limits.
std::vector<WithArticle<VklSpecRow>> readVklSpec(db::Engine& engine, int vklNo)
{
    return rows<WithArticle<VklSpecRow>>(
        engine.query(withTypeProf("SELECT V.VklNo, V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, V.Stp, V.Alp, "
                                  "V.SideStp, V.WidStp, V.Stp1, V.Alp1, V.SideStp1, V.WidStp1, V.MinAlp, V.MaxAlp, "
                                  "V.Qty, V.Cntr, V.Cntr1, V.Off1, V.OnlyEnd, V.MinStp, %1 "
                                  "FROM VklSpec V LEFT JOIN TypeProf Prof ON (Prof.Artikl=V.Artikl) "
                                  "WHERE (V.VklNo=:No) ORDER BY V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, "
                                  "V.MinAlp"),
                     {{QStringLiteral("No"), vklNo}}),
        [](const QSqlQuery& q) {
            // 22 is the number of VklSpec columns in front of the article; with a wrong start,
            // values would land in the wrong fields without any error.
            return WithArticle<VklSpecRow>{vklSpecAt(q), joinedAt(q, 22)};
        });
}

// Finds hidden types too, so a type that is no longer offered can still be read by its number.
std::optional<FurnTypeRow> readFurnType(db::Engine& engine, int furnNo)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT %1 FROM FurnType WHERE (FurnNo=:FurnNo)").arg(QLatin1String(FurnTypeColumns)),
        {{QStringLiteral("FurnNo"), furnNo}});
    if (!q.next())
        return std::nullopt;
    return furnTypeAt(q, 0);
}

// MaxP has to reach `weight`: a type with MaxP 80 is returned for 80 and not for 81. There is one
// result for each SysProf row, so a type entered several times in the system, for example with
// different colours, comes back several times.
std::vector<SystemFurnType> readSystemFurnTypes(db::Engine& engine, int sysNo, int sideNum, double weight)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT %1, %2"
                       " FROM FurnType,SYSPROF"
                       " WHERE ((FurnType.Hiden=0)AND(SideNum=:SideNum)AND"
                       "(FurnType.MaxP>=:P)AND"
                       "(SYSPROF.SysNo=:SysNo)AND(SysProf.FurnNo=FurnType.FurnNo) AND"
                       "(SYSPROF.Prof>0)AND(SysProf.FurnNo<>0))")
            .arg(QLatin1String(FurnTypeColumns), QLatin1String(SysProfColumns)),
        {{QStringLiteral("SideNum"), sideNum}, {QStringLiteral("P"), weight}, {QStringLiteral("SysNo"), sysNo}});
    // The records are read to the end before the colour names are fetched, each with a query of
    // its own. ColorName stays empty until then.
    std::vector<SystemFurnType> out = rows<SystemFurnType>(std::move(q), [](const QSqlQuery& r) {
        return SystemFurnType{furnTypeAt(r, 0), sysProfAt(r, 6), {}};
    });
    // Colors.Color is no key: the first name of the colour, as the dialog always showed it.
    for (SystemFurnType& t : out)
        t.ColorName = db::Engine::readString(engine.scalar(QStringLiteral("SELECT Name FROM Colors WHERE Color=:Color"),
                                                           {{QStringLiteral("Color"), t.system.Color}}));
    return out;
}

// One row for each stored side definition, in the order of SideNo. A type without any gives an
// empty vector.
std::vector<FurndetRow> readFurndet(db::Engine& engine, int furnNo)
{
    return rows<FurndetRow>(
        engine.query(QStringLiteral("SELECT FurnNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, "
                                    "MaxRadius, Clockw, Stoyka, Stoykrep, Os, MinAl, MaxAl FROM Furndet "
                                    "WHERE (FurnNo=:FurnNo) ORDER BY SideNo"),
                     {{QStringLiteral("FurnNo"), furnNo}}),
        furndetAt);
}

// Contains the rows with any ChldNo, where readFurnSpcOfKind takes only 0. Sorting by SpecNo and
// then ChldNo gives callers a fixed order.
std::vector<WithArticle<FurnSpcRow>> readFurnSpc(db::Engine& engine, int furnNo)
{
    return rows<WithArticle<FurnSpcRow>>(
        engine.query(QStringLiteral("SELECT %1, %2 FROM FurnSpc S LEFT JOIN TypeProf Prof ON (Prof.Artikl=S.Artikl) "
                                    "WHERE (S.FurnNo=:FurnNo) ORDER BY S.SpecNo, S.ChldNo")
                         .arg(QLatin1String(FurnSpcColumns), QLatin1String(TypeProfColumns)),
                     {{QStringLiteral("FurnNo"), furnNo}}),
        [](const QSqlQuery& q) {
            // Nine FurnSpc columns come first, so the article begins at 9.
            return WithArticle<FurnSpcRow>{furnSpcAt(q), joinedAt(q, 9)};
        });
}

// A row with Color -1 fits whatever colour is asked for: with `color` 7, rows with -1 and with 7
// are returned. The kind is a property of the article, so rows without a matching article drop
// out.
std::vector<WithArticle<FurnSpcRow>> readFurnSpcOfKind(db::Engine& engine, int furnNo, int color, int kind)
{
    return rows<WithArticle<FurnSpcRow>>(
        engine.query(
            QStringLiteral("SELECT %1, %2 FROM FurnSpc S, TypeProf Prof"
                           " WHERE (S.FurnNo=:FurnNo) AND (S.ChldNo=0) AND"
                           "((S.Color=-1)OR(S.Color=:Color))AND"
                           " (Prof.Artikl=S.Artikl)AND(Prof.ElementType=:Kind)")
                .arg(QLatin1String(FurnSpcColumns), QLatin1String(TypeProfColumns)),
            {{QStringLiteral("FurnNo"), furnNo}, {QStringLiteral("Color"), color}, {QStringLiteral("Kind"), kind}}),
        [](const QSqlQuery& q) {
            // The statement requires a matching article, so joinedAt finds one for each row here.
            return WithArticle<FurnSpcRow>{furnSpcAt(q), joinedAt(q, 9)};
        });
}

// Returns only the numbers of the rows whose range holds the height, limits included: 900 to 1100
// fits 900, 1000 and 1100. FixRuch and ChldNo are not tested, so the caller has to do that where
// it matters.
std::vector<int> readFurnSpcForHeight(db::Engine& engine, int furnNo, int height)
{
    return rows<int>(engine.query(QStringLiteral("SELECT SpecNo FROM FurnSpc"
                                                 " WHERE (FurnNo=:FurnNo) AND (MinRuch<=:HRuch) AND"
                                                 "(MaxRuch>=:HRuch)"),
                                  {{QStringLiteral("FurnNo"), furnNo}, {QStringLiteral("HRuch"), height}}),
                     [](const QSqlQuery& q) { return integer(q, 0); });
}

// Reads the conditions of a single specification row, whatever its ChldNo.
std::vector<FurnStmtRow> readFurnStmt(db::Engine& engine, int specNo)
{
    return rows<FurnStmtRow>(
        engine.query(QStringLiteral("SELECT SpecNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius "
                                    "FROM FurnStmt WHERE (SpecNo=:SpecNo) ORDER BY SideNo"),
                     {{QStringLiteral("SpecNo"), specNo}}),
        furnStmtAt);
}

// Fetches the conditions for a whole furniture type in one query, in place of one readFurnStmt
// call for each row. Rows of FurnSpc with a ChldNo other than 0 are left out, so their conditions
// have to be read by SpecNo. Sorting by SpecNo first keeps the sides of one specification
// together, and a caller can split the result where the number changes.
std::vector<FurnStmtRow> readFurnStmtOfType(db::Engine& engine, int furnNo)
{
    return rows<FurnStmtRow>(
        engine.query(QStringLiteral("SELECT T.SpecNo, T.SideNo, T.MinLength, T.MaxLength, T.MinAlp, T.MaxAlp, "
                                    "T.MinRadius, T.MaxRadius FROM FurnStmt T, FurnSpc S "
                                    "WHERE (S.FurnNo=:FurnNo) AND (S.ChldNo=0) AND (T.SpecNo=S.SpecNo) "
                                    "ORDER BY T.SpecNo, T.SideNo"),
                     {{QStringLiteral("FurnNo"), furnNo}}),
        furnStmtAt);
}

} // namespace velaris::catalogue
