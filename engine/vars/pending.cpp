// Stand-ins until the type tables, the converters and the record index are merged
// (see pending.h).
#include "engine/vars/pending.h"

#include <cstring>

#include "engine/records/generation.h"
#include "engine/records/record_engine.h"
#include "engine/records/record_entry.h"
#include "engine/records/records64.h"
#include "engine/vars/open_cdf.h"

namespace cdf::pending {
namespace {

// Byte order of integers: 1 little, 2 big, 0 none.
int IntegerOrder(std::int32_t encoding) {
  // ChooseConverter only compares two of these results, so two unlisted encodings count as the
  // same order and get no swap.
  switch (encoding) {
    case 1: case 2: case 5: case 7: case 9: case 11: case 12: case 18: return 2;
    case 3: case 4: case 6: case 8: case 13: case 14: case 15: case 16: case 17: case 19: case 20: case 21: return 1;
    default: return 0;
  }
}

// Floating-point layout: 1 IEEE big, 2 IEEE little, 3 and 4 VAX.
int FpType(std::int32_t encoding) {
  switch (encoding) {
    case 1: case 2: case 5: case 7: case 9: case 11: case 12: return 1;
    case 3: case 14: case 20: return 3;
    case 15: case 21: return 4;
    case 0: case 10: return 0;
    // Reached only by encodings not listed above: 4 gives 2, while 22 or -1 gives 0.
    default: return encoding >= 1 && encoding <= 21 ? 2 : 0;
  }
}

// Swaps bytes from both ends of each value towards its middle: for W = 4, byte 0 with 3, then 1
// with 2. Doing it twice restores the value, so one function serves both directions. The buffer
// must hold count * W bytes.
template <int W>
CDFstatus Reverse(void *buffer, std::int32_t count) {
  auto *p = static_cast<unsigned char *>(buffer);
  for (std::int32_t i = 0; i < count; ++i, p += W)
    for (int a = 0, b = W - 1; a < b; ++a, --b) {
      const unsigned char t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  return CDF_OK;
}

// Each 8-byte half of a 16-byte value reversed in place.
CDFstatus ReverseHalves(void *buffer, std::int32_t count) {
  // Keeps count * 2 within 32 bits: 0x3FFFFFFF doubles to 2147483646, which still fits.
  if (count > 0x3FFFFFFF) return CDF_INTERNAL_ERROR;
  return Reverse<8>(buffer, count * 2);
}

}  // namespace

std::int32_t ElemSize(std::int64_t dataType) {
  return static_cast<std::int32_t>(rec::ElementBytes(static_cast<std::int32_t>(dataType)));
}

bool ValidDataType(std::int64_t dataType) { return dataType == CDF_INT1 || ElemSize(dataType) > 0; }

void DefaultPad(std::int64_t dataType, std::int64_t n, void *buffer, bool pre350) {
  auto *at = static_cast<unsigned char *>(buffer);
  const std::int32_t size = ElemSize(dataType);
  // The text branch relies on n being at least 1, since n - 1 becomes an unsigned length there.
  if (n <= 0 || size == 0) return;
  if (dataType == CDF_CHAR || dataType == CDF_UCHAR) {
    at[0] = ' ';
    std::memset(at + 1, 0, static_cast<std::size_t>(n - 1));
    return;
  }
  // Sixteen bytes hold the widest element, EPOCH16. Types that get no value below keep this zero
  // as their pad.
  unsigned char pad[16] = {};
  if (!pre350) {
    switch (dataType) {
      case CDF_INT1: case CDF_BYTE: { const std::int8_t v = -127; std::memcpy(pad, &v, 1); break; }
      case CDF_INT2: { const std::int16_t v = -32767; std::memcpy(pad, &v, 2); break; }
      case CDF_INT4: { const std::int32_t v = -2147483647; std::memcpy(pad, &v, 4); break; }
      case CDF_INT8: case CDF_TIME_TT2000: { const std::int64_t v = INT64_MIN + 1; std::memcpy(pad, &v, 8); break; }
      case CDF_UINT1: pad[0] = 254; break;
      case CDF_UINT2: { const std::uint16_t v = 65534; std::memcpy(pad, &v, 2); break; }
      case CDF_UINT4: { const std::uint32_t v = 4294967294u; std::memcpy(pad, &v, 4); break; }
      case CDF_REAL4: case CDF_FLOAT: { const float v = -1.0e30f; std::memcpy(pad, &v, 4); break; }
      case CDF_REAL8: case CDF_DOUBLE: { const double v = -1.0e30; std::memcpy(pad, &v, 8); break; }
      default: break;  // EPOCH and EPOCH16: 0.0
    }
  } else if (dataType == CDF_INT8 || dataType == CDF_TIME_TT2000) {
    // The only nonzero numeric pad of the older table, one below the current default for these
    // types.
    const std::int64_t v = INT64_MIN;
    std::memcpy(pad, &v, 8);
  }
  for (std::int64_t i = 0; i < n; ++i) std::memcpy(at + i * size, pad, static_cast<std::size_t>(size));
}

// Success with a null *out means the bytes already fit the destination. On an error *out is left
// unset, so the status must be checked first.
CDFstatus ChooseConverter(std::int32_t dataType, std::int32_t src, std::int32_t dst, std::int32_t,
                          ValueConverter *out) {
  // Host values are taken to have the IBMPC layout, so the tables above see a concrete encoding on
  // both sides.
  if (dst == HOST_ENCODING) dst = IBMPC_ENCODING;
  if (src == HOST_ENCODING) src = IBMPC_ENCODING;
  const std::int32_t size = ElemSize(dataType);
  if (size == 0) return CDF_INTERNAL_ERROR;
  const bool fp = dataType == CDF_REAL4 || dataType == CDF_FLOAT || dataType == CDF_REAL8 ||
                  dataType == CDF_DOUBLE || dataType == CDF_EPOCH || dataType == CDF_EPOCH16;
  ValueConverter fn = nullptr;
  if (size > 1) {
    if (fp) {
      const int a = FpType(src), b = FpType(dst);
      // Outside the two IEEE layouts only identical layouts pass, with no converter: 3 to 3
      // succeeds, 3 to 4 or 3 to 2 fails.
      if (a == 0 || b == 0 || a > 2 || b > 2) {
        if (a != b) return CDF_INTERNAL_ERROR;
      } else if (a != b) {
        // EPOCH16 is two 8-byte numbers; reversing all 16 bytes at once would also exchange them.
        fn = size == 4 ? &Reverse<4> : dataType == CDF_EPOCH16 ? &ReverseHalves : &Reverse<8>;
      }
    } else if (IntegerOrder(src) != IntegerOrder(dst)) {
      fn = size == 2 ? &Reverse<2> : size == 4 ? &Reverse<4> : &Reverse<8>;
    }
  }
  *out = fn;
  return CDF_OK;
}

// Errors are returned before the buffer is touched, and a null converter leaves it unchanged with
// CDF_OK.
CDFstatus ConvertValues(std::int32_t src, std::int32_t dst, std::int32_t negToPos, std::int32_t dataType,
                        std::int32_t numElems, void *buffer) {
  if (numElems < 1) return CDF_INTERNAL_ERROR;
  ValueConverter fn = nullptr;
  if (CDFstatus s = ChooseConverter(dataType, src, dst, negToPos, &fn); s != CDF_OK) return s;
  // The converters count values; EPOCH16 elements are values here too.
  return fn ? fn(buffer, numElems) : CDF_OK;
}

namespace {

// Most levels of index records below a VDR that a search follows.
constexpr int kMaxIndexDepth = 32;

// Follows sibling index records through nextVxr and descends where an entry points to another
// index record. A record that is not stored also returns CDF_OK, with the outputs untouched, so
// the caller must set *found to false beforehand.
CDFstatus SearchChain(OpenCDF *cdf, std::int64_t vxr, std::int32_t record, int depth, std::int32_t *first,
                      std::int32_t *last, std::int64_t *offset, bool *found) {
  using G = rec::Gen64;
  const rec::RecordContext ctx = rec::ContextFor<G>(cdf->workFile, cdf);
  // Stops index records that point back to an ancestor from recursing without end.
  if (depth > kMaxIndexDepth) return CORRUPTED_V3_CDF;
  // A chain cannot hold more index records than the file has room for.
  for (std::int64_t steps = 0; vxr != 0; ++steps) {
    // Ends a nextVxr loop with an error: for a file of 800 bytes, step 101 fails.
    if (vxr < 0 || steps > (cdf->workFile->length64 / 8)) return CORRUPTED_V3_CDF;
    G::VXR image{};
    if (CDFstatus s = rec::Typed<G, rec::Kind::VXR>(ctx, vxr, false, rec::Dir::Read, rec::whole(&image)); s != CDF_OK)
      return s;
    // Entries are taken to ascend, so a last entry ending before the record rules out the whole
    // index record. The count test comes first to avoid index -1.
    if (image.numUsedEntries > 0 && image.lastRecs[image.numUsedEntries - 1] >= record) {
      for (int i = 0; i < image.numUsedEntries; ++i) {
        if (image.lastRecs[i] < record) continue;
        // The record lies in a gap: with entries 0-9 and 20-29, record 15 passes the first and
        // stops at the second.
        if (record < image.firstRecs[i]) return CDF_OK;
        std::int32_t type = 0;
        if (CDFstatus s = ReadIrType64(cdf->workFile, image.offsets[i], &type); s != CDF_OK) return s;
        // The entry's range covers the record, so the lower level's answer is final and no sibling
        // is tried.
        if (type == RECORD_TYPE_VXR) return SearchChain(cdf, image.offsets[i], record, depth + 1, first, last, offset, found);
        if (type != RECORD_TYPE_VVR && type != RECORD_TYPE_CVVR) return CORRUPTED_V3_CDF;
        *first = image.firstRecs[i];
        *last = image.lastRecs[i];
        *offset = image.offsets[i];
        *found = true;
        return CDF_OK;
      }
    }
    vxr = image.nextVxr;
  }
  return CDF_OK;
}

}  // namespace


// Touches neither the file nor the record, so the bytes at offset stay as they were.
CDFstatus WasteIR64(OpenCDF *, std::int64_t, std::int64_t) { return CDF_OK; }

}  // namespace cdf::pending
