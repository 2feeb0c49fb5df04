// The columns of the schema that hold an article code (a TypeProf.Artikl). The usage
// check and the rename of an article walk exactly this list: a column is here because
// it names an article, not because its name looks like one.
#pragma once

#include <span>

namespace velaris::catalogue {

struct ArticleColumn {
    int tableNo;           // number in the table list
    const char* table;     // table name
    const char* column;    // column holding the article code
    const char* condition; // rows where the column names an article, or nullptr for every row
};

std::span<const ArticleColumn> articleColumns();

} // namespace velaris::catalogue
