// The legacy generation's documented record readers and writers: thin entry points
// into the shared record engine with the Gen32 layout and the legacy paged-file family.
#include "legacy/records.h"

#include <cstdarg>

#include "engine/records/record_entry.h"

namespace cdf {
namespace {

using rec::Dir;
using rec::Gen32;
using rec::Kind;

// Runs the "..." list that follows `last` on the record at `offset`.
#define CDF_RECORD_LIST(last, ctx, kind, offset, zVar, dir)                          \
  va_list ap;                                                                        \
  va_start(ap, last);                                                                \
  const CDFstatus status = rec::MoveVaList<Gen32>(ctx, kind, offset, zVar, dir, ap); \
  va_end(ap);                                                                        \
  return status

}  // namespace

int Read32(PagedFile *file, std::int32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Read); }
int Read32(PagedFile *file, std::uint32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Read); }
int Read32s(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen32>(file, values, count, 4, Dir::Read);
}
int Write32(PagedFile *file, std::int32_t *value) { return rec::MoveWordsHere<Gen32>(file, value, 1, 4, Dir::Write); }
int Write32s(PagedFile *file, std::int32_t *values, int count) {
  return rec::MoveWordsHere<Gen32>(file, values, count, 4, Dir::Write);
}

CDFstatus ReadIrSize(PagedFile *file, std::int64_t offset, std::int32_t *size) {
  return rec::MoveHeaderField<Gen32>(file, offset, false, Dir::Read, size);
}
CDFstatus ReadIrType(PagedFile *file, std::int64_t offset, std::int32_t *type) {
  return rec::MoveHeaderField<Gen32>(file, offset, true, Dir::Read, type);
}
CDFstatus WriteIrSize(PagedFile *file, std::int64_t offset, std::int32_t *size) {
  return rec::MoveHeaderField<Gen32>(file, offset, false, Dir::Write, size);
}
CDFstatus WriteIrType(PagedFile *file, std::int64_t offset, std::int32_t *type) {
  return rec::MoveHeaderField<Gen32>(file, offset, true, Dir::Write, type);
}

// ---- readers ----
#define CDF_READER(name, kind)                                                                      \
  CDFstatus name(PagedFile *file, std::int64_t offset, ...) {                                       \
    CDF_RECORD_LIST(offset, rec::ContextFor<Gen32>(file, nullptr), kind, offset, false, Dir::Read); \
  }
CDF_READER(ReadCDR, Kind::CDR)
CDF_READER(ReadGDR, Kind::GDR)
CDF_READER(ReadADR, Kind::ADR)
CDF_READER(ReadAEDR, Kind::AEDR)
CDF_READER(ReadVXR, Kind::VXR)
CDF_READER(ReadVVR, Kind::VVR)
CDF_READER(ReadUIR, Kind::UIR)
CDF_READER(ReadCCR, Kind::CCR)
CDF_READER(ReadCPR, Kind::CPR)
CDF_READER(ReadSPR, Kind::SPR)
CDF_READER(ReadCVVR, Kind::CVVR)
#undef CDF_READER

CDFstatus ReadVDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...) {
  CDF_RECORD_LIST(zVar, rec::ContextFor<Gen32>(file, cdf), Kind::VDR, offset, zVar != 0, Dir::Read);
}

// ---- writers ----
#define CDF_WRITER(name, kind)                                                                       \
  CDFstatus name(PagedFile *file, std::int64_t offset, ...) {                                        \
    CDF_RECORD_LIST(offset, rec::ContextFor<Gen32>(file, nullptr), kind, offset, false, Dir::Write); \
  }
CDF_WRITER(WriteCDR, Kind::CDR)
CDF_WRITER(WriteGDR, Kind::GDR)
CDF_WRITER(WriteADR, Kind::ADR)
CDF_WRITER(WriteVXR, Kind::VXR)
CDF_WRITER(WriteVVR, Kind::VVR)
CDF_WRITER(WriteUIR, Kind::UIR)
CDF_WRITER(WriteCCR, Kind::CCR)
CDF_WRITER(WriteCPR, Kind::CPR)
CDF_WRITER(WriteSPR, Kind::SPR)
CDF_WRITER(WriteCVVR, Kind::CVVR)
#undef CDF_WRITER

CDFstatus WriteAEDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, ...) {
  CDF_RECORD_LIST(offset, rec::ContextFor<Gen32>(file, cdf), Kind::AEDR, offset, false, Dir::Write);
}

CDFstatus WriteVDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...) {
  CDF_RECORD_LIST(zVar, rec::ContextFor<Gen32>(file, cdf), Kind::VDR, offset, zVar != 0, Dir::Write);
}

void ResetReadOnlyState(OpenCDF *cdf) { rec::ResetReadOnlyStateOf<Gen32>(cdf); }

CDFstatus WriteBuffer(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values) {
  return rec::WriteBufferOf<Gen32>(cdf, file, dataType, numElems, values);
}

}  // namespace cdf
