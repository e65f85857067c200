// Variable set-up of the current generation, and the geometry, file and selection
// routines both generations share.
#include "engine/vars/var_setup.h"

#include "engine/vars/lookups_impl.h"
#include "engine/vars/var_setup_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {

// Files stamped at or below kLastOlderPadStamp take the default pads of files before 3.5.0.
CDFstatus Generation<rec::Gen64>::OlderDefaultPads(OpenCDF *cdf, bool *older) {
  // The stamp is version times 100 plus release, so version 3 release 4 gives 304. The sum is
  // taken in 64 bits, so no value of the two fields can overflow it.
  std::int32_t version = 0, release = 0;
  if (CDFstatus s = vars::ReadRec<rec::Gen64, rec::Kind::CDR>(cdf, vars::Twins<rec::Gen64>::CdrOffset(*cdf), false,
                                                          rec::at<SEL_CDR_VERSION>(&version),
                                                          rec::at<SEL_CDR_RELEASE>(&release));
      s != CDF_OK)
    return s;
  *older = std::int64_t{version} * 100 + release <= kLastOlderPadStamp;
  return CDF_OK;
}

using vars::Fits32;
using G64 = rec::Gen64;

bool CalcRecValues(Var *var) {
  std::int64_t stored = 1, all = 1;
  // The count is checked before the loop uses it as the bound for dimSizes and dimVariances.
  if (var->dimCount < 0 || var->dimCount > kMaxDims) return false;
  for (std::int32_t i = 0; i < var->dimCount; ++i) {
    if (var->dimSizes[i] < 1) return false;
    all *= var->dimSizes[i];
    // A non-varying dimension is stored once, so it counts only in all. Sizes 3, 4, 5 with the
    // middle one non-varying give stored 15 and all 60. With sizes of at least 1, stored cannot
    // exceed all, so checking all covers both.
    if (var->dimVariances[i] != 0) stored *= var->dimSizes[i];
    // Each factor fits 32 bits, so a product that still fits never overflows 64.
    if (!Fits32(all)) return false;
  }
  // The fields are written only after the last check has passed. With no dimensions both are 1.
  var->valuesPerStoredRecord = static_cast<std::int32_t>(stored);
  var->valuesPerRecord = static_cast<std::int32_t>(all);
  return true;
}

void CalcNumDimValues(const OpenCDF *cdf, Var *var) {
  const std::int32_t n = var->dimCount;
  for (std::int32_t j = 0; j < n; ++j) {
    std::int64_t stride = 1;
    // In row majority the last dimension runs fastest, so the stride of j is the product of the
    // varying sizes after it. Sizes 2, 3, 4, all varying, give strides 12, 4, 1.
    if (cdf->rowMajor) {
      for (std::int32_t k = j + 1; k < n; ++k)
        if (var->dimVariances[k] != 0) stride *= var->dimSizes[k];
    } else {
      // In column majority the first dimension runs fastest, and the same sizes give 1, 2, 6.
      for (std::int32_t k = 0; k < j; ++k)
        if (var->dimVariances[k] != 0) stride *= var->dimSizes[k];
    }
    // Within the product of the varying sizes, which the set-up has checked.
    var->dimValueStrides[j] = Fits32(stride) ? static_cast<std::int32_t>(stride) : 0;
  }
}

std::int32_t IndicesValueOffset(std::int32_t numDims, const std::int32_t *indices, const std::int32_t *variances,
                                const std::int32_t *strides) {
  std::int64_t offset = 0;
  // An index in a non-varying dimension is ignored, since its values share one stored place. With
  // strides 12, 4, 1 the indices 1, 2, 3 give 12 + 8 + 3 = 23.
  for (std::int32_t k = 0; k < numDims; ++k)
    if (variances[k] != 0) offset += std::int64_t{indices[k]} * strides[k];
  return static_cast<std::int32_t>(offset);
}

void ValueOffsetIndices(std::int32_t offset, int rowMajor, std::int32_t numDims, const std::int32_t *variances,
                        const std::int32_t *strides, std::int32_t *indices) {
  for (std::int32_t i = 0; i < numDims; ++i) {
    // The dimension with the largest stride must be divided out first: the first one in row
    // majority, the last one in column majority. Offset 23 with strides 12, 4, 1 leaves 11, then
    // 3, and yields 1, 2, 3.
    const std::int32_t k = rowMajor ? i : numDims - 1 - i;
    if (variances[k] != 0 && strides[k] > 0) {
      indices[k] = offset / strides[k];
      offset %= strides[k];
    } else {
      indices[k] = 0;
    }
  }
}

void ResetHyperSelection(HyperSelection *sel, std::int32_t numDims, const std::int32_t *sizes) {
  sel->firstRecord = 0;
  sel->recordCount = 1;
  sel->recordInterval = 1;
  // The loop runs over the full arrays, so dimensions past numDims hold a count of 0 rather than
  // old values.
  for (std::int32_t i = 0; i < kMaxDims; ++i) {
    sel->dimIndices[i] = 0;
    sel->dimCounts[i] = i < numDims ? sizes[i] : 0;
    sel->dimIntervals[i] = 1;
  }
}

CDFstatus CloseLRUvar(OpenCDF *cdf) {
  Var *oldest = nullptr;
  vars::ForEachVar(cdf, [&](Var *var) {
    // A variable without an open file is passed over. On equal stamps the one visited first stays
    // chosen.
    if (var->varFile && (!oldest || var->accessStamp < oldest->accessStamp)) oldest = var;
    return CDF_OK;
  });
  if (!oldest) return CDF_OK;
  const int closed = cdf->wideOffsets ? vars::CloseFamily<rec::Gen64>(oldest->varFile)
                                      : vars::CloseFamily<rec::Gen32>(oldest->varFile);
  // The pointer is cleared even when the close reports an error, so the Var does not keep a file
  // that was already handed to the close routine.
  oldest->varFile = nullptr;
  return closed == 0 ? CDF_OK : VAR_CLOSE_ERROR;
}

// ---- current generation ----

CDFstatus DefaultPadBuffer64(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer) {
  return vars::DefaultPadBufferOf<G64>(cdf, var, count, buffer);
}

// The included file is expanded with these two macros set for this generation; CDF_PICK keeps its
// first argument here.
#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/vars/var_setup_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

CDF_VAR_SETUP_BODIES(rec::Gen64)

}  // namespace cdf
