// The routines of the lower layers that create, open, close, save, select and confirm
// call, gathered in one namespace so that the one stand-in still needed (staging,
// which comes with the values layer) is swapped for the real routine here alone.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/var_setup.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::lifecycle_pending {

using cdf::AbortAccess64;
using cdf::AllocateIR64;
using cdf::BuildPadBuffer64;
using cdf::CheckEntryOp64;
using cdf::ConfigureNEWzMode64;
using cdf::DeleteCDFfiles64;
using cdf::FindAttrByName64;
using cdf::FindAttrByNumber64;
using cdf::FindEntryByNumber64;
using cdf::FindLastAttr64;
using cdf::FindVarByName64;
using cdf::FindVarByNumber64;
using cdf::IndicesValueOffset;
using cdf::InitCURobjectsStates;
using cdf::InitCurrentVar64;
using cdf::InvalidateNameIndex;
using cdf::NextRecord64;
using cdf::NoteVarAppended64;
using cdf::RecordByteOffset64;
using cdf::SearchForRecord64;
using cdf::SetCURgrEntry64;
using cdf::SetCURzEntry64;
using cdf::UpdateConversions64;
using cdf::ValueOffsetIndices;
using cdf::WritePadValues64;

// Writes back the staged block of a compressed or sparse-records variable. Nothing
// is ever staged before the staging layer exists, so there is nothing to write.
inline CDFstatus FlushStage64(OpenCDF *, Var *) { return CDF_OK; }

}  // namespace cdf::lifecycle_pending
