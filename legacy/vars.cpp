// The legacy generation's variable set-up, lookups and selections: entry points into
// the shared bodies, instantiated for rec::Gen32, from the lists both generations'
// names come from.
#include "legacy/vars.h"

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/lookups_impl.h"
#include "engine/vars/pad_cache_impl.h"
#include "engine/vars/var_setup_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {

#define CDF_GEN Gen32
#define CDF_PICK(current, legacy) legacy
#include "engine/vars/var_setup_entry_points.inc"
#include "engine/vars/lookup_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

CDF_LOOKUP_BODIES(rec::Gen32)
CDF_VAR_SETUP_BODIES(rec::Gen32)

}  // namespace cdf
