// The test seam of the initial-records put item.
#include "engine/ops/put/put_var_defs.h"

#include "core/testing.h"

namespace cdf {
namespace {

std::int32_t g_forcedPadShape = 0;

}  // namespace

void testing::ForceInitialRecordsPadShape(std::int32_t shape) { g_forcedPadShape = shape; }

std::int32_t put::ForcedPadShape() { return g_forcedPadShape; }

}  // namespace cdf
