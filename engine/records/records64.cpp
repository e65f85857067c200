// The current generation's record readers and writers (ReadCDR64, WriteVDR64, ...):
// thin entry points into the record engine with the Gen64 layout and the V_...64
// paged-file family.
#include "engine/records/records64.h"

#include <cstdarg>

#include "engine/records/record_entry.h"

namespace cdf {

using rec::Dir;
using rec::Gen64;

int Read64_64(PagedFile *file, std::int64_t *value) { return rec::MoveWordsHere<Gen64>(file, value, 1, 8, Dir::Read); }
int Read64s_64(PagedFile *file, std::int64_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 8, Dir::Read);
}
int Write64_64(PagedFile *file, std::int64_t *value) {
  return rec::MoveWordsHere<Gen64>(file, value, 1, 8, Dir::Write);
}
int Write64s_64(PagedFile *file, std::int64_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 8, Dir::Write);
}

#define CDF_GEN Gen64
#define CDF_NAME(name) name##64
#define CDF_DIGIT_NAME(name) name##_64
#include "engine/records/record_entry_points.inc"
#undef CDF_DIGIT_NAME
#undef CDF_NAME
#undef CDF_GEN

}  // namespace cdf
