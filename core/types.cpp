#include "core/types.h"

#include <cstring>

#include "core/strings.h"

namespace cdf {
namespace {

// Pad kinds: the value a pad element holds, written in the host's encoding.
enum class Pad {
  Zero,
  Int1, Int2, Int4,
  Int8,     // most negative 64-bit value + 1 (TT2000's pad value)
  Int8Min,  // most negative 64-bit value (TT2000's fill value)
  UInt1, UInt2, UInt4, Real4, Real8,
  Char,     // a blank in the first element, NUL in every further one
};

// One row of the data-type table.
struct TypeRow {
  DataTypeCode code;
  int size;          // element size in bytes
  int storageClass;  // types of one class share size and byte layout
  bool inLegacy;     // allowed in legacy-generation files
  Pad padNew;        // pad of files of version 3.5.0 on
  Pad padOld;        // pad of older files
};

constexpr TypeRow kTypes[] = {
    {CDF_INT1, 1, 1, true, Pad::Int1, Pad::Zero},
    {CDF_INT2, 2, 2, true, Pad::Int2, Pad::Zero},
    {CDF_INT4, 4, 3, true, Pad::Int4, Pad::Zero},
    {CDF_INT8, 8, 4, false, Pad::Int8, Pad::Int8Min},
    {CDF_UINT1, 1, 1, true, Pad::UInt1, Pad::Zero},
    {CDF_UINT2, 2, 2, true, Pad::UInt2, Pad::Zero},
    {CDF_UINT4, 4, 3, true, Pad::UInt4, Pad::Zero},
    {CDF_REAL4, 4, 5, true, Pad::Real4, Pad::Zero},
    {CDF_REAL8, 8, 6, true, Pad::Real8, Pad::Zero},
    {CDF_EPOCH, 8, 6, true, Pad::Zero, Pad::Zero},
    {CDF_EPOCH16, 16, 7, false, Pad::Zero, Pad::Zero},
    {CDF_TIME_TT2000, 8, 4, false, Pad::Int8, Pad::Int8Min},
    {CDF_BYTE, 1, 1, true, Pad::Int1, Pad::Zero},
    {CDF_FLOAT, 4, 5, true, Pad::Real4, Pad::Zero},
    {CDF_DOUBLE, 8, 6, true, Pad::Real8, Pad::Zero},
    {CDF_CHAR, 1, 1, true, Pad::Char, Pad::Char},
    {CDF_UCHAR, 1, 1, true, Pad::Char, Pad::Char},
};

const TypeRow *FindType(long code) {
  for (const TypeRow &row : kTypes)
    if (row.code == code) return &row;
  return nullptr;
}

// One row of the encoding table, indexed by the code.
struct EncodingRow {
  IntegerOrderCode order;
  FpTypeCode fp;
};

constexpr int kMaxEncoding = 21;
constexpr EncodingRow kEncodings[kMaxEncoding + 1] = {
    {INTEGER_ORDER_NONE, FP_NONE},    // 0: not an encoding
    {INTEGER_ORDER_BIG, FP1},         // 1 NETWORK
    {INTEGER_ORDER_BIG, FP1},         // 2 SUN
    {INTEGER_ORDER_LITTLE, FP3},      // 3 VAX
    {INTEGER_ORDER_LITTLE, FP2},      // 4 DECSTATION
    {INTEGER_ORDER_BIG, FP1},         // 5 SGI
    {INTEGER_ORDER_LITTLE, FP2},      // 6 IBMPC
    {INTEGER_ORDER_BIG, FP1},         // 7 IBMRS
    {INTEGER_ORDER_NONE, FP_NONE},    // 8 HOST: stands for the host's encoding
    {INTEGER_ORDER_BIG, FP1},         // 9 MAC
    {INTEGER_ORDER_NONE, FP_NONE},    // 10: not assigned
    {INTEGER_ORDER_BIG, FP1},         // 11 HP
    {INTEGER_ORDER_BIG, FP1},         // 12 NeXT
    {INTEGER_ORDER_LITTLE, FP2},      // 13 ALPHAOSF1
    {INTEGER_ORDER_LITTLE, FP3},      // 14 ALPHAVMSd
    {INTEGER_ORDER_LITTLE, FP4},      // 15 ALPHAVMSg
    {INTEGER_ORDER_LITTLE, FP2},      // 16 ALPHAVMSi
    {INTEGER_ORDER_LITTLE, FP2},      // 17 ARM_LITTLE
    {INTEGER_ORDER_BIG, FP2},         // 18 ARM_BIG: big-endian integers, little-endian IEEE
    {INTEGER_ORDER_LITTLE, FP2},      // 19 IA64VMSi
    {INTEGER_ORDER_LITTLE, FP3},      // 20 IA64VMSd
    {INTEGER_ORDER_LITTLE, FP4},      // 21 IA64VMSg
};

bool IsEncodingCode(long code) { return code >= 1 && code <= kMaxEncoding && code != 10; }

// Writes one pad element of the given kind (host encoding) into element.
void WritePad(Pad pad, int size, unsigned char *element) {
  switch (pad) {
    case Pad::Zero: std::memset(element, 0, size); return;
    case Pad::Int1: { int8_t v = -127; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Int2: { int16_t v = -32767; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Int4: { int32_t v = -2147483647; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Int8: { int64_t v = INT64_MIN + 1; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Int8Min: { int64_t v = INT64_MIN; std::memcpy(element, &v, sizeof v); return; }
    case Pad::UInt1: { uint8_t v = 254; std::memcpy(element, &v, sizeof v); return; }
    case Pad::UInt2: { uint16_t v = 65534; std::memcpy(element, &v, sizeof v); return; }
    case Pad::UInt4: { uint32_t v = 4294967294u; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Real4: { float v = -1.0e30f; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Real8: { double v = -1.0e30; std::memcpy(element, &v, sizeof v); return; }
    case Pad::Char: element[0] = '\0'; return;  // FillPads puts the blank into the first element
  }
}

void FillPads(long dataType, long numElems, void *buffer, bool newer) {
  const TypeRow *row = FindType(dataType);
  if (row == nullptr || numElems < 1 || buffer == nullptr) return;
  auto *out = static_cast<unsigned char *>(buffer);
  const Pad pad = newer ? row->padNew : row->padOld;
  unsigned char element[kMaxElemSize];
  WritePad(pad, row->size, element);
  for (long i = 0; i < numElems; ++i) std::memcpy(out + i * row->size, element, row->size);
  if (pad == Pad::Char) out[0] = ' ';
}

}  // namespace
}  // namespace cdf

using namespace cdf;

extern "C" CDF_EXPORT int CDFelemSize(long dataType) {
  const TypeRow *row = FindType(dataType);
  return row ? row->size : 0;
}

int EquivDataTypes(DataTypeCode a, DataTypeCode b) {
  const TypeRow *ra = FindType(a), *rb = FindType(b);
  return ra && rb && ra->storageClass == rb->storageClass;
}

int ValidDataType(DataTypeCode dataType) { return FindType(dataType) != nullptr; }

int InValidDataType(DataTypeCode dataType) {
  const TypeRow *row = FindType(dataType);
  return row && !row->inLegacy;
}

EncodingCode HostEncoding(void) { return IBMPC_ENCODING; }
EncodingCode HostDecoding(void) { return IBMPC_DECODING; }

IntegerOrderCode IntegerOrder(EncodingCode encoding) {
  return IsEncodingCode(encoding) ? kEncodings[encoding].order : INTEGER_ORDER_NONE;
}

FpTypeCode FpType(EncodingCode encoding) {
  return IsEncodingCode(encoding) ? kEncodings[encoding].fp : FP_NONE;
}

int ValidEncoding(EncodingCode encoding, EncodingCode *out) {
  if (!IsEncodingCode(encoding)) return 0;
  if (out) *out = encoding == HOST_ENCODING ? HostEncoding() : encoding;
  return 1;
}

int ValidDecoding(EncodingCode decoding) { return IsEncodingCode(decoding); }

int ValidAttrScope(int32_t scope) { return scope >= GLOBAL_SCOPE && scope <= VARIABLE_SCOPE_ASSUMED; }

namespace cdf {
namespace {
// At least one character, every byte printable ASCII.
bool ValidName(const char *name) {
  if (name == nullptr || name[0] == '\0') return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
    if (!Printable(*p)) return false;
  return true;
}
}  // namespace
}  // namespace cdf

int ValidCDFname(const char *name) { return ValidName(name); }
int ValidVarName(const char *name) { return ValidName(name); }
int ValidAttrName(const char *name) { return ValidName(name); }

CDFstatus ValidateCompression(long compressionType, const long *parm) {
  switch (compressionType) {
    case COMPRESSION_NONE:
      return CDF_OK;
    case COMPRESSION_RLE:
    case COMPRESSION_HUFF:
    case COMPRESSION_AHUFF:
      return parm && *parm == 0 ? CDF_OK : BAD_COMPRESSION_PARM;
    case COMPRESSION_GZIP:
      return parm && *parm >= kGzipLevelMin && *parm <= kGzipLevelMax ? CDF_OK : BAD_COMPRESSION_PARM;
    default:
      return UNKNOWN_COMPRESSION;
  }
}

CDFstatus ValidateCompression64(long compressionType, const long *parm) {
  return ValidateCompression(compressionType, parm);
}

int CompressionParmsCount(long compressionType) {
  switch (compressionType) {
    case COMPRESSION_RLE:
    case COMPRESSION_HUFF:
    case COMPRESSION_AHUFF:
    case COMPRESSION_GZIP:
      return 1;
    default:
      return 0;
  }
}

int SparsenessParmsCount(void) { return 0; }

void DefaultPadValue(long dataType, long numElems, void *buffer) {
  FillPads(dataType, numElems, buffer, true);
}

void DefaultPadValuePre350(long dataType, long numElems, void *buffer) {
  FillPads(dataType, numElems, buffer, false);
}
