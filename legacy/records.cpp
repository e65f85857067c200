// The legacy generation's record readers and writers (ReadCDR, WriteVDR, ...): thin entry points
// into the shared record engine with the Gen32 layout and the legacy paged-file family.
#include "legacy/records.h"

#include <cstdarg>

#include "engine/records/record_entry.h"

namespace cdf {

#define CDF_GEN Gen32
#define CDF_NAME(name) name
#define CDF_DIGIT_NAME(name) name
#include "engine/records/record_entry_points.inc"
#undef CDF_DIGIT_NAME
#undef CDF_NAME
#undef CDF_GEN

}  // namespace cdf
