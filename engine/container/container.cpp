// The whole-file container of both generations, written once over the generation
// description (field positions and widths of the CCR, CPR, CDR and GDR) and the
// paged-file family of each generation.
#include "engine/container/container.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/types.h"
#include "engine/codec/codec.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

using rec::Fields;
using rec::FieldSpec;
using rec::Gen32;
using rec::Gen64;

constexpr std::int64_t kCcrAt = PREFIX_BYTES;  // the CCR follows the prefix
constexpr int kSeekEnd = 2;

// The paged-file family and the codec entries of one generation.
template <class G>
struct Family;

// Offsets and sizes are 64 bits wide here, so the calls pass them through without a range check or
// a cast. The Gen32 twin offers the same member names, which lets the templates below be written
// once over G.
template <>
struct Family<Gen64> {
  static constexpr std::uint32_t kMagic = MAGIC_CURRENT;
  static constexpr std::int64_t kMaxField = std::numeric_limits<std::int64_t>::max();
  static int Seek(PagedFile *f, std::int64_t at, int whence) { return V_seek64(f, at, whence); }
  static std::int64_t Tell(PagedFile *f) { return V_tell64(f); }
  // A request for zero bytes succeeds without touching the file. Otherwise the bytes are asked for
  // as one item of n bytes, so the result is 1 only when the whole block came through, and a
  // partial transfer counts as a failure.
  static bool Read(void *b, std::size_t n, PagedFile *f) { return n == 0 || V_read64(b, n, 1, f) == 1; }
  static bool Write(const void *b, std::size_t n, PagedFile *f) { return n == 0 || V_write64(b, n, 1, f) == 1; }
  static CDFstatus Compress(PagedFile *src, std::int64_t at, std::int64_t size, std::int32_t type,
                            const std::int32_t *parms, PagedFile *dst, std::int64_t to, std::int64_t *out) {
    return Compress64(src, at, size, CDF_READ_ERROR, type, parms, dst, to, out, CDF_WRITE_ERROR);
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t at, std::int64_t size, std::int64_t expected,
                              std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t to) {
    return Decompress64(src, at, size, expected, CDF_READ_ERROR, type, parms, dst, to, CDF_WRITE_ERROR);
  }
};

// Takes the same 64-bit arguments as the current generation, but the calls underneath work in 32
// bits. Values are therefore checked with Fits before they are narrowed.
template <>
struct Family<Gen32> {
  static constexpr std::uint32_t kMagic = MAGIC_LEGACY;
  static constexpr std::int64_t kMaxField = std::numeric_limits<std::int32_t>::max();
  static int Seek(PagedFile *f, std::int64_t at, int whence) { return V_seek(f, at, whence); }
  static std::int64_t Tell(PagedFile *f) { return V_tell(f); }
  static bool Read(void *b, std::size_t n, PagedFile *f) { return n == 0 || V_read(b, n, 1, f) == 1; }
  static bool Write(const void *b, std::size_t n, PagedFile *f) { return n == 0 || V_write(b, n, 1, f) == 1; }
  // True for 0 to 2147483647. A value of 2147483648 would turn negative in the cast to 32 bits, so
  // this has to run before the static_cast, not after it.
  static bool Fits(std::int64_t v) { return v >= 0 && v <= kMaxField; }
  static CDFstatus Compress(PagedFile *src, std::int64_t at, std::int64_t size, std::int32_t type,
                            const std::int32_t *parms, PagedFile *dst, std::int64_t to, std::int64_t *out) {
    if (!Fits(at) || !Fits(size) || !Fits(to)) return CDF_READ_ERROR;
    std::int32_t written = 0;
    // The cdf:: qualifier is needed: inside this struct the plain name finds the static member,
    // which hides the namespace function.
    const CDFstatus s = cdf::Compress(src, static_cast<std::int32_t>(at), static_cast<std::int32_t>(size),
                                      CDF_READ_ERROR, type, parms, dst, static_cast<std::int32_t>(to), &written,
                                      CDF_WRITE_ERROR);
    *out = written;
    // The byte count is handed over even when the status is an error, so a caller must look at the
    // status before it uses the count.
    return s;
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t at, std::int64_t size, std::int64_t expected,
                              std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t to) {
    // Here the numbers come from the headers of the file being read, so a value outside the 32-bit
    // range is reported as a corrupted file, where Compress reports a read error.
    if (!Fits(at) || !Fits(size) || !Fits(expected) || !Fits(to)) return CORRUPTED_V2_CDF;
    return cdf::Decompress(src, static_cast<std::int32_t>(at), static_cast<std::int32_t>(size),
                           static_cast<std::int32_t>(expected), CDF_READ_ERROR, type, parms, dst,
                           static_cast<std::int32_t>(to), CDF_WRITE_ERROR);
  }
};

