// The tables of data types and encodings: element sizes, storage classes, integer byte
// orders, floating-point layouts, default pad values, and the validators of names,
// codes and compression parameters. Pure lookups: no state, no I/O, no allocation.
#pragma once

#include <cstdint>

#include "cdf.h"

// A data-type code (CDF_INT1 ... CDF_UCHAR), signed 32-bit in the records.
using DataTypeCode = int32_t;
// An encoding (or decoding) code, 1 to 21 without 10; 8 stands for the host's own.
using EncodingCode = int32_t;

// Byte order of an encoding's integers; 0 for a code that is not a stored encoding.
enum IntegerOrderCode : int {
  INTEGER_ORDER_NONE = 0,
  INTEGER_ORDER_LITTLE = 1,  // least significant byte first
  INTEGER_ORDER_BIG = 2,     // most significant byte first
};

// Floating-point layout of an encoding; 0 for a code that is not a stored encoding.
enum FpTypeCode : int {
  FP_NONE = 0,
  FP1 = 1,  // IEEE 754 binary32/binary64, most significant byte first
  FP2 = 2,  // IEEE 754 binary32/binary64, least significant byte first
  FP3 = 3,  // VAX F for 4-byte values, VAX D for 8-byte values
  FP4 = 4,  // VAX F for 4-byte values, VAX G for 8-byte values
};

namespace cdf {

// Largest element size of any data type (CDF_EPOCH16: two doubles).
constexpr int kMaxElemSize = 16;
// Deflate levels accepted as the parameter of COMPRESSION_GZIP.
constexpr long kGzipLevelMin = 1;
constexpr long kGzipLevelMax = 9;

}  // namespace cdf

// True when both codes are data types of one storage class (same size and byte layout).
int EquivDataTypes(DataTypeCode a, DataTypeCode b);
// True for the 17 data-type codes.
int ValidDataType(DataTypeCode dataType);
// True for the data types that legacy files refuse (CDF_INT8, CDF_EPOCH16, CDF_TIME_TT2000).
int InValidDataType(DataTypeCode dataType);

// The encoding and the decoding of this host (IBMPC_ENCODING on 64-bit x86).
EncodingCode HostEncoding(void);
EncodingCode HostDecoding(void);
// Integer byte order and floating-point layout of an encoding.
IntegerOrderCode IntegerOrder(EncodingCode encoding);
FpTypeCode FpType(EncodingCode encoding);

// True for an encoding code; then writes it to *out, HOST_ENCODING replaced by the
// host's encoding. On false *out is left as it was.
int ValidEncoding(EncodingCode encoding, EncodingCode *out);
// True for a decoding code (HOST_DECODING accepted as it is).
int ValidDecoding(EncodingCode decoding);
// True for the four attribute scopes.
int ValidAttrScope(int32_t scope);

// True when the name has at least one character and every byte is printable ASCII.
int ValidCDFname(const char *name);
int ValidVarName(const char *name);
int ValidAttrName(const char *name);

// CDF_OK, BAD_COMPRESSION_PARM or UNKNOWN_COMPRESSION for a compression type and its
// parameter; the two names serve the two file generations with one rule.
CDFstatus ValidateCompression(long compressionType, const long *parm);
CDFstatus ValidateCompression64(long compressionType, const long *parm);
// Number of parameters of a compression type (0 for a non-type).
int CompressionParmsCount(long compressionType);
// Number of parameters of sparse arrays: none takes any.
int SparsenessParmsCount(void);

// Fill numElems elements at buffer with the default pad of files of version 3.5.0 on,
// or of older files; a non-type or numElems < 1 writes nothing.
void DefaultPadValue(long dataType, long numElems, void *buffer);
void DefaultPadValuePre350(long dataType, long numElems, void *buffer);
