// The legacy generation's value I/O and staging: the shared bodies of values_impl.h
// instantiated for rec::Gen32, with the legacy codecs behind them; the entry points
// come from the list both generations' names come from.
#include "legacy/values.h"

#include <cstdint>
#include <limits>

#include "legacy/var_rules.h"  // before the shared bodies: the legacy rules
#include "engine/codec/codec.h"
#include "engine/vars/pad_buffer_impl.h"
#include "engine/vars/values_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {
namespace vars {

namespace {

// Whether a 64-bit offset or size fits a legacy 32-bit field.
bool Fits(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

template <>
struct ValueHooks<rec::Gen32> {
  static CDFstatus PadUnRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
    return PadUnRecordsOf<rec::Gen32>(cdf, var, first, last);
  }
  // The legacy codecs take 32-bit offsets and sizes: anything wider is refused before
  // a byte moves.
  static CDFstatus Compress(PagedFile *src, std::int64_t srcOffset, std::int64_t size, CDFstatus readFail,
                            std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *cSize, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(size)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    std::int32_t made = 0;
    const CDFstatus s = cdf::Compress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(size),
                                      readFail, type, parms, dst, static_cast<std::int32_t>(dstOffset), &made,
                                      writeFail);
    *cSize = made;
    return s;
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t srcOffset, std::int64_t cSize, std::int64_t expected,
                              CDFstatus readFail, std::int32_t type, const std::int32_t *parms, PagedFile *dst,
                              std::int64_t dstOffset, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(cSize) || !Fits(expected)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    return cdf::Decompress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(cSize),
                           static_cast<std::int32_t>(expected), readFail, type, parms, dst,
                           static_cast<std::int32_t>(dstOffset), writeFail);
  }
  static void FreeCaches(PagedFile *file) {
    if (file != nullptr) V_freecaches(file);
  }
};

}  // namespace vars

namespace legacy {

using G32 = rec::Gen32;

#define CDF_GEN Gen32
#define CDF_PICK(current, legacy) legacy
#include "engine/vars/value_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, std::int32_t records, std::int32_t *shape, void **buffer,
                         int fileEncoding) {
  return vars::BuildPadBufferOf<G32>(cdf, var, records, shape, buffer,
                                     fileEncoding != 0 ? PAD_SIDE_FILE : PAD_SIDE_HOST);
}
CDFstatus WritePadValues(Var *var, PagedFile *file, std::int32_t offset, std::int32_t records, std::int32_t shape,
                         const void *buffer) {
  return vars::WritePadValuesOf<G32>(var, file, offset, records, shape, buffer);
}
CDFstatus UpdateMaxRec(OpenCDF *cdf, Var *var, std::int32_t record) {
  return vars::UpdateMaxRecOf<G32>(cdf, var, record);
}

}  // namespace legacy
}  // namespace cdf
