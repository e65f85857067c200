// Routines of the current generation that several operations share: raising a
// variable's highest record, deleting every file of a CDF, and unlinking one
// attribute entry. (WriteBuffer64 lives with the record writers,
// engine/records/records64.h.)
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;

// Raises the Var's and the VDR's highest record to `record` when it is higher (and the
// rVariables' highest record in the GDR for an rVariable); writes nothing otherwise.
CDFstatus UpdateMaxRec64(OpenCDF *cdf, Var *var, std::int32_t record);
// Deletes the CDF's file and, in multi-file form, every variable file, through the open
// paged file or by name; every file is attempted.
CDFstatus DeleteCDFfiles64(OpenCDF *cdf);
// Unlinks the entry at aedrOffset from its list of the attribute at adrOffset and
// gives its space back.
CDFstatus DeleteEntry64(OpenCDF *cdf, std::int64_t adrOffset, std::int64_t aedrOffset);

}  // namespace cdf
