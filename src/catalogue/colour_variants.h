// Colour variants: a dependent connection or insert gets the components of its main
// one, each colour-dependent component swapped for its analogue of the variant's colour.
#pragma once

#include <QStringList>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

// A component table and the column naming its owner: Conspec/ConNo, VklSpec/VklNo.
struct ComponentTable {
    const char* table;
    const char* owner;
};
inline constexpr ComponentTable ConnectionComponents{"Conspec", "ConNo"};
inline constexpr ComponentTable InsertComponents{"VklSpec", "VklNo"};

// Replaces the components of `dependentNo` by copies of those of `mainNo` for colour
// `colorNo`. A component without a single analogue keeps the main article and gives
// the message "Не возможно подобрать аналог A для цвета C!"; the messages are returned.
// One transaction.
QStringList copyComponents(db::Engine& engine, const ComponentTable& components, int mainNo, int dependentNo,
                           int colorNo);

} // namespace velaris::catalogue
