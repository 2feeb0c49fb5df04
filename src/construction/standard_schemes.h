// The standard schemes: products stored under invoice 0, listed with their pictures
// for the choice of a new product, and the profile system each was drawn in.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris {

struct TStandardScheme {
    int Department = 0;
    int OrdNo = 0;
    QString Note;
    QByteArray Scheme; // the stored picture
};

// Every standard scheme by department and number.
std::vector<TStandardScheme> ReadStandardSchemes(db::Engine& engine);
// The profile system of a standard scheme; 0 when there is none.
int StandardSchemeSystem(db::Engine& engine, int department, int ordNo);

} // namespace velaris
