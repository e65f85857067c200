// Value conversion between the data encodings: byte reversal of integers, IEEE 754
// (either byte order) to and from the VAX F, D and G layouts, and the clearing of
// negative floating-point zeros. Every converter works in place over a whole buffer.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "core/types.h"

// Converts count consecutive values of one data type in place; count < 1 does nothing
// and returns CDF_OK. A null converter means the bytes are already right.
using Converter = CDFstatus (*)(void *buffer, int32_t count);

// Chooses the converter of a data type from encoding src to encoding dst (dst
// HOST_DECODING means the host's decoding); negToPos nonzero also turns negative zeros
// into positive ones. Stores the choice (possibly null) in *out and returns CDF_OK;
// returns CDF_INTERNAL_ERROR, *out untouched, when dataType is not a data type or an
// encoding has no layout (10, below 1, above 21).
CDFstatus ConversionFunction(DataTypeCode dataType, EncodingCode src, EncodingCode dst,
                             int negToPos, Converter *out);

// Converts numElems values of dataType from source (in encoding src) into destination
// (in encoding dst); the two buffers may be the same or overlap. Returns CDF_OK,
// NEGATIVE_FP_ZERO when a negative zero became the VAX reserved operand, or
// CDF_INTERNAL_ERROR (nothing written) for numElems < 1, a non-type or a bad encoding.
CDFstatus ConvertBuffer(EncodingCode src, EncodingCode dst, int negToPos, DataTypeCode dataType,
                        int32_t numElems, const void *source, void *destination);

// Byte order: reverse the bytes of every 2-, 4- or 8-byte value; Reverse16 reverses
// each 8-byte half of every 16-byte value, the halves keeping their places.
CDFstatus Reverse2(void *buffer, int32_t count);
CDFstatus Reverse4(void *buffer, int32_t count);
CDFstatus Reverse8(void *buffer, int32_t count);
CDFstatus Reverse16(void *buffer, int32_t count);

// 4-byte floating point. FP34 is the VAX F layout of FP3 and FP4. Members without
// NEGtoPOS that produce VAX F return NEGATIVE_FP_ZERO after meeting -0.0; members with
// NEGtoPOS turn every negative zero of the result into all zero bytes.
CDFstatus FP1singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP34singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP1toFP2singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2toFP1singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP1toFP34single(void *buffer, int32_t count);
CDFstatus FP1toFP34singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2toFP34single(void *buffer, int32_t count);
CDFstatus FP2toFP34singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP34toFP1single(void *buffer, int32_t count);
CDFstatus FP34toFP1singleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP34toFP2single(void *buffer, int32_t count);
CDFstatus FP34toFP2singleNEGtoPOS(void *buffer, int32_t count);

// 8-byte floating point: FP3 holds VAX D, FP4 VAX G. Members without NEGtoPOS that
// produce VAX D or G return NEGATIVE_FP_ZERO after meeting a negative zero.
CDFstatus FP1doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP3doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP4doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP1toFP2doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2toFP1doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP1toFP3double(void *buffer, int32_t count);
CDFstatus FP1toFP3doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP1toFP4double(void *buffer, int32_t count);
CDFstatus FP1toFP4doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2toFP3double(void *buffer, int32_t count);
CDFstatus FP2toFP3doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP2toFP4double(void *buffer, int32_t count);
CDFstatus FP2toFP4doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP3toFP1double(void *buffer, int32_t count);
CDFstatus FP3toFP1doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP3toFP2double(void *buffer, int32_t count);
CDFstatus FP3toFP2doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP4toFP1double(void *buffer, int32_t count);
CDFstatus FP4toFP1doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP4toFP2double(void *buffer, int32_t count);
CDFstatus FP4toFP2doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP3toFP4double(void *buffer, int32_t count);
CDFstatus FP3toFP4doubleNEGtoPOS(void *buffer, int32_t count);
CDFstatus FP4toFP3double(void *buffer, int32_t count);
CDFstatus FP4toFP3doubleNEGtoPOS(void *buffer, int32_t count);
