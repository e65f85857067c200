// The legacy generation's record-deletion names: entry points into the shared code,
// from the list both generations' names come from.
#include "legacy/record_deletion.h"

#include "engine/records/entry_point_forms.h"
#include "engine/records/generation.h"
#include "engine/vars/record_deletion.h"

namespace cdf {

#define CDF_GEN Gen32
#define CDF_PICK(current, legacy) legacy
#include "engine/vars/record_deletion_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
