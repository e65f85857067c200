// Allocation of the value blocks of a variable (VVRs and CVVRs) and the upkeep of
// its record index, a tree of index records (VXRs) whose entries map ranges of
// records to blocks or to lower chains. One body serves both generations; the
// current generation's names are below, the legacy ones in legacy/record_index.h.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/record_images.h"

namespace cdf {

struct OpenCDF;
struct Var;

// One request for blocks, passed by value; one layout for both generations.
struct AllocationRequest {
  std::int32_t firstRecord;       // first record to allocate
  std::int32_t lastRecord;        // last record to allocate
  std::int32_t recordType;        // 7: VVR blocks; 13: one CVVR
  // 1: the records need a block of their own (compressed variables): records already
  // allocated, or growing the last VVR, are not allowed; 0: those are passed over and
  // the last VVR may grow.
  std::int32_t newBlock;
  std::int32_t compressedSize32;  // legacy generation: bytes of compressed data of a CVVR
  std::int32_t reserveSize32;     // legacy generation: spare bytes after them
  std::int64_t compressedSize;    // bytes of compressed data of a CVVR
  std::int64_t reserveSize;       // spare bytes reserved after them
};

// Allocates blocks for the requested records not yet allocated and enters them
// into the variable's index, whose head and tail in the VDR follow.
CDFstatus AllocateRecords64(OpenCDF *cdf, Var *var, AllocationRequest request);
// Rewrites the VDR's tail: the index record holding the entry of the last block.
CDFstatus UpdateVXRtailInVDR64(OpenCDF *cdf, Var *var);
// Fills the image of a 7-slot index record whose only entry is (first, last, offset).
void InitNewVXR64(VXRRecord64 *vxr, std::int32_t first, std::int32_t last, std::int64_t offset);

namespace rec {
// The shared bodies (G is rec::Gen64 or rec::Gen32).
template <class G>
CDFstatus AllocateRecordsOf(OpenCDF *cdf, Var *var, const AllocationRequest &request);
template <class G>
CDFstatus UpdateVxrTailOf(OpenCDF *cdf, Var *var);
template <class G>
void InitNewVxrOf(typename G::VXR *vxr, std::int32_t first, std::int32_t last, std::int64_t offset);
// Index records from the one at `vxr` to the end of its chain (0 for offset 0).
template <class G>
CDFstatus CountVxrsOf(OpenCDF *cdf, std::int64_t vxr, std::int32_t *count);
}  // namespace rec

}  // namespace cdf
