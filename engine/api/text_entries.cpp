// Convenience functions on text entries: NUL-terminated text, wide text converted
// through a UTF-8 character-type locale, and lists of strings in one entry.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <string>

#include "cdf.h"
#include "core/memory.h"
#include "core/status.h"
#include "core/strings.h"
#include "engine/api/call.h"

using cdf::IsError;

namespace {

using cdf::api::EntryItems;
using cdf::api::Lib;

// The text functions address entries as 1 g, 2 r, any other kind z.
const EntryItems &TextItems(int entryKind) {
  return entryKind == 1 ? cdf::api::kGEntryItems : entryKind == 2 ? cdf::api::kREntryItems : cdf::api::kZEntryItems;
}

// The character-type locale of the calling thread for the length of one conversion.
// When none is given and the process's LC_CTYPE names no UTF-8 encoding, the first of
// "en_US.UTF-8" and "C.UTF-8" that exists is used; when nothing can be set, the
// conversion runs in the locale in force. Only a switch that happened is undone, and
// the process-wide locale is never touched, so its name is the same afterwards.
class CtypeScope {
 public:
  explicit CtypeScope(const char *given) {
    if (given != nullptr) {
      Use(given);
      return;
    }
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "";  // kept whole
    if (CDFstrstrIgCase(saved.c_str(), "utf8") != nullptr || CDFstrstrIgCase(saved.c_str(), "utf-8") != nullptr)
      return;
    if (!Use("en_US.UTF-8")) Use("C.UTF-8");
  }
  ~CtypeScope() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  CtypeScope(const CtypeScope &) = delete;
  CtypeScope &operator=(const CtypeScope &) = delete;

 private:
  bool Use(const char *name) {
    locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0)) return false;
    previous_ = uselocale(locale_);
    return true;
  }
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

// Gets the data type and element count of the entry selected by kind; a status other
// than CDF_OK ends the caller; a type that is not text gives TRY_TO_READ_NONSTRING_DATA.
CDFstatus TextSpec(CDFid id, const EntryItems &items, long attrNum, long entryNum, long *numElems) {
  long dataType = 0;
  const CDFstatus s = Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, items.select, entryNum, FN_GET, items.dataType,
                          &dataType, items.numElems, numElems, FN_END);
  if (s != CDF_OK) return s;
  if (dataType != CDF_CHAR && dataType != CDF_UCHAR) return TRY_TO_READ_NONSTRING_DATA;
  return CDF_OK;
}

// numElems + 1 zeroed bytes, or null (also when the size cannot be formed).
char *TextBuffer(long numElems) {
  std::int64_t bytes = 0;
  if (!cdf::api::CheckedAdd(numElems, 1, &bytes)) return nullptr;
  return static_cast<char *>(CallocateMemory(static_cast<std::size_t>(bytes), 1));
}

// False when the text holds a value that is no Unicode character (above 0x10FFFF or a
// surrogate), which the C library's UTF-8 converter would still encode.
bool AllCharacters(const wchar_t *text) {
  for (; *text != L'\0'; ++text) {
    const auto c = static_cast<std::uint32_t>(*text);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

}  // namespace

extern "C" {

CDFstatus CDFputAttrStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, const char *text) {
  if (text == nullptr) return BAD_ARGUMENT;
  const EntryItems &items = TextItems(entryKind);
  const long length = static_cast<long>(std::strlen(text));
  return Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, items.select, entryNum, FN_PUT, items.data, CDF_CHAR, length,
             text, FN_END);
}

CDFstatus CDFgetAttrStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, char **text) {
  if (text == nullptr) return BAD_ARGUMENT;
  *text = nullptr;
  const EntryItems &items = TextItems(entryKind);
  long numElems = 0;
  if (CDFstatus s = TextSpec(id, items, attrNum, entryNum, &numElems); s != CDF_OK) return s;
  char *memory = TextBuffer(numElems);
  if (memory == nullptr) return BAD_MALLOC;
  const CDFstatus s = Lib(FN_GET, items.data, memory, FN_END);
  if (IsError(s)) {
    // A failed get hands nothing out.
    cdf_FreeMemory(memory);
    return s;
  }
  memory[numElems] = '\0';
  *text = memory;
  return s;
}

