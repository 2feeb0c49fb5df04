// The connection catalogue (Connect with its components Conspec): connection classes
// of the element type pairs, the checks before a connection or component is stored,
// the usage check, deletion with the dependent connections, and the dependent
// connections of other colours with their generated components.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "catalogue/table_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int ConnectTableNo = 4;
inline constexpr int ConspecTableNo = 5;

// The class of a joint of an element of type `typ1` with one of type `typ2`; none for
// a pair that cannot be joined.
std::optional<int> connectionClass(int typ1, int typ2);

enum class JointKind { Overlap, Mitre, Rebate, TJoint };
// The joint kinds a class offers.
std::vector<JointKind> jointKinds(int connectionClass);
// The kind a stored connection of that class has.
JointKind jointKindOf(const Row& connection, int connectionClass);
// Whether "Соединение снаружи" may be edited for the class.
inline bool outsideEditable(int connectionClass) { return connectionClass == 5 || connectionClass == 6; }

Row newConnection();
Row newConnectionComponent();
Row readConnection(db::Engine& engine, int conNo);
// Main connections (ParentCon 0), the hidden ones too when asked.
std::vector<Row> mainConnections(db::Engine& engine, bool withHidden);
std::vector<Row> dependentConnections(db::Engine& engine, int mainNo);
std::vector<Row> connectionComponents(db::Engine& engine, int conNo);
// The class of a connection's article pair; none when the pair is impossible.
std::optional<int> classOf(db::Engine& engine, const Row& connection);

// What a store changed and the analogue messages of the components it generated.
struct Stored {
    int no = 0;
    QStringList messages;
};

// Checks and stores a main connection joined as `kind` (a new one when ConNo is 0 or
// absent); then copies its shared fields into its dependent connections. Changing an
// article of a connection that products use is refused. Throws UserError.
Stored storeConnection(db::Engine& engine, Row connection, JointKind kind);
// Checks and stores a dependent connection of `mainNo` and generates its components.
Stored storeDependentConnection(db::Engine& engine, int mainNo, Row connection);

// A product uses the connection.
bool isConnectionUsed(db::Engine& engine, int conNo);
// Deletes a connection with its components; a main one with its dependent connections.
// Refused ("Это соединение использовалось в изделиях") when a product uses it or one
// of its dependents. One transaction.
void deleteConnection(db::Engine& engine, int conNo);

// Checks and stores a component of connection `conNo` (replacing `old` when given),
// then regenerates the dependents when the connection is a main one.
QStringList storeConnectionComponent(db::Engine& engine, int conNo, Row component, const Row& old = {});
QStringList deleteConnectionComponent(db::Engine& engine, const Row& component);

// Regenerates the components of every dependent connection of `mainNo`.
QStringList regenerateDependentConnections(db::Engine& engine, int mainNo);
// The window's regenerate button: every main connection.
QStringList regenerateAllConnections(db::Engine& engine);

} // namespace velaris::catalogue
