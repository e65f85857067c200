// The current-generation FN_GET handler: its frame (arguments first, the prologue, the
// failure rule) and the items on the library, the file, attributes and entries, and the
// inquiry of an unopened file. The variable items are in get_var.cpp.
#include <cstring>

#include "core/convert.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/state/file_names.h"
#include "engine/ops/select/cache_position.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/get/get_items_impl.h"
#include "engine/vars/var_generation.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/records/generation.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/generation_table.h"

namespace cdf {
namespace get {
namespace {

constexpr std::size_t kMaxPathChars = CDF_PATHNAME_LEN;  // longest path the inquiry takes

// ---------------------------------------------------------------- unopened file

// Closes a paged file of either family when the scope ends.
struct ProbeFile {
  PagedFile *file = nullptr;
  // Must name the family that opened file, because Close picks V_close or V_close64 by it.
  bool legacy = false;
  ~ProbeFile() { Close(); }
  void Close() {
    if (file != nullptr) legacy ? V_close(file, nullptr, nullptr) : V_close64(file, nullptr, nullptr);
    // Clearing the pointer makes a second Close do nothing, so the destructor can follow an
    // explicit call.
    file = nullptr;
  }
};

// Type, parameters and sizes of a whole-file-compressed file (either generation).
template <class CCR, class CPR, class ReadFn>
CDFstatus CompressedFacts(PagedFile *file, ReadFn readCcr, ReadFn readCpr, bool legacy, long *type, long *parms,
                          std::int64_t *compressedSize, std::int64_t *uncompressedSize) {
  CCR ccr{};
  if (CDFstatus s = readCcr(file, kCcrOffset, SEL_WHOLE_RECORD, &ccr, SEL_END); s != CDF_OK) return s;
  // Refused before the CPR is read, so type and parms are still untouched here.
  if (ccr.uSize == 0) return EMPTY_COMPRESSED_CDF;
  CPR cpr{};
  if (CDFstatus s = readCpr(file, static_cast<std::int64_t>(ccr.cprOffset), SEL_WHOLE_RECORD, &cpr, SEL_END);
      s != CDF_OK)
    return s;
  *type = cpr.compressionType;
  // Checked before the copy so that the loop cannot run past MAX_COMPRESSION_PARMS; type has
  // already been stored by then.
  if (cpr.numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  for (std::int32_t i = 0; i < cpr.numParms; ++i) parms[i] = cpr.parms[i];
  // The position at the end of the file is its length on disk, which is the compressed size. The
  // stored uSize leaves out the two prefix words, so they are added back: a uSize of 1000 is
  // reported as 1008.
  if ((legacy ? V_seek(file, 0, 2) : V_seek64(file, 0, 2)) != 0) return CDF_READ_ERROR;
  *compressedSize = legacy ? V_tell(file) : V_tell64(file);
  *uncompressedSize = static_cast<std::int64_t>(ccr.uSize) + PREFIX_BYTES;
  return CDF_OK;
}

// The length of a plain file (0 compressed size).
CDFstatus PlainFacts(PagedFile *file, bool legacy, long *type, std::int64_t *compressedSize,
                     std::int64_t *uncompressedSize) {
  *type = kNoCompression;
  if ((legacy ? V_seek(file, 0, 2) : V_seek64(file, 0, 2)) != 0) return CDF_READ_ERROR;
  *compressedSize = 0;
  *uncompressedSize = legacy ? V_tell(file) : V_tell64(file);
  return CDF_OK;
}

// Inspects a file by name without making it the current CDF. It opens the file with the 64-bit
// family, and if the first word is not the current magic, reopens it with the legacy family. Sizes
// gather in locals and reach the caller only on success, but type and parms may already be written
// when a later step fails.
CDFstatus FileCompressionInfo(const char *given, long *type, long *parms, long *cSizeOut, long *uSizeOut) {
  // Carries the truncation notice to the final return; the early returns below give their own
  // status instead.
  CDFstatus merged = CDF_OK;
  if (given == nullptr) return BAD_CDF_NAME;
  char path[kMaxPathChars + 1];
  if (std::strlen(given) > kMaxPathChars) sX(CDF_NAME_TRUNC, &merged);
  strcpyX(path, given, kMaxPathChars);
  StripTrailingBlanks(path);
  // A name given with its ".cdf" is searched for without it, as open does.
  char base[kMaxPathChars + 1];
  RemoveCDFFileExtension(path, base);
  int noAppend = 0, upperCase = 0, versionSuffix = 0;
  if (CDFstatus s = FindCDF(base, &noAppend, &upperCase, &versionSuffix); s != CDF_OK) return s;
  char full[kMaxPathChars + 1];
  if (!BuildFilePath(kCdfFileKind, base, noAppend, upperCase, versionSuffix, 0, full)) return BAD_CDF_NAME;

  ProbeFile probe;
  probe.file = V_open64(full, "r");
  if (probe.file == nullptr) return CDF_OPEN_ERROR;
  std::int32_t words[2] = {0, 0};
  if (V_seek64(probe.file, 0, 0) != 0 || !Read32_64(probe.file, &words[0]) || !Read32_64(probe.file, &words[1]))
    return CDF_READ_ERROR;
  // The words were read as signed; the cast lets them be compared by bit pattern, so a word read
  // as -1 is compared as 4294967295.
  const auto first = static_cast<std::uint32_t>(words[0]);
  const auto second = static_cast<std::uint32_t>(words[1]);
  std::int64_t cSize = 0, uSize = 0;
  CDFstatus s = CDF_OK;
  if (first == MAGIC_CURRENT) {
    if (second == MAGIC_COMPRESSED)
      s = CompressedFacts<CCRRecord64, CPRRecord64>(probe.file, &ReadCCR64, &ReadCPR64, false, type, parms, &cSize,
                                                   &uSize);
    else if (second == MAGIC_UNCOMPRESSED)
      s = PlainFacts(probe.file, false, type, &cSize, &uSize);
    else
      s = NOT_A_CDF;
  } else {
    // Close has to come before the flag changes, or the 64-bit handle would be passed to V_close.
    probe.Close();
    probe.legacy = true;
    probe.file = V_open(full, "r");
    if (probe.file == nullptr) return CDF_OPEN_ERROR;
    const GenerationTable &legacy = LegacyGeneration();
    std::uint32_t lw[2] = {0, 0};
    if (V_seek(probe.file, 0, 0) != 0 || !legacy.read32(probe.file, &lw[0]) || !legacy.read32(probe.file, &lw[1]))
      return CDF_READ_ERROR;
    if (lw[0] == MAGIC_LEGACY) {
      if (lw[1] == MAGIC_COMPRESSED)
        s = CompressedFacts<CCRrecord32, CPRrecord32>(probe.file, legacy.readCCR, legacy.readCPR, true, type, parms,
                                                     &cSize, &uSize);
      else if (lw[1] == MAGIC_UNCOMPRESSED)
        s = PlainFacts(probe.file, true, type, &cSize, &uSize);
      else
        s = NOT_A_CDF;  // as the current generation answers an unknown second word
    } else if (lw[0] == MAGIC_PRE26) {
      // The second word is not examined for this magic; the file is reported as uncompressed, with
      // its length as the size.
      s = PlainFacts(probe.file, true, type, &cSize, &uSize);
    } else if (lw[0] == MAGIC_V1) {
      s = ILLEGAL_ON_V1_CDF;
    } else {
      s = NOT_A_CDF_OR_NOT_SUPPORTED;
    }
  }
  // The early returns above leave the closing to the destructor.
  probe.Close();
  if (!sX(s, &merged)) return merged;
  *cSizeOut = cSize;
  *uSizeOut = uSize;
  return merged;
}

}  // namespace

// ---------------------------------------------------------------- shared rules

using Items64 = FileItems<Generation<rec::Gen64>>;

CDFstatus ReadScope(OpenCDF *cdf, std::int32_t *scope) { return Items64::ReadScope(cdf, scope); }

// The checks run in order: attribute selected, entry number selected, entry kind if asked, entry
// present. Use aedr only after CDF_OK.
CDFstatus EntryRule(OpenCDF *cdf, std::int32_t kind, bool checkKind, std::int64_t *aedr) {
  return Items64::EntryRule(cdf, kind, checkKind, aedr);
}

// Only a first filter: EntryEpochRule also needs fixEpochPending, a range attribute such as
// VALIDMIN, and an entry number that belongs to a variable named EPOCH.
bool EpochRuleApplies(std::int32_t dataType) {
  return dataType == CDF_REAL8 || dataType == CDF_EPOCH || dataType == CDF_DOUBLE;
}

namespace {

// Items on the file, the current attribute and its entries, and then the variables.
CDFstatus FileOrAttrItem(OpenCDF *cdf, long item, long *w) {
  // Items64::Item treats an item without a case of its own as an entry item, so one added to
  // IsFileOrAttrItem needs a case there too.
  if (IsFileOrAttrItem(item)) return Items64::Item(cdf, item, w);
  return VariableItem(cdf, item, w);
}

}  // namespace
}  // namespace get

// Library items and the inquiry by file name are answered before the current CDF is looked at, so
// they work with none selected.
CDFstatus CDFget64(ArgCursor *cursor, CurrentState *cur) {
  const long item = cursor->item;
  const int words = ItemArgWords(FN_GET, item);
  // A negative count means the item is not one of this function's; it is passed on with its
  // arguments still unread.
  if (words < 0) return ForeignItem(cursor);
  // Every argument is read before any check, so a refused item still consumes its own.
  long w[get::kMaxGetWords] = {0};
  // kMaxGetWords must cover the largest count in use, or the surplus words would stay in the
  // cursor and be taken for what follows.
  for (int i = 0; i < words && i < get::kMaxGetWords; ++i) w[i] = cursor->Word();

  using get::Out;
  // The lambda refuses no data type, so ValidDataType alone decides for IT_LIB_DATATYPE_SIZE.
  if (get::IsLibraryItem(item)) return get::LibraryItem(item, w, cur, [](std::int32_t) { return false; });
  switch (item) {
    case IT_FILE_COMPRESSION_INFO:
      return get::FileCompressionInfo(Out<const char>(w[0]), Out<long>(w[1]), Out<long>(w[2]), Out<long>(w[3]),
                                      Out<long>(w[4]));
    default:
      break;
  }
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  // Tested before any item reads the file's state, since an earlier failure may have aborted this
  // CDF while it stayed selected.
  if (cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  return get::FileOrAttrItem(cdf, item, w);
}

}  // namespace cdf