CDFstatus CDFputAttrWStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, const wchar_t *text,
                              const char *localeName) {
  if (text == nullptr) return BAD_ARGUMENT;
  char *converted = nullptr;
  std::size_t length = 0;
  {
    CtypeScope scope(localeName);
    std::mbstate_t state{};
    const wchar_t *cursor = text;
    length = std::wcsrtombs(nullptr, &cursor, 0, &state);
    if (length == static_cast<std::size_t>(-1) || !AllCharacters(text)) return CANNOT_CONVERT_WIDECHAR;
    std::int64_t bytes = 0;
    if (!cdf::api::CheckedAdd(static_cast<std::int64_t>(length), 1, &bytes)) return BAD_MALLOC;
    converted = static_cast<char *>(CallocateMemory(static_cast<std::size_t>(bytes), 1));
    if (converted == nullptr) return BAD_MALLOC;
    state = std::mbstate_t{};
    cursor = text;
    std::wcsrtombs(converted, &cursor, length + 1, &state);
  }
  const EntryItems &items = TextItems(entryKind);
  const CDFstatus s = Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, items.select, entryNum, FN_PUT, items.data,
                          CDF_CHAR, static_cast<long>(length), converted, FN_END);
  cdf_FreeMemory(converted);
  return s;
}

CDFstatus CDFgetAttrWStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, wchar_t **text,
                              const char *localeName) {
  if (text == nullptr) return BAD_ARGUMENT;
  *text = nullptr;
  const EntryItems &items = TextItems(entryKind);
  long numElems = 0;
  if (CDFstatus s = TextSpec(id, items, attrNum, entryNum, &numElems); s != CDF_OK) return s;
  char *bytes = TextBuffer(numElems);
  if (bytes == nullptr) return BAD_MALLOC;
  const CDFstatus got = Lib(FN_GET, items.data, bytes, FN_END);
  if (IsError(got)) {
    cdf_FreeMemory(bytes);
    return got;
  }
  bytes[numElems] = '\0';
  CtypeScope scope(localeName);
  std::mbstate_t state{};
  const char *cursor = bytes;
  const std::size_t length = std::mbsrtowcs(nullptr, &cursor, 0, &state);
  if (length == static_cast<std::size_t>(-1)) {
    cdf_FreeMemory(bytes);
    return CANNOT_CONVERT_WIDECHAR;
  }
  auto *wide = static_cast<wchar_t *>(CallocateMemory(length + 1, sizeof(wchar_t)));
  if (wide == nullptr) {
    cdf_FreeMemory(bytes);
    return BAD_MALLOC;
  }
  state = std::mbstate_t{};
  cursor = bytes;
  std::mbsrtowcs(wide, &cursor, length + 1, &state);
  cdf_FreeMemory(bytes);
  *text = wide;
  return got;
}

CDFstatus CDFgetAttrEntryNumStrings(CDFid id, int zFlag, long attrNum, long entryNum, long *numStrings) {
  if (numStrings == nullptr) return BAD_ARGUMENT;
  CDFstatus merged = CDF_OK;
  if (!sX(Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_END), &merged)) return merged;
  sX(Lib(FN_SELECT, zFlag == 1 ? IT_ZENTRY : IT_RENTRY, entryNum, FN_GET,
         zFlag == 1 ? IT_ZENTRY_NUM_STRINGS : IT_GRENTRY_NUM_STRINGS, numStrings, FN_END),
     &merged);
  return merged;
}

CDFstatus CDFgetAttrEntryStrings(CDFid id, int zFlag, long attrNum, long entryNum, long *numStrings,
                                 char ***strings) {
  if (numStrings == nullptr || strings == nullptr) return BAD_ARGUMENT;
  *strings = nullptr;
  CDFstatus merged = CDF_OK;
  if (!sX(Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_END), &merged)) return merged;
  sX(Lib(FN_SELECT, zFlag == 1 ? IT_ZENTRY : IT_RENTRY, entryNum, FN_GET,
         zFlag == 1 ? IT_ZENTRY_STRINGS : IT_GRENTRY_STRINGS, numStrings, strings, FN_END),
     &merged);
  return merged;
}

CDFstatus CDFputAttrEntryStrings(CDFid id, int zFlag, long attrNum, long entryNum, long numStrings,
                                 const char *const *strings) {
  if (strings == nullptr) return BAD_ARGUMENT;
  for (long i = 0; i < numStrings; ++i)
    if (strings[i] == nullptr) return BAD_ARGUMENT;
  CDFstatus merged = CDF_OK;
  if (!sX(Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_END), &merged)) return merged;
  sX(Lib(FN_SELECT, zFlag == 1 ? IT_ZENTRY : IT_RENTRY, entryNum, FN_PUT,
         zFlag == 1 ? IT_ZENTRY_STRINGS : IT_GRENTRY_STRINGS, numStrings, strings, FN_END),
     &merged);
  return merged;
}

}  // extern "C"

namespace {
// The process-wide checksum mode: stored and handed back, nothing more.
long checksumMode = 0;
}  // namespace

extern "C" {
void CDFsetChecksumMode(long mode) { checksumMode = mode; }
long CDFgetChecksumMode(void) { return checksumMode; }
}  // extern "C"
