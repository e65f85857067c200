#include "engine/state/current_state.h"

namespace cdf {

CurrentState Cur;

}  // namespace cdf
