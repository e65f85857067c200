// Bounded string operations, case-insensitive comparison, character classes, UTF-8
// handling, fixed-width text fields, multi-string splitting and small numeric helpers.
//
// A bound (max) counts characters without the terminating NUL, so a buffer for bound n
// holds n + 1 bytes. For strcpyX, strcatX, catchrX, catchrY and prependX a bound of 0
// means "no bound". Nothing here does I/O; only the list and split functions allocate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdf.h"

// ---- Bounded copy and append (each returns the destination) ----

// Copies min(strlen(src), max) bytes of src and a NUL (max 0: all of src). The cut may
// fall inside a UTF-8 character.
char *strcpyX(char *dst, const char *src, std::size_t max);
// Appends at most n bytes of src to dst (current length dstLen), keeping dst within max
// bytes and never cutting a UTF-8 character in two (max 0: appends src whole).
char *strcatX(char *dst, const char *src, std::size_t n, std::size_t dstLen, std::size_t max);
// Appends ch when strlen(str) < max (always when max is 0).
char *catchrX(char *str, int ch, std::size_t max);
// Appends exactly n bytes of src when strlen(str) + n < max (always when max is 0).
char *catchrY(char *str, const char *src, std::size_t n, std::size_t max);
// Puts the first min(strlen(str), max - strlen(buf)) bytes of str in front of buf.
char *prependX(char *buf, const char *str, std::size_t max);
// Copies str into dst bounded by n, then blank-fills dst up to n characters.
char *CtoFORTstring(const char *str, char *dst, std::size_t n);
// Stores a NUL at buf[max] when none of the first max bytes is NUL.
void NULterminateMAX(char *buf, std::size_t max);
// NUL-fills a fixed text field of max characters (buffer max + 1) from the end of its
// text through text[max]; a field without NUL gets its NUL at text[max].
void NulPad(char *text, std::size_t max);
// Sets bytes from..to (both included) of buf to NUL.
void ClearBytes(void *buf, std::size_t from, std::size_t to);
// Overwrites trailing blanks (0x20 only) with NUL; returns the new length.
std::size_t StripTrailingBlanks(char *str);
// For each element of elemSize bytes: every byte after its first NUL becomes NUL.
void FillNulsToString(void *buffer, std::size_t totalBytes, std::size_t elemSize);
// For each element of elemSize bytes: its first NUL and every byte after it become blanks.
void FillSpacesToString(void *buffer, std::size_t totalBytes, std::size_t elemSize);

// ---- Comparison, search, case ----

// True when both are present, of one length and equal ignoring case.
bool CDFstrcmpIgCase(const char *a, const char *b);
// StrStrIgCaseX (exported, in cdf.h): 1 when both are non-empty, of one length and
// equal ignoring case (an equality test), else 0.
// First occurrence of sub in str ignoring case; null when either is absent or empty, or
// sub is longer than str.
const char *CDFstrstrIgCase(const char *str, const char *sub);
// Index of the last occurrence of sub in str; -1 when none or either is empty.
long StrLaststr(const char *str, const char *sub);
// StrLaststr ignoring case.
long StrLaststrIgCase(const char *str, const char *sub);
// True when str ends with suffix (an empty suffix: true).
bool EndsWith(const char *str, const char *suffix);
// EndsWith ignoring case.
bool EndsWithIgCase(const char *str, const char *suffix);
// True when str ends with suffix (exact case).
bool Trailer(const char *str, const char *suffix);
// Copies src into dst (bound CDF_PATHNAME_LEN, dst holds 513 bytes) and cuts a final
// ".cdf" in any case; returns dst.
char *RemoveCDFFileExtension(const char *src, char *dst);
// The platform's toupper and tolower.
int MakeUpper(int ch);
int MakeLower(int ch);
// Convert str in place; return str.
char *MakeUpperString(char *str);
char *MakeLowerString(char *str);
// True for 0x20..0x7E only (never above 0x7F).
bool Printable(int ch);
// isupper, islower, isalpha, isspace, isgraph: "C" locale classes up to 0x7F, the
// current locale's above.
bool UpperCase(int ch);
bool LowerCase(int ch);
bool Alphabetic(int ch);
bool Spacing(int ch);
bool Visible(int ch);
// True for '0'..'9' only.
bool Decimal(int ch);

