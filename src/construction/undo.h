// The editor's undo stack: named deep copies of the construction taken before each
// editing step, at most ten, without redo.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "construction/model.h"

namespace velaris {

class TOrdUndoData {
public:
    static constexpr int MaxSteps = 10;

    // Records the state before a change: drops the steps above Position (no redo) and
    // the oldest when ten are kept. `revision` is the model's change count, so that an
    // undo knows whether it returns to the stored state.
    void PushUndo(const TIzdData& model, const QString& name, int revision = 0);
    // Withdraws the step just pushed by the running operation.
    void CancelUndo();
    // Withdraws the pending step and puts its snapshot back into `model`: the operation
    // changed something before it failed. False when no step is pending.
    bool RestorePending(TIzdData& model);
    bool CanUndo() const { return Position >= 0; }
    // Replaces `model` with a copy of the newest snapshot; false when there is none.
    // The caller rebuilds the restored model.
    bool UndoStep(TIzdData& model, int* revision = nullptr);

    // Name of the step that undo would take back, empty when none.
    QString NextName() const;
    int count() const { return static_cast<int>(snapshots_.size()); }

    int Position = -1;    // newest valid snapshot, -1 when there is nothing to undo
    bool Pending = false; // the running operation pushed a step that may be withdrawn

private:
    struct Snapshot {
        QString Name;
        int Revision = 0;
        std::unique_ptr<TIzdData> Model;
    };
    std::vector<Snapshot> snapshots_;
};

} // namespace velaris
