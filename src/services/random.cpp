#include "services/state.h"

namespace zavik {

// A 64-bit linear congruential generator; the top 53 bits give a double in [0, 1).
double UniformRandom::Next() {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace zavik