// ---- UTF-8 and Unicode (len <= 0: up to the NUL) ----

// Null when str (its first len bytes when len > 0) is valid UTF-8, else the first
// invalid byte; *count (when given) gets the number of valid characters before it.
const char *UTF8Check(const char *str, long len, long *count);
// Number of characters, or -1 when invalid.
long UTF8StrChars(const char *str, long len);
// Byte length of the character at p: 0 for null or NUL, 1 below 0xC0, else 1 plus the
// continuation bytes that follow.
int UTF8CharBytes(const char *p);
// Byte offset of character i; -1 when str has fewer than i characters (or is invalid).
long UTF8CharAtOffset(const char *str, long i);
// Byte length of character i (0 at the end); -1 when str has fewer than i characters.
long UTF8CharAtBytes(const char *str, long i);
// Position of character i; null when str has fewer than i characters.
const char *UTF8CharAtString(const char *str, long i);
// Bytes from character i to the end; the whole length for i <= 0; 0 when out of range.
long UTF8ByteLengthFromCharAt(const char *str, long i);
// Characters from character i to the end, or 0.
long UTF8StrCharsFromCharAt(const char *str, long i);
// True when p starts a valid character (a one-byte character must be printable).
bool IsUTF8Char(const char *p);
// Encodes n code points and a NUL into dst; returns the bytes written, or -(index + 1)
// of the first code point above U+10FFFF.
long UnicodetoUTF8(char *dst, const std::int32_t *codePoints, long n);
// Decodes len bytes of src into code points; returns their number, or -(offset + 1) of
// the first broken sequence.
long UTF8toUnicode(std::int32_t *dst, const char *src, long len);

// ---- Numbers, bits, tests ----

int MinInt(int a, int b);
std::int32_t MinInt32(std::int32_t a, std::int32_t b);
long MinLong(long a, long b);
long long MinLongLong(long long a, long long b);
int MaxInt(int a, int b);
std::int32_t MaxInt32(std::int32_t a, std::int32_t b);
long MaxLong(long a, long b);
long long MaxLongLong(long long a, long long b);
// Set or clear bit (bit mod 32) of a 32-bit flags word in place.
void SetBit32(std::int32_t *word, int bit);
void ClearBit32(std::int32_t *word, int bit);
void SetBit32(std::uint32_t *word, int bit);
void ClearBit32(std::uint32_t *word, int bit);
// True for -0.0 exactly.
bool NegativeZeroReal4(const float *value);
bool NegativeZeroReal8(const double *value);

// ---- Lists and splitting ----

// One node of a string list (newest last).
struct StringNode {
  char *string;      // owned, NUL-terminated
  StringNode *next;  // next node or null
};

// Appends to *head's list a node holding a copy of the len bytes of src and a NUL;
// returns that copy, or null when memory runs out (the list is then unchanged).
char *NULterminate(const char *src, std::size_t len, StringNode **head);
// Frees every node of the list and its string.
void FreeStrings(StringNode *list);
// 1 + the number of non-overlapping occurrences of separator in the first len bytes.
long FindNumberOfItems(const char *text, long len, const char *separator);
// Splits text (len bytes) at "\N " into n new strings (n <= 1: one copy of the len
// bytes). Returns CDF_OK with *array set, or BAD_MALLOC with *array null and nothing
// left allocated.
CDFstatus StringBreakIntoStrings(const char *text, long len, long n, char ***array);
// Frees n strings of array (clearing each slot) and the array; n <= 0: only the array.
void CDF_Free_String(long n, char **array);

// The separator between the strings of a multi-string entry.
inline constexpr char kMultiStringSeparator[] = "\\N ";
