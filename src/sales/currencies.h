// The currencies: the gender word of "Род", numbering of new currencies, no deletion,
// and the mark that makes the exchange send the table again after a change.
#pragma once

#include <QString>
#include <vector>

#include "sales/invoice_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::sales {

// "муж." for 1, "жен." for 2, "сред." for anything else.
QString curRodText(int curRod);
// Typed text by its first letter: "с" 3, "ж" 2, anything else (also nothing) 1.
int curRodFromText(const QString& text);

class CurrencyBook {
public:
    explicit CurrencyBook(db::Engine& engine) : engine_(engine) {}
    // Marks the currency table changed when something was stored.
    ~CurrencyBook();
    CurrencyBook(const CurrencyBook&) = delete;
    CurrencyBook& operator=(const CurrencyBook&) = delete;

    std::vector<CurrencyRow> currencies() const;
    // Stores a currency; a new one (Curency 0) gets the largest number + 1. Returns it.
    int store(CurrencyRow row);
    // Currencies are never deleted: "Нельзя удалить запись".
    [[noreturn]] void remove(int curency);
    bool changed() const { return changed_; }

private:
    db::Engine& engine_;
    bool changed_ = false;
};

} // namespace velaris::sales
