// Entry and pad values on their way into a file: converted from the host's encoding
// into the file's, then written at the file's current position.
#include <cstring>
#include <memory>
#include <new>

#include "engine/records/record_engine.h"

namespace cdf::rec {
namespace {

// Largest element of any data type (CDF_EPOCH16).
constexpr std::int64_t kMaxElementBytes = 16;

// Converts values from the host's encoding into `encoding`, in place.
// TODO(types): replace by ConvertBuffer once the conversion layer is merged.
CDFstatus ConvertForFile(const RecordContext &ctx, std::int32_t, std::int64_t, void *) {
  if (ctx.encoding == IBMPC_ENCODING || ctx.encoding == HOST_ENCODING) return CDF_OK;
  return BAD_ENCODING;
}

}  // namespace

// TODO(types): CDFelemSize once the type tables are merged.
std::int64_t ElementBytes(std::int32_t dataType) {
  switch (dataType) {
    case CDF_INT1: case CDF_UINT1: case CDF_BYTE: case CDF_CHAR: case CDF_UCHAR: return 1;
    case CDF_INT2: case CDF_UINT2: return 2;
    case CDF_INT4: case CDF_UINT4: case CDF_REAL4: case CDF_FLOAT: return 4;
    case CDF_INT8: case CDF_REAL8: case CDF_EPOCH: case CDF_DOUBLE: case CDF_TIME_TT2000: return 8;
    case CDF_EPOCH16: return 16;
    default: return 0;
  }
}

CDFstatus WriteValues(const RecordContext &ctx, std::int32_t dataType, std::int64_t numElems, const void *values) {
  const std::int64_t elemBytes = ElementBytes(dataType);
  const std::int64_t bytes = elemBytes * numElems;
  if (bytes <= 0) return CDF_WRITE_ERROR;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
  if (buffer) {
    std::memcpy(buffer.get(), values, static_cast<std::size_t>(bytes));
    if (CDFstatus s = ConvertForFile(ctx, dataType, numElems, buffer.get()); s != CDF_OK) return s;
    return ctx.ops->write(ctx.file, buffer.get(), bytes) ? CDF_OK : CDF_WRITE_ERROR;
  }
  // No buffer for the whole value: one element at a time.
  const auto *from = static_cast<const unsigned char *>(values);
  for (std::int64_t i = 0; i < numElems; ++i) {
    unsigned char element[kMaxElementBytes];
    std::memcpy(element, from + i * elemBytes, static_cast<std::size_t>(elemBytes));
    if (CDFstatus s = ConvertForFile(ctx, dataType, 1, element); s != CDF_OK) return s;
    if (!ctx.ops->write(ctx.file, element, elemBytes)) return CDF_WRITE_ERROR;
  }
  return CDF_OK;
}

}  // namespace cdf::rec
