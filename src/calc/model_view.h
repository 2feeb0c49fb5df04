// The bridge between the editor's model and the calculation: the calculation's view
// of a rebuilt TIzdData, and the store that writes the model's rows in the save step.
#pragma once

#include "calc/calc_product.h"
#include "calc/product_store.h"
#include "construction/model.h"

namespace velaris {
class Messages;
}

namespace velaris::calc {

// Renumbers constructions and elements as the calculation does at its start, then
// takes the view. The product must have been rebuilt. Sash sides are walked for
// every construction with a fitting set.
CalcProduct viewOf(TIzdData& izd, Messages* messages = nullptr);

class ModelStore : public ProductStore {
public:
    explicit ModelStore(TIzdData& izd) : izd_(izd) {}
    int sysNo() const override { return izd_.SysNo; }
    // Insert choices (created where missing, in the view's order) and sash sizes.
    void takeResults(const CalcProduct& product) override;
    QString writeRows(db::Engine& engine, const ProductKey& key, const std::function<void()>& step) override;
    // The scheme and its two label overlays, drawn as the editor draws the product.
    void writePictures(db::Engine& engine, const ProductKey& key, bool schemeMode) override;

private:
    TIzdData& izd_;
};

} // namespace velaris::calc
