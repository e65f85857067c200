// The pad values written into new records of a variable: the lookup of the variable's
// fill value among its attribute entries, and the pad buffers built from it (or from
// the VDR's pad value, or the default pad) and written into records. The fill-value
// lookup serves both file generations.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;
struct PagedFile;

// `PadBufferShape`: what a pad buffer holds.
constexpr std::int32_t PAD_BUFFER_ALL_RECORDS = 1;  // the pads of every record asked for
constexpr std::int32_t PAD_BUFFER_ONE_RECORD = 2;   // one stored record of pads
constexpr std::int32_t PAD_BUFFER_ONE_VALUE = 3;    // one pad value

// Sides a pad buffer is built for.
constexpr int PAD_SIDE_HOST = 0;  // host encoding, to pass through the write converter
constexpr int PAD_SIDE_FILE = 1;  // the file's encoding, written unconverted

// Finds the entry of the variable (zVariable when zVar) in the attribute "FILLVAL",
// "fillval" or "_Fillval" (first found) and delivers its data type, element count and
// value in the CDF's decoding: into *value when it points at a buffer, else into a new
// buffer stored there (the caller releases it; character values end with a NUL).
// CDF_OK when the entry's type is equivalent to the variable's, else BAD_DATA_TYPE;
// the selections it changed are restored, absent ones to absent.
CDFstatus GetFILLVALEntry(CDFid id, std::int32_t zVar, long varNum, long *dataType, long *numElems, void **value);

// One value's pad from the variable's fill-value entry (found, and of an equivalent
// type), in the CDF's decoding, into pad (Var.valueBytes bytes): true when there is
// one. An entry shorter than one value is never read past its end; the rest of the
// pad is zero. The lookup goes through CDFlib: when a failure inside it took the CDF
// down (every Var freed, var included), false with that failure in *failure (may be
// null), and the caller must not touch var again.
bool FillValuePad(OpenCDF *cdf, const Var *var, void *pad, CDFstatus *failure = nullptr);

// A new pad buffer (released by the caller with cdf_FreeMemory) for recordCount
// records of the variable, on the given side, and its shape.
CDFstatus BuildPadBuffer64(OpenCDF *cdf, Var *var, std::int64_t recordCount, std::int32_t *shape, void **buffer,
                           int side);

// Writes recordCount stored records of pads from a file-side pad buffer at offset.
CDFstatus WritePadValues64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t recordCount,
                           std::int32_t shape, const void *buffer);

}  // namespace cdf
