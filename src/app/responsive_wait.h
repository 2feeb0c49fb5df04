// Waiting without freezing the windows: the event loop keeps repainting, user input
// is held back until the wait is over.
#pragma once

#include <functional>

namespace velaris::app {

void waitResponsive(int ms);

// How a window waits; tests replace it to run without real delays.
using WaitFunction = std::function<void(int ms)>;

} // namespace velaris::app
