// The insert and reinforcement catalogue (Vkladka with its components VklSpec): the
// checks before an insert or component is stored, the usage check, deletion with the
// dependent inserts, and the dependent inserts of other colours.
#pragma once

#include <QStringList>
#include <vector>

#include "catalogue/connection_service.h"
#include "catalogue/table_rows.h"

namespace velaris::catalogue {

inline constexpr int VkladkaTableNo = 29;
inline constexpr int VklSpecTableNo = 30;

// Stepping (Stp, Stp1 and their direction fields) applies to fills and mosquito nets;
// glazing bars have both directions always.
bool insertHasStepping(int elementType);

Row newInsert();
Row newInsertComponent();
Row readInsert(db::Engine& engine, int vklNo);
std::vector<Row> mainInserts(db::Engine& engine, bool withHidden);
std::vector<Row> dependentInserts(db::Engine& engine, int mainNo);
std::vector<Row> insertComponents(db::Engine& engine, int vklNo);

// Checks and stores a main insert (a new one when VklNo is 0 or absent). Changing the
// main article of a used insert is refused, as is changing the element type while
// dependent inserts of the old type exist; a type without stepping resets the stepping
// fields of the components. Copies the shared fields into the dependents.
Stored storeInsert(db::Engine& engine, Row insert);
// Checks and stores a dependent insert of `mainNo` and generates its components.
Stored storeDependentInsert(db::Engine& engine, int mainNo, Row insert);

bool isInsertUsed(db::Engine& engine, int vklNo);
// Deletes an insert with its components, a main one with its dependents; refused when
// a product uses it or one of its dependents. One transaction.
void deleteInsert(db::Engine& engine, int vklNo);

QStringList storeInsertComponent(db::Engine& engine, int vklNo, Row component, const Row& old = {});
QStringList deleteInsertComponent(db::Engine& engine, const Row& component);
QStringList regenerateDependentInserts(db::Engine& engine, int mainNo);
QStringList regenerateAllInserts(db::Engine& engine);

} // namespace velaris::catalogue
