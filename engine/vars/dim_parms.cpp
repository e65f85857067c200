// The dimensions of a variable under the zMode, shared by both generations.
#include "engine/vars/dim_parms.h"

#include "engine/records/index_io.h"

namespace cdf {
namespace rec {

// Collects count, sizes and variances in local arrays, from the variable's own VDR for a zVariable
// or the shared GDR plus the VDR's variances otherwise, and fills the outs only after every read
// succeeded, so a failure leaves them untouched.
template <class G>
CDFstatus CalcDimParmsOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *numDims,
                         std::int32_t *dimSizes, std::int32_t *dimVariances) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  const FileCtx<G> f(cdf);
  const bool z = zVar != 0;
  std::int32_t n = 0, sizes[MAX_NUM_DIMS] = {0}, varys[MAX_NUM_DIMS] = {0};
  if (z) {
    if (CDFstatus s = GetWord<G, Kind::VDR, SEL_VDR_ZNUM_DIMS>(f, vdrOffset, true, &n); s != CDF_OK) return s;
    // The count comes from the file and bounds the reads into the fixed arrays, so it is checked
    // before they are used.
    if (n < 0 || n > MAX_NUM_DIMS) return G::kCorrupted;
    if (n > 0) {
      if (CDFstatus s = Typed<G, Kind::VDR>(f.rc, vdrOffset, true, Dir::Read, at<SEL_VDR_ZDIM_SIZES>(sizes)); s != CDF_OK)
        return s;
    }
  } else {
    if (CDFstatus s = GetWord<G, Kind::GDR, SEL_GDR_RNUM_DIMS>(f, f.Gdr(), false, &n); s != CDF_OK) return s;
    if (n < 0 || n > MAX_NUM_DIMS) return G::kCorrupted;
    if (n > 0) {
      if (CDFstatus s = Typed<G, Kind::GDR>(f.rc, f.Gdr(), false, Dir::Read, at<SEL_GDR_RDIM_SIZES>(sizes)); s != CDF_OK)
        return s;
    }
  }
  // Without dimensions there are no variances to read, and the caller's arrays stay unwritten.
  if (n > 0) {
    if (CDFstatus s = Typed<G, Kind::VDR>(f.rc, vdrOffset, z, Dir::Read, at<SEL_VDR_DIM_VARYS>(varys)); s != CDF_OK)
      return s;
  }
  std::int32_t kept = n;
  if (!z && cdf->zMode == 2) {
    kept = 0;
    for (std::int32_t d = 0; d < n; ++d)
      if (varys[d] != 0) {
        // Compacts in place: kept never passes d, so no unread entry is overwritten. Sizes {3, 5,
        // 2} with variances {-1, 0, -1} become {3, 2} with kept 2.
        sizes[kept] = sizes[d];
        varys[kept] = -1;
        ++kept;
      }
  }
  if (numDims) *numDims = kept;
  for (std::int32_t d = 0; d < kept; ++d) {
    if (dimSizes) dimSizes[d] = sizes[d];
    if (dimVariances) dimVariances[d] = varys[d];
  }
  return CDF_OK;
}

// The header only declares the template, so other sources link against these two instantiations.
template CDFstatus CalcDimParmsOf<Gen64>(OpenCDF *, std::int64_t, int, std::int32_t *, std::int32_t *, std::int32_t *);
template CDFstatus CalcDimParmsOf<Gen32>(OpenCDF *, std::int64_t, int, std::int32_t *, std::int32_t *, std::int32_t *);

}  // namespace rec

}  // namespace cdf
