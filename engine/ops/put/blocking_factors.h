// The blocking-factor correction that every first write access makes, written once
// for both generations: a variable that does not vary by record keeps one record per
// block. L is the generation's description (Generation<G>).
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/lookups.h"
#include "engine/vars/var_setup.h"

namespace cdf {

template <class L>
CDFstatus CorrectBlockingFactorsOf(OpenCDF *cdf) {
  for (int z = 0; z <= 1; ++z) {
    const std::int32_t count = z ? cdf->zVarCount : cdf->rVarCount;
    Var **table = z ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t slots = z ? cdf->zVarSlots : cdf->rVarSlots;
    // The chain is followed in order; a VDR whose number is not the next one is
    // looked up by number, so a damaged chain answers as the lookup does.
    typename L::Gen::Offset next = 0;
    if (count > 0) {
      if (CDFstatus s = L::ReadGDR(cdf->workFile, L::GdrOffset(*cdf), z ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &next,
                                  SEL_END);
          s != CDF_OK)
        return s;
    }
    for (std::int32_t n = 0; n < count; ++n) {
      Var *var = table != nullptr && n < slots ? table[n] : nullptr;
      std::int64_t vdr = var != nullptr ? L::VdrOffset(*var) : next;
      CDFstatus status = CDF_OK;
      std::int32_t flags = 0, factor = 0, num = -1;
      if (vdr > 0)
        status = L::ReadVDR(cdf, cdf->workFile, vdr, z, SEL_VDR_FLAGS, &flags, SEL_VDR_BLOCKING_FACTOR, &factor,
                           SEL_VDR_NUM, &num, SEL_VDR_NEXT_VDR, &next, SEL_END);
      if (status != CDF_OK || vdr <= 0 || num != n) {
        if ((status = vars::FindVarByNumberOf<typename L::Gen>(cdf, n, z, &vdr)) != CDF_OK) return status;
        status = L::ReadVDR(cdf, cdf->workFile, vdr, z, SEL_VDR_FLAGS, &flags, SEL_VDR_BLOCKING_FACTOR, &factor,
                           SEL_VDR_NEXT_VDR, &next, SEL_END);
      }
      if (status != CDF_OK) return status;
      if ((flags & 1) == 0 && factor > 1) {
        factor = 1;
        if ((status = L::WriteVDR(cdf, cdf->workFile, vdr, z, SEL_VDR_BLOCKING_FACTOR, &factor, SEL_END)) != CDF_OK)
          return status;
        if (var != nullptr && (status = vars::CalcBFOf<typename L::Gen>(cdf, var)) != CDF_OK) return status;
      }
    }
  }
  return CDF_OK;
}

}  // namespace cdf
