// Bounded copies and appends, text fields, comparison and search, character classes,
// lists, splitting of multi-string entries, and the small numeric helpers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/strings.h"

namespace {

std::string Bytes(const char *p, std::size_t n) { return std::string(p, n); }

TEST(StrcpyX, CopiesAtMostMax) {
  char dst[16];
  EXPECT_STREQ(strcpyX(dst, "abcdef", 3), "abc");
  EXPECT_STREQ(strcpyX(dst, "", 3), "");
  EXPECT_STREQ(strcpyX(dst, "abcdef", 0), "abcdef");
  EXPECT_STREQ(strcpyX(dst, "ab", 5), "ab");
  // The cut falls at max bytes even inside a UTF-8 character.
  EXPECT_EQ(std::string(strcpyX(dst, "a\xC3\xA9", 2)), "a\xC3");
}

TEST(StrcpyX, ReadsNoFurtherThanMax) {
  const char unterminated[3] = {'x', 'y', 'z'};
  char dst[8];
  EXPECT_STREQ(strcpyX(dst, unterminated, 3), "xyz");
}

TEST(StrcatX, KeepsWholeCharactersWithinTheBound) {
  struct Case {
    const char *dst;
    const char *src;
    std::size_t n, max;
    const char *result;
  };
  const Case cases[] = {
      // dstLen 8, max 10: room 2 < n 3; one character (2 bytes) fits.
      {"abcdefgh", "\xC3\xA9!", 3, 10, "abcdefgh\xC3\xA9"},
      // A lone lead byte is never appended.
      {"abcdefgh", "\xC3", 1, 10, "abcdefgh"},
      // Room for everything asked.
      {"ab", "cdef", 3, 10, "abcde"},
      {"ab", "cd", 10, 10, "abcd"},
      // Full buffer: nothing.
      {"abcdefghij", "x", 1, 10, "abcdefghij"},
      // Room 1, a two-byte character asked: nothing.
      {"abcdefghi", "\xC3\xA9", 2, 10, "abcdefghi"},
      // The n bytes would cut the second character: only the first.
      {"", "\xC3\xA9\xC3\xA9", 3, 10, "\xC3\xA9"},
      // src shorter than n and room below n: its characters that fit.
      {"abcdef", "xy", 10, 10, "abcdefxy"},
      {"abcdef", "wxyz", 10, 8, "abcdefwx"},
      // Invalid UTF-8 where a cut is needed: nothing.
      {"abcdefgh", "\xFF\x41\x42", 3, 10, "abcdefgh"},
      // max 0: whole src.
      {"ab", "cdefgh", 1, 0, "abcdefgh"},
      // Empty src.
      {"ab", "", 3, 10, "ab"},
      // Four-byte character (U+1F600): whole or not at all.
      {"abcdef", "\xF0\x9F\x98\x80z", 5, 10, "abcdef\xF0\x9F\x98\x80"},
      {"abcdefg", "\xF0\x9F\x98\x80z", 5, 10, "abcdefg"},
  };
  for (const Case &c : cases) {
    char buf[64];
    std::strcpy(buf, c.dst);
    strcatX(buf, c.src, c.n, std::strlen(c.dst), c.max);
    EXPECT_EQ(std::string(buf), c.result) << c.dst << " + " << c.src << " n=" << c.n;
    if (c.max != 0) {
      EXPECT_LE(std::strlen(buf), c.max);
    }
  }
}

TEST(Catchr, AppendsOnlyBelowTheBound) {
  char buf[16] = "abc";
  EXPECT_STREQ(catchrX(buf, 'd', 3), "abc");  // length already max
  EXPECT_STREQ(catchrX(buf, 'd', 4), "abcd");
  EXPECT_STREQ(catchrX(buf, 'e', 0), "abcde");
  std::strcpy(buf, "ab");
  EXPECT_STREQ(catchrY(buf, "cdXX", 2, 4), "ab");  // 2 + 2 is not below 4
  EXPECT_STREQ(catchrY(buf, "cdXX", 2, 5), "abcd");
  EXPECT_STREQ(catchrY(buf, "ef", 2, 0), "abcdef");
}

TEST(PrependX, PutsTextInFront) {
  char buf[16] = "cd";
  EXPECT_STREQ(prependX(buf, "ab", 0), "abcd");
  EXPECT_STREQ(prependX(buf, "xyz", 6), "xyabcd");
  EXPECT_STREQ(prependX(buf, "q", 6), "xyabcd");  // already max
  EXPECT_STREQ(prependX(buf, "", 10), "xyabcd");
}

TEST(CtoFORTstring, BlankFillsToWidth) {
  char dst[8];
  std::memset(dst, 'Z', sizeof dst);
  CtoFORTstring("ab", dst, 5);
  EXPECT_EQ(Bytes(dst, 6), std::string("ab   Z"));
  CtoFORTstring("abcdefg", dst, 5);
  EXPECT_EQ(Bytes(dst, 6), std::string("abcde\0", 6));
}

TEST(TextFields, NulPadAndTerminate) {
  char name[CDF_VAR_NAME_LEN256 + 1];
  std::memset(name, 'n', sizeof name);
  NulPad(name, CDF_VAR_NAME_LEN256);  // a 256-character name: its NUL at index 256
  EXPECT_EQ(name[255], 'n');
  EXPECT_EQ(name[256], '\0');

  char field[8] = {'a', 'b', '\0', 'x', 'y', 'z', 'w', 'v'};
  NulPad(field, 7);
  EXPECT_EQ(Bytes(field, 8), std::string("ab\0\0\0\0\0\0", 8));

  char raw[5] = {'a', 'b', 'c', 'd', 'e'};
  NULterminateMAX(raw, 4);
  EXPECT_EQ(raw[4], '\0');
  char early[5] = {'a', '\0', 'c', 'd', 'e'};
  NULterminateMAX(early, 4);
  EXPECT_EQ(early[4], 'e');

  char bytes[6] = {'1', '2', '3', '4', '5', '6'};
  ClearBytes(bytes, 1, 3);
  EXPECT_EQ(Bytes(bytes, 6), std::string("1\0\0\0" "56", 6));
}

TEST(StripTrailingBlanks, RemovesOnlyBlanksAndGivesTheLength) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"ab  ", "ab"}, {"   ", ""}, {"ab\t", "ab\t"}, {"a b ", "a b"}, {"", ""}};
  for (const Case &c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    EXPECT_EQ(StripTrailingBlanks(buf), std::strlen(c.out));
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(FillToString, NulsAndSpacesPerElement) {
  unsigned char values[8] = {0x61, 0x62, 0x00, 0x78, 0x61, 0x62, 0x63, 0x64};
  FillNulsToString(values, sizeof values, 4);
  const unsigned char nuls[8] = {0x61, 0x62, 0x00, 0x00, 0x61, 0x62, 0x63, 0x64};
  EXPECT_EQ(std::memcmp(values, nuls, 8), 0);
  FillSpacesToString(values, sizeof values, 4);
  const unsigned char spaces[8] = {0x61, 0x62, 0x20, 0x20, 0x61, 0x62, 0x63, 0x64};
  EXPECT_EQ(std::memcmp(values, spaces, 8), 0);
}

TEST(Compare, IgnoringCase) {
  EXPECT_TRUE(CDFstrcmpIgCase("Md5", "MD5"));
  EXPECT_TRUE(CDFstrcmpIgCase("", ""));
  EXPECT_FALSE(CDFstrcmpIgCase("md5x", "md5"));
  EXPECT_FALSE(CDFstrcmpIgCase(nullptr, "a"));
  EXPECT_TRUE(StrStrIgCaseX("Md5", "MD5"));
  EXPECT_FALSE(StrStrIgCaseX("md5x", "md5"));
  EXPECT_FALSE(StrStrIgCaseX("", ""));

  const char *hay = "abcDEFdef";
  EXPECT_EQ(CDFstrstrIgCase(hay, "def"), hay + 3);
  EXPECT_EQ(CDFstrstrIgCase(hay, ""), nullptr);
  EXPECT_EQ(CDFstrstrIgCase("", "a"), nullptr);
  EXPECT_EQ(CDFstrstrIgCase("ab", "abc"), nullptr);
  EXPECT_EQ(CDFstrstrIgCase(nullptr, "a"), nullptr);
}

TEST(Search, LastOccurrence) {
  EXPECT_EQ(StrLaststr("x.cdf.cdf", ".cdf"), 5);
  EXPECT_EQ(StrLaststrIgCase("A.CDF.txt", ".cdf"), 1);
  EXPECT_EQ(StrLaststr("A.CDF.txt", ".cdf"), -1);
  EXPECT_EQ(StrLaststr("abc", ""), -1);
  EXPECT_EQ(StrLaststr("", "a"), -1);
  EXPECT_EQ(StrLaststr("aaa", "aa"), 1);
}

TEST(Search, Endings) {
  EXPECT_TRUE(EndsWith("run1.cdf", ".cdf"));
  EXPECT_FALSE(EndsWith("run1.CDF", ".cdf"));
  EXPECT_TRUE(EndsWith("x", ""));
  EXPECT_FALSE(EndsWith("f", ".cdf"));
  EXPECT_TRUE(EndsWithIgCase("run1.CdF", ".cdf"));
  EXPECT_TRUE(Trailer("a.cdf;1", ";1"));

  char out[CDF_PATHNAME_LEN + 1];
  EXPECT_STREQ(RemoveCDFFileExtension("data.CDF", out), "data");
  EXPECT_STREQ(RemoveCDFFileExtension("data.cdfx", out), "data.cdfx");
  EXPECT_STREQ(RemoveCDFFileExtension("a.cdf.cdf", out), "a.cdf");
  const std::string longName(600, 'p');
  EXPECT_EQ(std::strlen(RemoveCDFFileExtension(longName.c_str(), out)), 512u);
}

TEST(Case, Conversion) {
  char s[] = "Ab1_z";
  EXPECT_STREQ(MakeUpperString(s), "AB1_Z");
  EXPECT_STREQ(MakeLowerString(s), "ab1_z");
  EXPECT_EQ(MakeUpper('q'), 'Q');
  EXPECT_EQ(MakeLower('Q'), 'q');
  EXPECT_EQ(MakeUpper(-300), -300);  // no character: unchanged
}

TEST(Classes, AsciiAndAbove) {
  EXPECT_TRUE(Printable(' '));
  EXPECT_TRUE(Printable('~'));
  EXPECT_FALSE(Printable(0x7F));
  EXPECT_FALSE(Printable(0x1F));
  EXPECT_FALSE(Printable(0xE9));
  EXPECT_TRUE(Decimal('7'));
  EXPECT_FALSE(Decimal('a'));
  EXPECT_TRUE(UpperCase('Q'));
  EXPECT_FALSE(UpperCase('q'));
  EXPECT_TRUE(LowerCase('q'));
  EXPECT_TRUE(Alphabetic('z'));
  EXPECT_FALSE(Alphabetic('1'));
  EXPECT_TRUE(Spacing('\t'));
  EXPECT_FALSE(Spacing('x'));
  EXPECT_TRUE(Visible('!'));
  EXPECT_FALSE(Visible(' '));
  // Above 0x7F the current locale decides; in the C locale nothing there is a letter.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_FALSE(Alphabetic(0xE9));
  EXPECT_FALSE(Visible(0xE9));
}

TEST(Bits, SetAndClear) {
  std::int32_t flags = 0;
  SetBit32(&flags, 2);
  SetBit32(&flags, 35);  // bit number mod 32
  EXPECT_EQ(flags, 4 | 8);
  ClearBit32(&flags, 2);
  EXPECT_EQ(flags, 8);
  SetBit32(&flags, 31);
  EXPECT_LT(flags, 0);
  std::uint32_t word = 0xFFFFFFFFu;
  ClearBit32(&word, 0);
  EXPECT_EQ(word, 0xFFFFFFFEu);
}

TEST(Numbers, MinMaxAndNegativeZero) {
  EXPECT_EQ(MinInt(3, -4), -4);
  EXPECT_EQ(MaxInt32(3, -4), 3);
  EXPECT_EQ(MinLong(1L << 40, 5), 5);
  EXPECT_EQ(MaxLongLong(1LL << 40, 5), 1LL << 40);
  const float nz4 = -0.0f, z4 = 0.0f;
  const double nz8 = -0.0, z8 = 0.0, tiny = -4.9e-324;
  EXPECT_TRUE(NegativeZeroReal4(&nz4));
  EXPECT_FALSE(NegativeZeroReal4(&z4));
  EXPECT_TRUE(NegativeZeroReal8(&nz8));
  EXPECT_FALSE(NegativeZeroReal8(&z8));
  EXPECT_FALSE(NegativeZeroReal8(&tiny));
}

TEST(StringList, AppendsAtTheEnd) {
  StringNode *list = nullptr;
  char *first = NULterminate("abcdef", 3, &list);
  char *second = NULterminate("xy", 2, &list);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(list->string, "abc");
  EXPECT_EQ(list->string, first);
  EXPECT_STREQ(list->next->string, "xy");
  EXPECT_EQ(list->next->next, nullptr);
  FreeStrings(list);
}

TEST(MultiStrings, CountItems) {
  EXPECT_EQ(FindNumberOfItems("a\\N b", 5, "\\N "), 2);
  EXPECT_EQ(FindNumberOfItems("ab", 2, "\\N "), 1);
  EXPECT_EQ(FindNumberOfItems("a\\N b\\N c", 9, "\\N "), 3);
  // Only the first len bytes count, and the text need not be terminated there.
  EXPECT_EQ(FindNumberOfItems("a\\N b\\N c", 5, "\\N "), 2);
  EXPECT_EQ(FindNumberOfItems("a\\N b\\N c", 3, "\\N "), 1);
}

std::vector<std::string> Split(const std::string &text, long len, long n) {
  char **array = nullptr;
  EXPECT_EQ(StringBreakIntoStrings(text.c_str(), len, n, &array), CDF_OK);
  std::vector<std::string> out;
  for (long i = 0; i < (n <= 1 ? 1 : n); ++i) out.emplace_back(array[i]);
  CDF_Free_String(n <= 1 ? 1 : n, array);
  return out;
}

TEST(MultiStrings, Split) {
  const std::string text = "a\\N b\\N c";
  const long len = static_cast<long>(text.size());
  EXPECT_EQ(Split(text, len, 3), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Split(text, len, 4), (std::vector<std::string>{"a", "b", "c", "c"}));
  EXPECT_EQ(Split(text, len, 1), (std::vector<std::string>{text}));
  EXPECT_EQ(Split(text, len, 0), (std::vector<std::string>{text}));
  EXPECT_EQ(Split("", 0, 2), (std::vector<std::string>{"", ""}));
}

// The split reads only len bytes: with n <= 1 exactly len bytes are copied and
// terminated, and a separator beyond len is not seen.
TEST(MultiStrings, SplitStaysWithinLen) {
  const char unterminated[5] = {'a', '\\', 'N', ' ', 'b'};
  char **array = nullptr;
  ASSERT_EQ(StringBreakIntoStrings(unterminated, 3, 1, &array), CDF_OK);
  EXPECT_STREQ(array[0], "a\\N");
  CDF_Free_String(1, array);
  ASSERT_EQ(StringBreakIntoStrings(unterminated, 3, 2, &array), CDF_OK);
  EXPECT_STREQ(array[0], "a\\N");
  EXPECT_STREQ(array[1], "a\\N");
  CDF_Free_String(2, array);
  ASSERT_EQ(StringBreakIntoStrings(unterminated, 5, 2, &array), CDF_OK);
  EXPECT_STREQ(array[0], "a");
  EXPECT_STREQ(array[1], "b");
  CDF_Free_String(2, array);
}

// Freeing no array, and an array of no strings, neither crashes nor leaks: the
// sanitizer build's leak check and address check are what see a fault here.
TEST(MultiStrings, FreeHandlesNothing) {
  CDF_Free_String(3, nullptr);
  char **array = static_cast<char **>(CallocateMemory(2, sizeof(char *)));
  CDF_Free_String(0, array);  // only the array
}

}  // namespace
