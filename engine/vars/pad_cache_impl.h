// The kept pad value, written once over the generation description (G is rec::Gen64
// or rec::Gen32); pad_cache.cpp instantiates the current generation's names.
#pragma once

#include <cstring>

#include "core/convert.h"
#include "core/status.h"
#include "core/types.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/pad_cache.h"
#include "engine/vars/pads.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/var_setup_impl.h"

namespace cdf::vars {

// Rebuilds the kept value from its three sources, in order.
template <class G>
CDFstatus RefreshPadCache(OpenCDF *cdf, Var *var) {
  if (var->padCache == nullptr) {
    var->padCache = new (std::nothrow) PadCache;
    if (var->padCache == nullptr) return BAD_MALLOC;
  }
  PadCache &c = *var->padCache;
  c.valid = false;
  std::int32_t flags = 0, dataType = 0, numElems = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                               rec::at<SEL_VDR_FLAGS>(&flags), rec::at<SEL_VDR_DATA_TYPE>(&dataType),
                                               rec::at<SEL_VDR_NUM_ELEMS>(&numElems));
      s != CDF_OK)
    return s;
  // The value fills valueBytes: a descriptor that no longer matches the Var must not
  // make a conversion run past it.
  if (!ValidDataType(dataType) || numElems < 1 || std::int64_t{CDFelemSize(dataType)} * numElems != var->valueBytes)
    return G::kCorrupted;
  const auto bytes = static_cast<std::size_t>(var->valueBytes);
  c.value.assign(bytes, 0);
  c.decoded.assign(bytes, 0);
  const std::int64_t started = WorkFileWrites(cdf);
  // The lookup fills a value of its own: a failure inside it may free var and its cache.
  std::vector<unsigned char> fill(bytes, 0);
  CDFstatus failure = CDF_OK;
  const bool found = FillValuePad(cdf, var, fill.data(), &failure);
  if (failure != CDF_OK) return failure;  // the CDF is down, var with it
  if (found) {
    c.value = fill;
    c.sourceEncoding = cdf->decoding;
  } else if ((flags & VDR_FLAG_PAD_VALUE) != 0) {
    if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                                 rec::at<SEL_VDR_PAD_VALUE>(c.value.data()));
        s != CDF_OK)
      return s;
    c.sourceEncoding = cdf->encoding;
  } else {
    bool older = false;
    if (CDFstatus s = Generation<G>::OlderDefaultPads(cdf, &older); s != CDF_OK) return s;
    if (older) DefaultPadValuePre350(dataType, numElems, c.value.data());
    else DefaultPadValue(dataType, numElems, c.value.data());
    c.sourceEncoding = HOST_ENCODING;
  }
  const CDFstatus s = ConvertBuffer(c.sourceEncoding, cdf->decoding, cdf->negZeroToPositive, dataType, numElems,
                                    c.value.data(), c.decoded.data());
  if (IsError(s)) return s;
  // The lookup reads only; a write count that moved means something else wrote.
  if (WorkFileWrites(cdf) != started) return CDF_OK;
  c.file = cdf->workFile;
  c.writes = started;
  c.decoding = cdf->decoding;
  c.encoding = cdf->encoding;
  c.negZero = cdf->negZeroToPositive;
  c.dataType = dataType;
  c.valid = true;
  return CDF_OK;
}

template <class G>
const unsigned char *DecodedPadOf(OpenCDF *cdf, Var *var, CDFstatus *status) {
  *status = CDF_OK;
  if (!PadCacheFresh(cdf, var)) {
    *status = RefreshPadCache<G>(cdf, var);
    if (IsError(*status) || var->padCache == nullptr || var->padCache->decoded.empty()) {
      if (!IsError(*status)) *status = CDF_INTERNAL_ERROR;
      return nullptr;
    }
  }
  return var->padCache->decoded.data();
}

template <class G>
CDFstatus PadValueOf(OpenCDF *cdf, Var *var, int side, void *pad) {
  CDFstatus status = CDF_OK;
  const unsigned char *decoded = DecodedPadOf<G>(cdf, var, &status);
  if (decoded == nullptr) return status;
  const PadCache &c = *var->padCache;
  if (side == PAD_FOR_DECODING) {
    std::memcpy(pad, decoded, c.decoded.size());
    return CDF_OK;
  }
  const std::int32_t to = side == PAD_FOR_HOST ? HOST_ENCODING : cdf->encoding;
  const CDFstatus s = ConvertBuffer(c.sourceEncoding, to, cdf->negZeroToPositive, c.dataType, var->elemsPerValue,
                                    c.value.data(), pad);
  return IsError(s) ? s : CDF_OK;
}

}  // namespace cdf::vars
