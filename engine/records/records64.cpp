// The current generation's documented record readers and writers: thin entry points
// into the record engine with the Gen64 layout and the V_...64 paged-file family.
#include "engine/records/records64.h"

#include <cstdarg>

#include "engine/records/record_entry.h"

namespace cdf {
namespace {

using rec::Dir;
using rec::Gen64;
using rec::Kind;

// Runs the "..." list that follows `last` on the record at `offset`.
#define CDF_RECORD_LIST(last, ctx, kind, offset, zVar, dir)                          \
  va_list ap;                                                                        \
  va_start(ap, last);                                                                \
  const CDFstatus status = rec::MoveVaList<Gen64>(ctx, kind, offset, zVar, dir, ap); \
  va_end(ap);                                                                        \
  return status

}  // namespace

int Read32_64(PagedFile *file, std::int32_t *value) { return rec::MoveWordsHere<Gen64>(file, value, 1, 4, Dir::Read); }
int Read32s_64(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 4, Dir::Read);
}
int Read64_64(PagedFile *file, std::int64_t *value) { return rec::MoveWordsHere<Gen64>(file, value, 1, 8, Dir::Read); }
int Read64s_64(PagedFile *file, std::int64_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 8, Dir::Read);
}
int Write32_64(PagedFile *file, std::int32_t *value) {
  return rec::MoveWordsHere<Gen64>(file, value, 1, 4, Dir::Write);
}
int Write32s_64(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 4, Dir::Write);
}
int Write64_64(PagedFile *file, std::int64_t *value) {
  return rec::MoveWordsHere<Gen64>(file, value, 1, 8, Dir::Write);
}
int Write64s_64(PagedFile *file, std::int64_t *values, int count) {
  return rec::MoveWordsHere<Gen64>(file, values, count, 8, Dir::Write);
}

CDFstatus ReadIrSize64(PagedFile *file, std::int64_t offset, std::int64_t *size) {
  return rec::MoveHeaderField<Gen64>(file, offset, false, Dir::Read, size);
}
CDFstatus ReadIrType64(PagedFile *file, std::int64_t offset, std::int32_t *type) {
  return rec::MoveHeaderField<Gen64>(file, offset, true, Dir::Read, type);
}
CDFstatus WriteIrSize64(PagedFile *file, std::int64_t offset, std::int64_t *size) {
  return rec::MoveHeaderField<Gen64>(file, offset, false, Dir::Write, size);
}
CDFstatus WriteIrType64(PagedFile *file, std::int64_t offset, std::int32_t *type) {
  return rec::MoveHeaderField<Gen64>(file, offset, true, Dir::Write, type);
}

// ---- readers ----
#define CDF_READER(name, kind)                                                                      \
  CDFstatus name(PagedFile *file, std::int64_t offset, ...) {                                       \
    CDF_RECORD_LIST(offset, rec::ContextFor<Gen64>(file, nullptr), kind, offset, false, Dir::Read); \
  }
CDF_READER(ReadCDR64, Kind::CDR)
CDF_READER(ReadGDR64, Kind::GDR)
CDF_READER(ReadADR64, Kind::ADR)
CDF_READER(ReadAEDR64, Kind::AEDR)
CDF_READER(ReadVXR64, Kind::VXR)
CDF_READER(ReadVVR64, Kind::VVR)
CDF_READER(ReadUIR64, Kind::UIR)
CDF_READER(ReadCCR64, Kind::CCR)
CDF_READER(ReadCPR64, Kind::CPR)
CDF_READER(ReadSPR64, Kind::SPR)
CDF_READER(ReadCVVR64, Kind::CVVR)
#undef CDF_READER

CDFstatus ReadVDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...) {
  CDF_RECORD_LIST(zVar, rec::ContextFor<Gen64>(file, cdf), Kind::VDR, offset, zVar != 0, Dir::Read);
}

// ---- writers ----
#define CDF_WRITER(name, kind)                                                                       \
  CDFstatus name(PagedFile *file, std::int64_t offset, ...) {                                        \
    CDF_RECORD_LIST(offset, rec::ContextFor<Gen64>(file, nullptr), kind, offset, false, Dir::Write); \
  }
CDF_WRITER(WriteCDR64, Kind::CDR)
CDF_WRITER(WriteGDR64, Kind::GDR)
CDF_WRITER(WriteADR64, Kind::ADR)
CDF_WRITER(WriteVXR64, Kind::VXR)
CDF_WRITER(WriteVVR64, Kind::VVR)
CDF_WRITER(WriteUIR64, Kind::UIR)
CDF_WRITER(WriteCCR64, Kind::CCR)
CDF_WRITER(WriteCPR64, Kind::CPR)
CDF_WRITER(WriteSPR64, Kind::SPR)
CDF_WRITER(WriteCVVR64, Kind::CVVR)
#undef CDF_WRITER

CDFstatus WriteAEDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, ...) {
  CDF_RECORD_LIST(offset, rec::ContextFor<Gen64>(file, cdf), Kind::AEDR, offset, false, Dir::Write);
}

CDFstatus WriteVDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...) {
  CDF_RECORD_LIST(zVar, rec::ContextFor<Gen64>(file, cdf), Kind::VDR, offset, zVar != 0, Dir::Write);
}

void ResetReadOnlyState64(OpenCDF *cdf) { rec::ResetReadOnlyStateOf<Gen64>(cdf); }

CDFstatus WriteBuffer64(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values) {
  return rec::WriteBufferOf<Gen64>(cdf, file, dataType, numElems, values);
}

}  // namespace cdf
