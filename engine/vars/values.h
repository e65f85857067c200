// The values of one variable, moved between a caller's buffer and the file: one value
// or whole records, for standard, sparse-records, compressed and multi-file variables,
// with the staging file that holds new sparse records and decompressed blocks. The
// current generation's names are here; the bodies are written once over the generation
// description (values_impl.h, staging_impl.h), so the legacy generation instantiates
// them with its own layout.
//
// A request names a first record r, a byte offset o within it, a value count n and a
// buffer: n below the values of one stored record is a part request inside record r;
// otherwise it covers whole records r .. r + (n - 1) / V.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;
struct Var;

// Largest raw transfer: 8 MiB, cut down to whole elements.
constexpr std::int64_t kMaxTransferBytes = 8388608;
// Largest conversion buffer: the same, so that converted transfers stay bounded too.
constexpr std::int64_t kMaxConvertBytes = kMaxTransferBytes;
// Chunk of the byte copier.
constexpr std::int64_t kCopyChunkBytes = 65536;
// Unit in which the staging file's use is counted against its page limit.
constexpr std::int64_t kStageUnitBytes = 65536;
// Bytes a compressed block aims at when its blocking factor was never set.
constexpr std::int32_t kCompressedBlockBytes = 65536;

// ---- values ----

// Writes n values (host encoding) at record r, byte offset o; allocates, pads and
// stages records as needed and raises the variable's highest record.
CDFstatus WriteVarValues64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                           const void *buffer);
// Reads n values into the buffer, in the CDF's decoding; VIRTUAL_RECORD_DATA when
// pads or copies of an earlier record were delivered for records never written.
CDFstatus ReadVarValues64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                          void *buffer);
// Readies a read of record r of a standard or sparse-records variable, as its record
// is selected: the window is pointed at r's block when the held index copy has one
// (what the read would do first), and the processor is told to fetch the cache lines
// where r's bytes start and end in the cached page, so the read that follows does not
// wait for memory. Only what is in memory is looked at: no page moves in the list, no
// counter changes, nothing is read from the file; statuses are never affected.
void PrepareRecordRead64(OpenCDF *cdf, Var *var, std::int32_t record);
// Writes count elements at offset of file, through the variable's write converter.
CDFstatus WriteVarElems64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, const void *buffer);
// Reads count elements at offset of file, then converts them with the read converter.
CDFstatus ReadVarElems64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, void *buffer);

// ---- staging ----

// Gives the variable a staging area of `bytes` (making the staging file when needed)
// and empties its staged block.
CDFstatus InitVarStage64(OpenCDF *cdf, Var *var, std::int64_t bytes);
// Writes records first..last of a compressed variable into its staged blocks.
CDFstatus WriteCompressedRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, const void *buffer,
                                 std::int64_t count, std::int32_t offset, int wholeRecords);
// Makes the block holding record the staged block; with a null flag a missing record
// gives NO_SUCH_RECORD.
CDFstatus BringToStage(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *found);
// Writes the staged block back to the file when it is modified.
CDFstatus FlushStage64(OpenCDF *cdf, Var *var);
// Brings the block at blockOffset (a VVR or CVVR of `bytes` uncompressed bytes) into
// the variable's staging area.
CDFstatus DecompressToStage64(OpenCDF *cdf, Var *var, std::int64_t blockOffset, std::int64_t bytes);
// Empties the CDF's staging stream in place (its pages already released): the next
// staged byte goes to offset 0, and a stream that spills again gets a new temporary
// file in the CDF's scratch directory.
void V_stagereset(OpenCDF *cdf);
// Makes the scratch stream when *file is null, else clears it and seeks it to 0.
CDFstatus InitScratch64(const char *directory, PagedFile **file, std::int32_t pages);
// Copies bytes between streams, or within one (overlapping ranges included).
CDFstatus CopyBytes64(PagedFile *src, std::int64_t srcOffset, CDFstatus readFail, std::int64_t count,
                      PagedFile *dst, std::int64_t dstOffset, CDFstatus writeFail);
// Writes pad values into the allocated but unwritten records first..last.
CDFstatus PadUnRecords64(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last);
// Whether the staging file's pages in use and one block of var exceed its page limit.
bool CheckForOverCaches64(OpenCDF *cdf, Var *var);
// Writes back the staged block of every staged variable but `keep` (null: every one)
// and marks their areas empty; the first failure is returned.
CDFstatus FlushAllVarStages64(OpenCDF *cdf, Var *keep);
// Before values of var are accessed by an item of kind zItem: opens a multi-file
// variable's own file, and when another variable was accessed last and the staging file
// is too full, writes every staged block back and empties the staging file. *abort is
// set when the failure must take the CDF down.
CDFstatus PrepareValueAccess64(OpenCDF *cdf, Var *var, int zItem, bool *abort);

namespace rec {
struct Gen32;
}  // namespace rec

namespace vars {
// The shared bodies behind both generations' names (G is rec::Gen64 or rec::Gen32),
// which the shared handlers call directly; values.cpp and legacy/values.cpp
// instantiate them (CDF_VALUE_BODIES).
template <class G>
CDFstatus FlushStageOf(OpenCDF *cdf, Var *var);
template <class G>
CDFstatus PrepareValueAccessOf(OpenCDF *cdf, Var *var, int zItem, bool *abort);
// Brings the block at `block` (a VVR or CVVR) into the variable's staging area as
// `bytes` bytes of values.
template <class G>
CDFstatus DecompressToStageOf(OpenCDF *cdf, Var *var, std::int64_t block, std::int64_t bytes);
// Compresses `bytes` bytes of the staging file at `from` by the variable's compression
// into the start of the compression scratch file; *cSize is the compressed size.
template <class G>
CDFstatus CompressStagedOf(OpenCDF *cdf, Var *var, std::int64_t from, std::int64_t bytes, std::int64_t *cSize);

// The legacy generation's bodies reach its codecs through its description, which only
// legacy/ sees: they are instantiated once, in legacy/values.cpp, and every other user
// links to that instance.
extern template CDFstatus FlushStageOf<rec::Gen32>(OpenCDF *, Var *);
extern template CDFstatus DecompressToStageOf<rec::Gen32>(OpenCDF *, Var *, std::int64_t, std::int64_t);
extern template CDFstatus CompressStagedOf<rec::Gen32>(OpenCDF *, Var *, std::int64_t, std::int64_t, std::int64_t *);
}  // namespace vars

// Instantiates the bodies above for generation G.
#define CDF_VALUE_BODIES(G)                                                                          \
  template CDFstatus vars::FlushStageOf<G>(OpenCDF *, Var *);                                       \
  template CDFstatus vars::PrepareValueAccessOf<G>(OpenCDF *, Var *, int, bool *);                  \
  template CDFstatus vars::DecompressToStageOf<G>(OpenCDF *, Var *, std::int64_t, std::int64_t);    \
  template CDFstatus vars::CompressStagedOf<G>(OpenCDF *, Var *, std::int64_t, std::int64_t, std::int64_t *);

}  // namespace cdf
