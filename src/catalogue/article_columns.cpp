/*
 * Holds the fixed list that article checks and renames walk, in this order. A table with several
 * article columns has one entry for each, under the same table number. Conditions are SQL text
 * that callers add to their WHERE clause.
 */
#include "catalogue/article_columns.h"

namespace velaris::catalogue {

namespace {

// SysProf rows with Prof 0 are systems: their Artikl is the system's name.
const ArticleColumn columns[] = {
    {4, "Connect", "Artikl1", nullptr},   {4, "Connect", "Artikl2", nullptr},   {5, "Conspec", "Artikl", nullptr},
    {8, "ArtChn", "Artikl1", nullptr},    {8, "ArtChn", "Artikl2", nullptr},    {13, "FurnSpc", "Artikl", nullptr},
    {19, "OrdCnstr", "ArtRuch", nullptr}, {19, "OrdCnstr", "ArtPetl", nullptr}, {22, "Ords", "Artikl", nullptr},
    {23, "OrdSpec", "Artikl", nullptr},   {25, "SysProf", "Artikl", "Prof<>0"}, {25, "SysProf", "ArtRuch", nullptr},
    {25, "SysProf", "ArtPetl", nullptr},  {29, "Vkladka", "Artikl", nullptr},   {30, "VklSpec", "Artikl", nullptr},
    {31, "Whs", "Artikl", nullptr},       {33, "SpcMvWh", "Artikl", nullptr},   {33, "SpcMvWh", "Artikl1", nullptr},
    {36, "MinWhs", "Artikl", nullptr},    {37, "OrdWhsSp", "Artikl", nullptr},  {40, "GrpChang", "Artikl", nullptr},
};

} // namespace

// The array lives as long as the program, so the span may be kept.
std::span<const ArticleColumn> articleColumns() { return columns; }

} // namespace velaris::catalogue
