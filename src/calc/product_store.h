// Where the calculation's save step writes the construction of a product (its
// Ords, OrdCons, OrdCnstr and OrdGl rows and the InvSpec pictures). The editor's
// model implements it over the construction persistence; tests give their own.
#pragma once

#include <QString>
#include <functional>

#include "calc/calc_product.h"

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

struct ProductKey {
    int InvNo = 0;
    int DepNo = 0;
    int OrdNo = 0;
};

class ProductStore {
public:
    virtual ~ProductStore() = default;
    // Profile system of the product (InvSpec.SysNo).
    virtual int sysNo() const = 0;
    // The insert choices and sash sizes the run decided, before anything is written.
    virtual void takeResults(const CalcProduct& /*product*/) {}
    // Appends the construction rows; `step` is called once per row written. Returns
    // the failure text of the run, or an empty text when every row was written.
    virtual QString writeRows(db::Engine& engine, const ProductKey& key, const std::function<void()>& step) = 0;
    // Writes the pictures into the product's InvSpec row.
    virtual void writePictures(db::Engine& /*engine*/, const ProductKey& /*key*/, bool /*schemeMode*/) {}
};

} // namespace velaris::calc
