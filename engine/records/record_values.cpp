// Entry and pad values on their way into a file: converted from the host's encoding
// into the file's, then written at the file's current position.
#include <cstring>
#include <memory>
#include <new>

#include "core/convert.h"
#include "core/status.h"
#include "core/types.h"
#include "engine/records/record_engine.h"

namespace cdf::rec {
namespace {

// Converts count values from the host's encoding into the file's, in place; a
// warning (NEGATIVE_FP_ZERO) comes back with the values converted.
CDFstatus ConvertForFile(const RecordContext &ctx, std::int32_t dataType, std::int64_t count, void *values) {
  if (count > INT32_MAX) return CDF_INTERNAL_ERROR;
  return ConvertBuffer(HostEncoding(), ctx.encoding, ctx.negZeroToPositive, dataType, static_cast<std::int32_t>(count),
                       values, values);
}

}  // namespace

std::int64_t ElementBytes(std::int32_t dataType) { return CDFelemSize(dataType); }

CDFstatus WriteValues(const RecordContext &ctx, std::int32_t dataType, std::int64_t numElems, const void *values) {
  const std::int64_t elemBytes = ElementBytes(dataType);
  const std::int64_t bytes = elemBytes * numElems;
  if (bytes <= 0) return CDF_WRITE_ERROR;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
  if (buffer) {
    std::memcpy(buffer.get(), values, static_cast<std::size_t>(bytes));
    const CDFstatus converted = ConvertForFile(ctx, dataType, numElems, buffer.get());
    if (IsError(converted)) return converted;
    return ctx.ops->write(ctx.file, buffer.get(), bytes) ? converted : CDF_WRITE_ERROR;
  }
  // No buffer for the whole value: one element at a time.
  const auto *from = static_cast<const unsigned char *>(values);
  CDFstatus merged = CDF_OK;
  for (std::int64_t i = 0; i < numElems; ++i) {
    unsigned char element[kMaxElemSize];
    std::memcpy(element, from + i * elemBytes, static_cast<std::size_t>(elemBytes));
    const CDFstatus converted = ConvertForFile(ctx, dataType, 1, element);
    if (IsError(converted)) return converted;
    if (converted != CDF_OK) merged = converted;
    if (!ctx.ops->write(ctx.file, element, elemBytes)) return CDF_WRITE_ERROR;
  }
  return merged;
}

}  // namespace cdf::rec
