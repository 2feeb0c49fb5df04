// The editor's undo stack.
#include "construction/undo.h"

#include <algorithm>

namespace velaris {

// Keeps deep copies of the model in a vector, with Position marking the newest one still open to
// undo. A push cuts off whatever lies above Position and appends; undoing or cancelling only
// lowers Position, so the withdrawn copy stays until the next push takes over its storage. Pending
// lets a push be withdrawn once.
void TOrdUndoData::PushUndo(const TIzdData& model, const QString& name, int revision)
{
    Pending = true;
    // A dropped step (undone, or the oldest of ten) lends its storage to the new one:
    // copying into records of about the same size allocates nothing.
    std::unique_ptr<TIzdData> storage;
    auto reuse = [&storage](Snapshot& s) {
        if (!storage)
            storage = std::move(s.Model);
    };
    while (count() > Position + 1) {
        reuse(snapshots_.back());
        snapshots_.pop_back();
    }
    // With ten steps kept, 10 - 10 + 1 = 1 oldest goes, and the push below makes ten again.
    if (count() >= MaxSteps) {
        const auto dropped = snapshots_.begin() + (count() - MaxSteps + 1);
        std::for_each(snapshots_.begin(), dropped, reuse);
        snapshots_.erase(snapshots_.begin(), dropped);
    }
    if (storage)
        *storage = model;
    else
        storage = std::make_unique<TIzdData>(model);
    snapshots_.push_back({name, revision, std::move(storage)});
    Position = count() - 1;
}

void TOrdUndoData::CancelUndo()
{
    if (!Pending)
        return;
    Pending = false;
    if (Position >= 0)
        --Position;
}

bool TOrdUndoData::RestorePending(TIzdData& model)
{
    if (!Pending || Position < 0)
        return false;
    // Copied before CancelUndo, which moves Position off this snapshot.
    model = *snapshots_[static_cast<std::size_t>(Position)].Model;
    CancelUndo();
    return true;
}

bool TOrdUndoData::UndoStep(TIzdData& model, int* revision)
{
    if (!CanUndo())
        return false;
    // Left set, it would let a later CancelUndo lower Position again and skip an older step.
    Pending = false;
    const Snapshot& s = snapshots_[static_cast<std::size_t>(Position)];
    model = *s.Model;
    if (revision != nullptr)
        *revision = s.Revision;
    --Position;
    return true;
}

QString TOrdUndoData::NextName() const
{
    return CanUndo() ? snapshots_[static_cast<std::size_t>(Position)].Name : QString();
}

} // namespace velaris
