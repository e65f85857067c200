// The legacy generation's record readers and writers (ReadCDR, WriteVDR, ...): thin entry points
// into the shared record engine with the Gen32 layout and the legacy paged-file family.
#include "legacy/records.h"

#include <cstdarg>

#include "engine/records/record_entry.h"

namespace cdf {

using rec::Dir;
using rec::Gen32;

int Read32(PagedFile *file, std::int32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Read); }
int Read32(PagedFile *file, std::uint32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Read); }
int Read32s(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen32>(file, values, count, 4, Dir::Read);
}
int Write32(PagedFile *file, std::int32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Write); }
int Write32s(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen32>(file, values, count, 4, Dir::Write);
}

#define CDF_GEN Gen32
#define CDF_NAME(name) name
#include "engine/records/record_entry_points.inc"
#undef CDF_NAME
#undef CDF_GEN

}  // namespace cdf
