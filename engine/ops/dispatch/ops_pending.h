// The routines of the lower layers that the get and put handlers call, gathered in
// one namespace.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::pending {

// Entry kinds of the entry operations.
constexpr std::int32_t kGEntry = ENTRY_KIND_GENTRY;
constexpr std::int32_t kREntry = ENTRY_KIND_RENTRY;
constexpr std::int32_t kZEntry = ENTRY_KIND_ZENTRY;

// ---- write access and abort ----
using cdf::AbortAccess64;
using cdf::UpdateTT2000header;
using cdf::WriteAccess64;

// ---- lookups ----
using cdf::CheckEntryOp64;
using cdf::CurrentVarMode;
using cdf::FindAttrByName64;
using cdf::FindLastEntry64;
using cdf::FindPrevEntry64;
using cdf::FindVarByName64;
using cdf::FindVarByNumber64;
using cdf::InvalidateNameIndex;
using cdf::SetCURgrEntry64;
using cdf::SetCURzEntry64;
using cdf::strcmpITB;
using cdf::VerifyNoEntriesWritten64;
using cdf::VerifyNoPadsSpecified64;
using cdf::VerifyNoRecordsWritten64;

// ---- free space ----
using cdf::AllocateIR64;
using cdf::ResizeIR64;

// ---- variables and their index ----
using cdf::CalcCompressionPct64;
using cdf::CalcDimParms64;
using cdf::CalcNumDimValues;
using cdf::IndexingStatistics64;
using cdf::LastRecord64;
using cdf::NextRecord64;
using cdf::SearchForRecord64;
using cdf::UpdateConversions64;
using cdf::VariableType64;

// ---- values and staging ----
using cdf::FlushStage64;

}  // namespace cdf::pending
