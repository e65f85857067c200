// The freshness rule of the kept pad value, which both generations share.
#include "engine/vars/pad_cache.h"

#include "engine/vars/pad_cache_impl.h"

namespace cdf {

std::int64_t WorkFileWrites(const OpenCDF *cdf) {
  const std::int64_t own = cdf->workFile != nullptr ? cdf->workFile->writeCalls : 0;
  return own + cdf->cdfFileStats.writeCalls + cdf->uncompressedStats.writeCalls;
}

bool PadCacheFresh(const OpenCDF *cdf, const Var *var) {
  const PadCache *c = var->padCache;
  return c != nullptr && c->valid && c->file == cdf->workFile && c->writes == WorkFileWrites(cdf) &&
         c->decoding == cdf->decoding && c->encoding == cdf->encoding && c->negZero == cdf->negZeroToPositive &&
         c->decoded.size() == static_cast<std::size_t>(var->valueBytes);
}

void PadCacheKeep(const OpenCDF *cdf, Var *var, std::int64_t writesBefore) {
  PadCache *c = var->padCache;
  // A value that stood before the writes, or was found during them, stands after them.
  if (c != nullptr && c->valid && c->file == cdf->workFile && c->writes >= writesBefore)
    c->writes = WorkFileWrites(cdf);
}

}  // namespace cdf
