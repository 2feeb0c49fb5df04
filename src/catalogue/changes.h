// When the reference tables change. Readers keep what they read (the editor's catalogue
// for as long as its window is open, a calculation for its run); every code that writes
// a catalogue table calls markChanged() after its write is committed, and every keeper
// of catalogue rows asks its ChangeWatch before it answers from what it kept. So the
// editor's fittings dialog and the next calculation see an edited catalogue at once,
// whichever window edited it. The count is per process: another workstation's edits are
// seen when a window or a run starts afresh.
#pragma once

#include <cstdint>

namespace velaris::catalogue {

// Says that catalogue rows were written: everything kept so far is stale.
void markChanged();
// How many times markChanged() was called in this process.
std::uint64_t changeCount();

// Tells a keeper of rows whether the catalogue changed since it last looked.
class ChangeWatch {
public:
    // True once after each change (and never for the first look after construction).
    bool changed()
    {
        const std::uint64_t now = changeCount();
        if (now == seen_)
            return false;
        seen_ = now;
        return true;
    }

private:
    std::uint64_t seen_ = changeCount();
};

} // namespace velaris::catalogue
