// Price groups (GroupPr) with their supplier and two ratios that price the group's
// articles, and the element types (TypeEl): waste norms of the built-in types and the
// custom print types.
#pragma once

#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int GroupPrTableNo = 11;
inline constexpr int TypeElTableNo = 26;

struct PriceGroup {
    int GroupNo = 0; // 0: not stored yet
    QString GroupName;
    int GroupPost = 0; // supplier, a Clients.ClNum; 0 = none
    double GroupRat1 = 1;
    double GroupRat2 = 1;
    int Zapas = 0;
};

std::vector<PriceGroup> priceGroups(db::Engine& engine);
// Stores a group (a new one gets the next number, written back into `group`) and
// reprices its articles: RatA = Rat1, Ratio = Rat2, DealPrice = Rat1 × Pr1,
// Price = Rat1 × Rat2 × Pr1. One transaction; returns the number of articles repriced.
int storePriceGroup(db::Engine& engine, PriceGroup& group);
// Detaches the group's articles (GroupNo 0, prices kept) and deletes the group.
void deletePriceGroup(db::Engine& engine, int groupNo);
// Puts an article into a group (0: none); the article takes the group's Zapas.
void setArticleGroup(db::Engine& engine, const QString& artikl, int groupNo);

struct ElementType {
    int TypeNum = 0;
    QString TypeName;
    int TypeOth = 0;  // waste norm
    int TypeCust = 0; // 0 built-in element type, 1 custom print type
};

// The built-in types (custom false) or the custom print types, by number.
std::vector<ElementType> elementTypes(db::Engine& engine, bool custom);
// Only the waste norm of a built-in type is edited.
void setWasteNorm(db::Engine& engine, int typeNum, int wasteNorm);
// A new custom print type: the next TypeNum; returns it.
int addCustomType(db::Engine& engine, const QString& name);
void renameCustomType(db::Engine& engine, int typeNum, const QString& name);
// Refused while an article uses the type for printing.
void deleteCustomType(db::Engine& engine, int typeNum);

} // namespace velaris::catalogue
