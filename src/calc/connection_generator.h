// The generation of catalogue rows from existing ones ("Заполнение соединенй"):
// connections of fill articles to the profiles they have none with yet, colour
// variants of fill connections, and colour variants of profile systems. Each pass is
// one transaction — a failure leaves the catalogue as it was — and writes its log.
// A pass run again creates only what is still missing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

// The base white of the colour groups.
constexpr int BaseWhite = 16777215;

struct GenerationLog {
    QStringList lines;
    int created = 0; // connections or system rows made
    // Called with each line as it is logged (a window shows it at once).
    std::function<void(const QString&)> onLine;

    void add(const QString& line);
};

// "Создание соединений": connections of fill articles, first the root ones, then the
// dependent ones; the tables are packed afterwards.
void CreateFillConnections(db::Engine& engine, GenerationLog& log);
// "Создать цветные": colour variants of the white fill connections; packed afterwards.
void CreateColourConnections(db::Engine& engine, GenerationLog& log);
// "Цветные системы": colour variants of the profile systems.
void CreateColourSystems(db::Engine& engine, GenerationLog& log);

} // namespace velaris::calc
