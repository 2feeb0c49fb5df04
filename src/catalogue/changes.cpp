/*
 * Holds the process-wide change count in one atomic, so threads can raise and read it without a
 * lock.
 */
#include "catalogue/changes.h"

#include <atomic>

namespace velaris::catalogue {

namespace {

std::atomic<std::uint64_t> changes{0};

} // namespace

void markChanged() { changes.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t changeCount() { return changes.load(std::memory_order_relaxed); }

} // namespace velaris::catalogue
