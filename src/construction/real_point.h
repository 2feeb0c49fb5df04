// A point or vector of the construction plane, in millimetres (X right, Y up).
#pragma once

namespace velaris {

struct TRealPoint {
    double X = 0;
    double Y = 0;
};

} // namespace velaris
