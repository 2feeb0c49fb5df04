// The standard schemes of the firm: the products of invoice 0, listed with their note
// and sketch, and deleted with everything that hangs on them.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::schemes {

struct StandardScheme {
    int Department = 0;
    int OrdNo = 0;
    QString Note;
};

// Every standard scheme, by department and number.
std::vector<StandardScheme> ListSchemes(db::Engine& engine);
// The profile system a scheme was drawn in; 0 when there is none.
int SchemeSystem(db::Engine& engine, int department, int ordNo);
// The stored sketch (InvSpec.Scheme) of a scheme; empty when there is none.
QByteArray SchemePicture(db::Engine& engine, int department, int ordNo);
// Deletes the scheme with its construction rows and its price table in one transaction
// and logs the deletion for the exchange.
void DeleteScheme(db::Engine& engine, int department, int ordNo);

} // namespace velaris::schemes
