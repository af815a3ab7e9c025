// How far a position has come through a range, in whole percent, as a gauge
// shows it. Ranges may span the whole 64-bit space (a gauge shows byte counts
// unscaled), so the arithmetic never forms a value outside it.
#pragma once

#include <cstdint>

namespace qm::ui {

// floor((position - minimum) * 100 / (maximum - minimum)), with the position
// held inside the range first; 0 for an empty or inverted range.
int PercentOfRange(std::int64_t minimum, std::int64_t maximum, std::int64_t position);

}  // namespace qm::ui
