// The editor's undo stack.
#include "construction/undo.h"

namespace velaris {

void TOrdUndoData::PushUndo(const TIzdData& model, const QString& name, int revision)
{
    Pending = true;
    snapshots_.resize(static_cast<std::size_t>(Position + 1));
    if (count() >= MaxSteps)
        snapshots_.erase(snapshots_.begin(), snapshots_.begin() + (count() - MaxSteps + 1));
    snapshots_.push_back({name, revision, std::make_unique<TIzdData>(model)});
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
    model = *snapshots_[static_cast<std::size_t>(Position)].Model;
    CancelUndo();
    return true;
}

bool TOrdUndoData::UndoStep(TIzdData& model, int* revision)
{
    if (!CanUndo())
        return false;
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
