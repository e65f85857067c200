// Block allocation and the record index of legacy files: the legacy generation's
// names for the shared code of engine/records/allocation.h (leaf index records of
// 104 bytes, upper ones of 56, value-record headers of 8 and 16 bytes).
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/allocation.h"
#include "engine/records/record_images.h"

namespace cdf {

struct OpenCDF;
struct Var;

// Allocates blocks for every requested record not yet allocated and updates the
// VDR's index head and tail. A CVVR's sizes come from compressedSize32 and
// reserveSize32.
CDFstatus AllocateRecords(OpenCDF *cdf, Var *var, AllocationRequest request);
// Rewrites the VDR's index tail.
CDFstatus UpdateVXRtailInVDR(OpenCDF *cdf, Var *var);
// Fills a leaf index record holding one entry.
void InitNewVXR(VXRrecord32 *vxr, std::int32_t first, std::int32_t last, std::int32_t offset);

}  // namespace cdf
