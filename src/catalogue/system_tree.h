// The profile systems kept in SysProf: a tree of system nodes (Prof 0), each with its
// profile entries (Prof 1, FurnNo 0) and its fitting entries (Prof 1, FurnNo set).
// Reading the tree, adding, renaming, moving, copying and deleting nodes, and storing
// the entries with their checks. Every multi-row change is one transaction.
#pragma once

#include <QString>
#include <vector>

#include "catalogue/catalogue_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int SysProfTableNo = 25;
inline constexpr int WhiteColor = 16777215;

// A node of the system tree; the root "Системы" has no row and the number 0.
struct SystemNode {
    int No1 = 0;
    QString Name;
    std::vector<SystemNode> children; // sorted by name
};

// A new profile or fitting entry of a system (SysProf, Prof 1), marked default.
SysProfRow newSystemEntry(int sysNo);

inline const QString SystemsRootName = QStringLiteral("Системы");

// The whole tree under the root. Each node goes under the node its SysNo names,
// whatever the order of the rows; a row whose parent is missing (or that sits in a
// loop of parents) goes under the root, so no node is ever lost.
SystemNode readSystemTree(db::Engine& engine);
// The node and every node below it, the node first.
std::vector<int> subtreeOf(db::Engine& engine, int no1);

// A new node named `name` under `parentNo` (0: the root); returns its number.
int addSystem(db::Engine& engine, int parentNo, const QString& name);
void renameSystem(db::Engine& engine, int no1, const QString& name);
// Whether `no1` may be moved under `targetNo`: not onto itself nor into its subtree.
bool canMoveSystem(db::Engine& engine, int no1, int targetNo);
// Moves the node under `targetNo`; false (nothing changed) when it may not go there.
bool moveSystem(db::Engine& engine, int no1, int targetNo);
// Copies the node with its entries and all nodes below it under `targetNo`, every
// column kept; all or nothing. Returns the new node's number.
int copySystem(db::Engine& engine, int no1, int targetNo);
// Deletes the node, every node below it and all their entries, all or nothing. A
// system that a stored product was built in (its own or one below it) is refused
// with a UserError.
void deleteSystem(db::Engine& engine, int no1);

// Entries of a system (0: the root's common entries): profile entries, in number order.
std::vector<SysProfRow> profileEntries(db::Engine& engine, int sysNo);
std::vector<SysProfRow> fittingEntries(db::Engine& engine, int sysNo);

// Stores a profile entry (a new one gets its number) and returns it as stored. A
// default entry loses its mark when the system already has a default article of its
// element type; an article already in the system's list is refused.
SysProfRow storeProfileEntry(db::Engine& engine, SysProfRow entry);
// Stores a fitting entry; the same fitting type in the same colour twice is refused.
SysProfRow storeFittingEntry(db::Engine& engine, SysProfRow entry);
void deleteEntry(db::Engine& engine, int no1);

// The element types whose articles a system's profile list offers.
bool isSystemProfileType(int elementType);

} // namespace velaris::catalogue
