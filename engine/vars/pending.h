// Stand-ins for routines whose owners have not landed yet: the data-type tables and
// converters (core/types.h, core/convert.h) and the parts of the record index that
// variable set-up needs (CalcDimParms64, SearchForRecord64, WasteIR64). Each keeps
// the documented behaviour for the cases this layer's tests use; every caller goes
// through this header, so the swap to the real routine is one edit here.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/vars/var.h"

namespace cdf {
struct OpenCDF;
}

namespace cdf::pending {

// ---- data types (CDFelemSize, ValidDataType, DefaultPadValue, DefaultPadValuePre350) ----
std::int32_t ElemSize(std::int64_t dataType);
bool ValidDataType(std::int64_t dataType);
// Fills n elements of the data type with its default pad (older table when pre350).
void DefaultPad(std::int64_t dataType, std::int64_t n, void *buffer, bool pre350);

// ---- conversion (ConversionFunction, ConvertBuffer) ----
// Chooses the in-place converter of a data type between two encodings (null: none).
// This stand-in handles byte order only (IEEE layouts and integers); VAX layouts give
// CDF_INTERNAL_ERROR until the conversion layer is merged.
CDFstatus ChooseConverter(std::int32_t dataType, std::int32_t src, std::int32_t dst, std::int32_t negToPos,
                          ValueConverter *out);
// Converts numElems values in place.
CDFstatus ConvertValues(std::int32_t src, std::int32_t dst, std::int32_t negToPos, std::int32_t dataType,
                        std::int32_t numElems, void *buffer);

// ---- record index of the current generation ----
// Gives a record's space back. Stand-in: the space is left unused (nothing is lost,
// the file just does not reuse it yet).
CDFstatus WasteIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t size);

}  // namespace cdf::pending