// Big-endian fields of a record image held as bytes.
std::int64_t GetField(const unsigned char *bytes, const FieldSpec &f) {
  // Each step shifts the earlier bytes up by eight bits, so the first byte ends as the most
  // significant: 00 00 01 2C gives 300.
  std::uint64_t v = 0;
  for (int i = 0; i < f.width; ++i) v = (v << 8) | bytes[f.offset + i];
  // Four-byte fields are sign-extended. FF FF FF FF becomes -1 and not 4294967295, which is what
  // lets the callers find bad sizes and counts with a test for less than zero.
  if (f.width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// Fills the field from its last byte backwards, low bits first. With a width of 4 the upper half
// of the value is dropped without notice, so the caller must have checked the range; Write does so
// before it builds its records.
void PutField(unsigned char *bytes, const FieldSpec &f, std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  for (int i = f.width - 1; i >= 0; --i) {
    bytes[f.offset + i] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
}

// Stores a 32-bit word big-endian, with shifts of 24, 16, 8 and 0. The two magic numbers of the
// prefix are written this way.
void PutWord(unsigned char *bytes, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(word >> (24 - 8 * i));
}

// The layout facts of one generation's container, derived from its record tables.
template <class G>
struct Layout {
  using F = Fields<G>;
  using CCR = typename G::CCR;
  using CPR = typename G::CPR;
  using Fam = Family<G>;
  static constexpr std::int64_t kCcrBytes = rec::FixedBytes(F::kCcr);   // 32 or 20
  static constexpr std::int64_t kCprHeader = rec::Positions<G>::kParms; // 24 or 20
  static constexpr std::int64_t kImageAt = kCcrAt + kCcrBytes;         // 40 or 28
  static constexpr CDFstatus kCorrupted = G::kCorrupted;
  // Field indices in the tables (the tables list the fields in record order).
  enum CcrField { kCcrSize, kCcrType, kCcrCpr, kCcrUsize, kCcrReserved };
  // These positions index the field tables directly. A field inserted or moved in a table without
  // the same change here would make the code read and write the wrong bytes.
  enum CprField { kCprSize, kCprType, kCprCtype, kCprReserved, kCprCount };
};

// Three offset-wide fields and two 4-byte ones make 3 * 8 + 2 * 4 = 32, or 5 * 4 = 20 in the
// legacy generation. A table change that alters the size on disk stops the build here.
static_assert(Layout<Gen64>::kCcrBytes == 32 && Layout<Gen32>::kCcrBytes == 20);
static_assert(Layout<Gen64>::kCprHeader == 24 && Layout<Gen32>::kCprHeader == 20);

// The logical length of a paged file, or -1.
template <class G>
std::int64_t LengthOf(PagedFile *file) {
  // Measuring leaves the file positioned at its end, so whatever is read or written next must seek
  // first. ReadAt and WriteAt do that themselves; Copy does it by hand.
  if (Family<G>::Seek(file, 0, kSeekEnd) != 0) return -1;
  return Family<G>::Tell(file);
}

template <class G>
bool ReadAt(PagedFile *file, std::int64_t at, void *buffer, std::size_t bytes) {
  return Family<G>::Seek(file, at, 0) == 0 && Family<G>::Read(buffer, bytes, file);
}

template <class G>
bool WriteAt(PagedFile *file, std::int64_t at, const void *buffer, std::size_t bytes) {
  return Family<G>::Seek(file, at, 0) == 0 && Family<G>::Write(buffer, bytes, file);
}

// Reads and checks the CCR and the CPR of a container against its length.
template <class G>
CDFstatus ReadHeaders(PagedFile *file, typename G::CCR *ccr, typename G::CPR *cpr) {
  using L = Layout<G>;
  const std::int64_t length = LengthOf<G>(file);
  if (length < 0) return CDF_READ_ERROR;
  // A file too short for the prefix and a CCR header is corrupted, not unreadable; testing it
  // first keeps the next read inside the file.
  if (length < kCcrAt + L::kCcrBytes) return L::kCorrupted;
  unsigned char ccrBytes[L::kCcrBytes];
  if (!ReadAt<G>(file, kCcrAt, ccrBytes, sizeof ccrBytes)) return CDF_READ_ERROR;
  const auto &cf = L::F::kCcr;
  ccr->recordSize = static_cast<typename G::Offset>(GetField(ccrBytes, cf[L::kCcrSize]));
  ccr->recordType = static_cast<std::int32_t>(GetField(ccrBytes, cf[L::kCcrType]));
  ccr->cprOffset = static_cast<typename G::Offset>(GetField(ccrBytes, cf[L::kCcrCpr]));
  ccr->uSize = static_cast<typename G::Offset>(GetField(ccrBytes, cf[L::kCcrUsize]));
  ccr->reservedA = static_cast<std::int32_t>(GetField(ccrBytes, cf[L::kCcrReserved]));
  // The image lies between the CCR header and the record's end, inside the file; the
  // CPR follows it, also inside the file. Every comparison is made on values that
  // cannot overflow (all are at most the file's length).
  const std::int64_t recordSize = ccr->recordSize, cprAt = ccr->cprOffset, uSize = ccr->uSize;
  // The record may be as short as its header, which is an image of no bytes, and must end within
  // the file. The limit is written as length - kCcrAt so that a huge recordSize is never added to
  // anything before it has been checked.
  if (ccr->recordType != RECORD_TYPE_CCR || recordSize < L::kCcrBytes || recordSize > length - kCcrAt)
    return L::kCorrupted;
  // Decompress puts the image behind a new prefix, so the image plus the prefix must still fit an
  // offset: at most 2147483647 - 8 bytes in the legacy generation.
  if (uSize < 0 || uSize > L::Fam::kMaxField - PREFIX_BYTES) return L::kCorrupted;
  if (cprAt < kCcrAt + recordSize || cprAt > length - L::kCprHeader) return L::kCorrupted;
  // Sized for the largest parameter list. Only the header is read at first; numParms is checked
  // before the second read, which would otherwise run past this array.
  unsigned char cprBytes[L::kCprHeader + 4 * MAX_COMPRESSION_PARMS];
  if (!ReadAt<G>(file, cprAt, cprBytes, L::kCprHeader)) return CDF_READ_ERROR;
  const auto &pf = L::F::kCpr;
  cpr->recordSize = static_cast<typename G::Offset>(GetField(cprBytes, pf[L::kCprSize]));
  cpr->recordType = static_cast<std::int32_t>(GetField(cprBytes, pf[L::kCprType]));
  cpr->compressionType = static_cast<std::int32_t>(GetField(cprBytes, pf[L::kCprCtype]));
  cpr->reservedA = static_cast<std::int32_t>(GetField(cprBytes, pf[L::kCprReserved]));
  cpr->numParms = static_cast<std::int32_t>(GetField(cprBytes, pf[L::kCprCount]));
  if (cpr->recordType != RECORD_TYPE_CPR || cpr->numParms < 0) return L::kCorrupted;
  if (cpr->numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  const std::int64_t cprBytesUsed = L::kCprHeader + 4 * std::int64_t{cpr->numParms};
  // The record may be longer than its parameters need, but not shorter, and it must end inside the
  // file. This also keeps the parameter read below within the file.
  if (cpr->recordSize < cprBytesUsed || cpr->recordSize > length - cprAt) return L::kCorrupted;
  if (cpr->numParms > 0 &&
      !ReadAt<G>(file, cprAt + L::kCprHeader, cprBytes + L::kCprHeader, 4 * static_cast<std::size_t>(cpr->numParms)))
    return CDF_READ_ERROR;
  for (std::int32_t i = 0; i < cpr->numParms; ++i) {
    const FieldSpec parm{0, static_cast<std::int32_t>(L::kCprHeader + 4 * i), 4, 0, false};
    cpr->parms[i] = static_cast<std::int32_t>(GetField(cprBytes, parm));
  }
  // Clears the slots the file does not fill, so nothing left over in the caller's record can pass
  // for a parameter.
  for (std::int32_t i = cpr->numParms; i < MAX_COMPRESSION_PARMS; ++i) cpr->parms[i] = 0;
  return CDF_OK;
}

// Turns a container into a plain file: headers are checked, an uncompressed prefix is written,
// then the image is expanded behind it. The copy is not written to until the headers have passed,
// but a later failure can leave it partly filled.
template <class G>
CDFstatus Decompress(PagedFile *compressed, PagedFile *copy) {
  using L = Layout<G>;
  typename G::CCR ccr{};
  typename G::CPR cpr{};
  if (CDFstatus s = ReadHeaders<G>(compressed, &ccr, &cpr); s != CDF_OK) return s;
  // A size of zero is what Write records for an empty CDF. It gets its own status, so callers can
  // tell it from damage.
  if (ccr.uSize == 0) return EMPTY_COMPRESSED_CDF;
  unsigned char prefix[PREFIX_BYTES];
  PutWord(prefix, L::Fam::kMagic);
  PutWord(prefix + 4, MAGIC_UNCOMPRESSED);
  if (!WriteAt<G>(copy, 0, prefix, sizeof prefix)) return CDF_WRITE_ERROR;
  // The compressed length is the CCR's record size less its header, which ReadHeaders has ensured
  // is not negative. The uSize from the CCR is passed as the expected output size.
  return L::Fam::Decompress(compressed, L::kImageAt, ccr.recordSize - L::kCcrBytes, ccr.uSize, cpr.compressionType,
                            cpr.parms, copy, PREFIX_BYTES);
}

// The end of the plain image in copy: its GDR's end of file, checked against the copy.
template <class G>
CDFstatus ImageEnd(PagedFile *copy, std::int64_t *eof) {
  using L = Layout<G>;
  const std::int64_t length = LengthOf<G>(copy);
  if (length < 0) return CDF_READ_ERROR;
  // The end of file is reached in two hops: the CDR gives the offset of the GDR, and the GDR holds
  // the end of file. Positions and widths come from the record tables, so both generations share
  // the code.
  const FieldSpec *gdrField = rec::FindField(rec::ViewOf(L::F::kCdr), SEL_CDR_GDR_OFFSET);
  const FieldSpec *eofField = rec::FindField(rec::ViewOf(G::kGdr), SEL_GDR_EOF);
  unsigned char bytes[8];
  if (!ReadAt<G>(copy, kCdrOffset + gdrField->offset, bytes, gdrField->width)) return CDF_READ_ERROR;
  // The buffer holds just the one field, so it is decoded at offset 0 and not at its offset within
  // the record.
  const FieldSpec gdrAt{0, 0, gdrField->width, 0, false};
  const std::int64_t gdr = GetField(bytes, gdrAt);
  // The whole end-of-file field must lie inside the copy, so its offset and width are taken off
  // the length before the comparison.
  if (gdr < PREFIX_BYTES || gdr > length - eofField->offset - eofField->width) return L::kCorrupted;
  if (!ReadAt<G>(copy, gdr + eofField->offset, bytes, eofField->width)) return CDF_READ_ERROR;
  const FieldSpec eofAt{0, 0, eofField->width, 0, false};
  *eof = GetField(bytes, eofAt);
  // The end may lie before the physical length; Write then compresses only up to it and leaves the
  // rest out. It may not lie beyond the file or inside the prefix, so the size Write derives is
  // never negative.
  if (*eof < PREFIX_BYTES || *eof > length) return L::kCorrupted;
  return CDF_OK;
}

// Writes prefix, image, CCR and CPR, but not in file order: the image goes first to its fixed
// place, because the CCR and the CPR's position depend on its compressed size. With empty set,
// copy is not touched and the CPR directly follows the CCR header.
template <class G>
CDFstatus Write(PagedFile *copy, PagedFile *destination, const typename G::CPR *cpr, bool empty) {
  using L = Layout<G>;
  if (cpr->numParms < 0 || cpr->numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  unsigned char prefix[PREFIX_BYTES];
  PutWord(prefix, L::Fam::kMagic);
  PutWord(prefix + 4, MAGIC_COMPRESSED);
  if (!WriteAt<G>(destination, 0, prefix, sizeof prefix)) return CDF_WRITE_ERROR;
  std::int64_t imageBytes = 0, uSize = 0;
  if (!empty) {
    std::int64_t eof = 0;
    if (CDFstatus s = ImageEnd<G>(copy, &eof); s != CDF_OK) return s;
    uSize = eof - PREFIX_BYTES;
    if (CDFstatus s = L::Fam::Compress(copy, PREFIX_BYTES, uSize, cpr->compressionType, cpr->parms, destination,
                                       L::kImageAt, &imageBytes);
        s != CDF_OK)
      return s;
  }
  const std::int64_t cprBytes = L::kCprHeader + 4 * std::int64_t{cpr->numParms};
  // Every field must fit its width on disk (4 bytes in the legacy generation), the
  // digest that may follow the CPR included.
  if (imageBytes < 0 || imageBytes > L::Fam::kMaxField - L::kImageAt - cprBytes - 16) return CDF_WRITE_ERROR;
  // For a legacy image of 100 compressed bytes the record size is 20 + 100 = 120 and the CPR
  // offset 28 + 100 = 128. That equals 8 + 120, the lowest CPR position ReadHeaders accepts.
  unsigned char ccr[L::kCcrBytes] = {0};
  const auto &cf = L::F::kCcr;
  PutField(ccr, cf[L::kCcrSize], L::kCcrBytes + imageBytes);
  PutField(ccr, cf[L::kCcrType], RECORD_TYPE_CCR);
  PutField(ccr, cf[L::kCcrCpr], L::kImageAt + imageBytes);
  PutField(ccr, cf[L::kCcrUsize], uSize);
  PutField(ccr, cf[L::kCcrReserved], 0);
  unsigned char cprImage[L::kCprHeader + 4 * MAX_COMPRESSION_PARMS] = {0};
  const auto &pf = L::F::kCpr;
  PutField(cprImage, pf[L::kCprSize], cprBytes);
  PutField(cprImage, pf[L::kCprType], RECORD_TYPE_CPR);
  PutField(cprImage, pf[L::kCprCtype], cpr->compressionType);
  PutField(cprImage, pf[L::kCprReserved], 0);
  PutField(cprImage, pf[L::kCprCount], cpr->numParms);
  for (std::int32_t i = 0; i < cpr->numParms; ++i)
    PutField(cprImage, FieldSpec{0, static_cast<std::int32_t>(L::kCprHeader + 4 * i), 4, 0, false}, cpr->parms[i]);
  if (!WriteAt<G>(destination, kCcrAt, ccr, sizeof ccr)) return CDF_WRITE_ERROR;
  // Only the header and the parameters in use are written, not the full array, so the bytes on
  // disk match the record size stored in the CPR.
  if (!WriteAt<G>(destination, L::kImageAt + imageBytes, cprImage, static_cast<std::size_t>(cprBytes)))
    return CDF_WRITE_ERROR;
  return CDF_OK;
}

// Copies byte for byte from start to end. Both files are positioned once, and the loop relies on
// each read and write moving its file on.
template <class G>
CDFstatus Copy(PagedFile *source, PagedFile *destination) {
  const std::int64_t length = LengthOf<G>(source);
  if (length < 0 || Family<G>::Seek(source, 0, 0) != 0) return CDF_READ_ERROR;
  if (Family<G>::Seek(destination, 0, 0) != 0) return CDF_WRITE_ERROR;
  if (length == 0) return CDF_OK;
  // One buffer of one chunk, whatever the length.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kContainerCopyChunk]);
  if (buffer == nullptr) return BAD_MALLOC;
  for (std::int64_t done = 0; done < length;) {
    // The last piece is cut to what is left, so a short read there is a real failure and not the
    // normal end of the file.
    const auto piece = static_cast<std::size_t>(std::min(kContainerCopyChunk, length - done));
    if (!Family<G>::Read(buffer.get(), piece, source)) return CDF_READ_ERROR;
    if (!Family<G>::Write(buffer.get(), piece, destination)) return CDF_WRITE_ERROR;
    done += static_cast<std::int64_t>(piece);
  }
  return CDF_OK;
}

// Builds a CPR in memory, with the parameter count set by the type and held between 0 and
// MAX_COMPRESSION_PARMS. When parms is null the count stays and the values remain zero.
template <class G>
typename G::CPR MakeCpr(long type, const long *parms) {
  typename G::CPR cpr{};
  const int count = CompressionParmsCount(type);
  cpr.numParms = count < 0 ? 0 : count > MAX_COMPRESSION_PARMS ? MAX_COMPRESSION_PARMS : count;
  cpr.recordSize = static_cast<typename G::Offset>(Layout<G>::kCprHeader + 4 * cpr.numParms);
  cpr.recordType = RECORD_TYPE_CPR;
  cpr.compressionType = static_cast<std::int32_t>(type);
  for (std::int32_t i = 0; i < cpr.numParms && parms != nullptr; ++i) cpr.parms[i] = static_cast<std::int32_t>(parms[i]);
  return cpr;
}

}  // namespace

CDFstatus DecompressCDF64(PagedFile *compressed, PagedFile *copy) { return Decompress<Gen64>(compressed, copy); }
CDFstatus DecompressCDF(PagedFile *compressed, PagedFile *copy) { return Decompress<Gen32>(compressed, copy); }

CDFstatus WriteContainer64(PagedFile *copy, PagedFile *destination, const CPRRecord64 *cpr, bool empty) {
  return Write<Gen64>(copy, destination, cpr, empty);
}
CDFstatus WriteContainer(PagedFile *copy, PagedFile *destination, const CPRrecord32 *cpr, bool empty) {
  return Write<Gen32>(copy, destination, cpr, empty);
}

// Works on an open CDF: its uncompressed copy is the source and its own file the destination.
CDFstatus WriteCompressedCDF64(OpenCDF *cdf, const CPRRecord64 *cpr, int empty) {
  return Write<Gen64>(cdf->uncompressedCopy, cdf->cdfFile, cpr, empty != 0);
}
CDFstatus WriteCompressedCDF(OpenCDF *cdf, const CPRrecord32 *cpr, int empty) {
  return Write<Gen32>(cdf->uncompressedCopy, cdf->cdfFile, cpr, empty != 0);
}

CDFstatus CopyCDF64(PagedFile *source, PagedFile *destination) { return Copy<Gen64>(source, destination); }
CDFstatus CopyCDF(PagedFile *source, PagedFile *destination) { return Copy<Gen32>(source, destination); }

CDFstatus ReadContainerCPR64(PagedFile *compressed, CPRRecord64 *cpr, CCRRecord64 *ccr) {
  CCRRecord64 local{};
  return ReadHeaders<Gen64>(compressed, ccr != nullptr ? ccr : &local, cpr);
}
CDFstatus ReadContainerCPR(PagedFile *compressed, CPRrecord32 *cpr, CCRrecord32 *ccr) {
  CCRrecord32 local{};
  return ReadHeaders<Gen32>(compressed, ccr != nullptr ? ccr : &local, cpr);
}

CPRRecord64 MakeContainerCPR64(long type, const long *parms) { return MakeCpr<Gen64>(type, parms); }
CPRrecord32 MakeContainerCPR(long type, const long *parms) { return MakeCpr<Gen32>(type, parms); }

}  // namespace cdf
