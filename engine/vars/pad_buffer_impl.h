// The pad buffers, written once over the generation description (G is rec::Gen64 or
// rec::Gen32): a buffer of pad values shaped by the memory available, and the writes
// of pads from it. pads.cpp holds the current generation's names.
#pragma once

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "engine/records/record_entry.h"
#include "engine/vars/pad_cache.h"
#include "engine/vars/pad_cache_impl.h"
#include "engine/vars/pads.h"
#include "engine/state/var.h"

namespace cdf::vars {

// A pad buffer larger than this is not built whole.
constexpr std::int64_t kMaxPadBufferBytes = 2147483646;

template <class G>
CDFstatus BuildPadBufferOf(OpenCDF *cdf, Var *var, std::int64_t recordCount, std::int32_t *shape, void **buffer,
                           int side) {
  *buffer = nullptr;
  const std::size_t valueBytes = static_cast<std::size_t>(var->valueBytes > 0 ? var->valueBytes : 1);
  auto *pad = static_cast<unsigned char *>(cdf_AllocateMemory(valueBytes));
  if (pad == nullptr) return BAD_MALLOC;
  std::memset(pad, 0, valueBytes);
  // The fill-value entry, else the VDR's pad value, else the default pad (kept on the
  // Var while their sources stay unchanged).
  if (CDFstatus s = PadValueOf<G>(cdf, var, side == PAD_SIDE_HOST ? PAD_FOR_HOST : PAD_FOR_FILE, pad); s != CDF_OK) {
    cdf_FreeMemory(pad);
    return s;
  }

  const std::int64_t perRecord = std::max<std::int64_t>(var->valuesPerStoredRecord, 1);
  const std::int64_t allBytes = recordCount > 0 && recordCount <= kMaxPadBufferBytes / perRecord / std::int64_t(valueBytes)
                                    ? recordCount * perRecord * std::int64_t(valueBytes)
                                    : -1;
  auto fillWith = [&](std::int64_t values) -> void * {
    auto *b = static_cast<unsigned char *>(cdf_AllocateMemory(static_cast<std::size_t>(values) * valueBytes));
    if (b != nullptr)
      for (std::int64_t i = 0; i < values; ++i) std::memcpy(b + i * valueBytes, pad, valueBytes);
    return b;
  };
  if (allBytes > 0 && allBytes <= kMaxPadBufferBytes) {
    if (void *b = fillWith(recordCount * perRecord); b != nullptr) {
      cdf_FreeMemory(pad);
      *buffer = b;
      *shape = PAD_BUFFER_ALL_RECORDS;
      return CDF_OK;
    }
  }
  if (perRecord * std::int64_t(valueBytes) <= kMaxPadBufferBytes) {
    if (void *b = fillWith(perRecord); b != nullptr) {
      cdf_FreeMemory(pad);
      *buffer = b;
      *shape = PAD_BUFFER_ONE_RECORD;
      return CDF_OK;
    }
  }
  *buffer = pad;
  *shape = PAD_BUFFER_ONE_VALUE;
  return CDF_OK;
}

template <class G>
CDFstatus WritePadValuesOf(Var *var, PagedFile *file, std::int64_t offset, std::int64_t recordCount,
                           std::int32_t shape, const void *buffer) {
  const rec::FileOps &io = rec::FamilyOf<G>();
  if (!io.seek(file, offset)) return VAR_WRITE_ERROR;
  const std::size_t recordBytes = static_cast<std::size_t>(var->bytesPerStoredRecord);
  switch (shape) {
    case PAD_BUFFER_ALL_RECORDS:
      if (!io.write(file, buffer, static_cast<std::int64_t>(recordBytes) * recordCount)) return VAR_WRITE_ERROR;
      return CDF_OK;
    case PAD_BUFFER_ONE_RECORD:
      for (std::int64_t r = 0; r < recordCount; ++r)
        if (!io.write(file, buffer, static_cast<std::int64_t>(recordBytes))) return VAR_WRITE_ERROR;
      return CDF_OK;
    case PAD_BUFFER_ONE_VALUE: {
      const std::int64_t values = recordCount * var->valuesPerStoredRecord;
      for (std::int64_t i = 0; i < values; ++i)
        if (!io.write(file, buffer, var->valueBytes)) return VAR_WRITE_ERROR;
      return CDF_OK;
    }
    default:
      return CDF_OK;
  }
}

}  // namespace cdf::vars
