// The editor window's answers to the editing operations: each entry is asked in its
// real dialog, filled from the catalogue of the product's system.
#pragma once

#include "construction/edit_dialogs.h"

class QWidget;

namespace velaris {
class Messages;
class Registry;
class TIzdData;
namespace db {
class Engine;
}
} // namespace velaris

namespace velaris::ui {

class TEditorDialogs : public EditDialogs {
public:
    TEditorDialogs(db::Engine& engine, Messages& messages, Registry& registry);

    // Set once the window and its model exist.
    QWidget* parent = nullptr;
    const TIzdData* model = nullptr;

    int chooseProfileSystem() override;
    std::optional<TNewFrameEntry> newFrame() override;
    std::optional<std::pair<TRealPoint, TRealPoint>> divide(TRealPoint a, TRealPoint b) override;
    std::optional<TRealPoint> divideElement(TRealPoint proposed) override;
    TMoveEntry move(const TMoveRequest& request) override;
    std::optional<int> connection(const TConnectionRequest& request) override;
    std::optional<int> insert(const TInsertRequest& request) override;
    std::optional<TElementPropertiesEntry> elementProperties(const TElementProperties& values) override;
    TGlazingBarEntry glazingBars(const TGlazingBarRequest& request) override;
    std::optional<TFittingsValues> fittings(const TFittingsRequest& request) override;

private:
    db::Engine& engine_;
    Messages& messages_;
    Registry& registry_;
};

} // namespace velaris::ui
