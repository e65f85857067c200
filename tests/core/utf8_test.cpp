// UTF-8 validation, counting and positions, and conversion to and from code points.
// Encoded forms are those of Python's str.encode("utf-8").
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/strings.h"

namespace {

// Runs the UTF-8 helpers over byte strings chosen at the edges of the encoding. A validity table
// feeds UTF8Check and UTF8StrChars, which must agree on what is well formed. A mixed-width string
// then exercises the functions that turn character indexes into byte positions. The last tests
// convert code points to bytes and back, and pin down how a failure position is encoded in a
// negative result.
struct CheckCase {
  std::string bytes;
  // 0 means up to the terminating NUL, otherwise the number of bytes to look at.
  long len;
  long failAt;  // -1: valid
  // On failure, the number of whole characters before the bad one.
  long count;
};

TEST(UTF8Check, ValidityRules) {
  const CheckCase cases[] = {
      {"abc", 0, -1, 3},
      {"a\xC3\xA9", 0, -1, 2},
      {"a\xC3\xA9", 2, 1, 1},                 // the character runs past len
      {"\xED\xA0\x80", 0, 0, 0},              // a surrogate
      {"\xED\x9F\xBF", 0, -1, 1},             // U+D7FF, just below the surrogates
      {"\xC0\x80", 0, 0, 0},                  // C0 and C1 are refused
      {"\xC1\xBF", 0, 0, 0},
      {"\xE0\x9F\xBF", 0, 0, 0},              // overlong three-byte form
      {"\xE0\xA0\x80", 0, -1, 1},             // U+0800
      {"x\xEF\xBF\xBE", 0, 1, 1},             // U+FFFE
      {"\xEF\xBF\xBF", 0, 0, 0},              // U+FFFF
      {"\xEF\xBF\xBD", 0, -1, 1},             // U+FFFD
      {"\xF0\x8F\xBF\xBF", 0, 0, 0},          // overlong four-byte form
      {"\xF0\x9F\x98\x80", 0, -1, 1},         // U+1F600
      {"\xF4\x8F\xBF\xBF", 0, -1, 1},         // U+10FFFF
      {"\xF4\x90\x80\x80", 0, 0, 0},          // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0, 0},
      {"ab\x80", 0, 2, 2},                    // stray continuation
      {"\xE2\x82", 0, 0, 0},                  // truncated
      {"\xE2\x82\xAC", 2, 0, 0},
      {"", 0, -1, 0},
  };
  for (const CheckCase &c : cases) {
    // A value no case expects, so the count must be written on failure and for the empty string
    // too.
    long count = -7;
    const char *bad = UTF8Check(c.bytes.c_str(), c.len, &count);
    if (c.failAt < 0) {
      EXPECT_EQ(bad, nullptr) << c.bytes;
      EXPECT_EQ(UTF8StrChars(c.bytes.c_str(), c.len), c.count) << c.bytes;
    } else {
      // The result points into the caller's string, at the first byte of the refused character and
      // not at the byte that broke it: a truncated E2 82 fails at 0.
      EXPECT_EQ(bad, c.bytes.c_str() + c.failAt) << c.bytes;
      EXPECT_EQ(UTF8StrChars(c.bytes.c_str(), c.len), -1) << c.bytes;
    }
    EXPECT_EQ(count, c.count) << c.bytes;
  }
  // The count output is optional.
  EXPECT_EQ(UTF8Check("x", 0, nullptr), nullptr);
}

TEST(UTF8Positions, ByCharacterIndex) {
  // The literal is split because a hex escape would otherwise take in the following b. The
  // characters start at bytes 0, 1, 3 and 6, and the NUL is at 7.
  const char *s = "a\xC3\xA9\xE2\x82\xAC" "b";  // a, U+00E9, U+20AC, b
  EXPECT_EQ(UTF8CharBytes(s), 1);
  EXPECT_EQ(UTF8CharBytes(s + 1), 2);
  EXPECT_EQ(UTF8CharBytes(s + 3), 3);
  EXPECT_EQ(UTF8CharBytes(""), 0);
  EXPECT_EQ(UTF8CharBytes(nullptr), 0);

  EXPECT_EQ(UTF8CharAtOffset(s, 0), 0);
  EXPECT_EQ(UTF8CharAtOffset(s, 2), 3);
  // An index equal to the character count is allowed and gives the position of the NUL, while one
  // more is out of range.
  EXPECT_EQ(UTF8CharAtOffset(s, 4), 7);
  EXPECT_EQ(UTF8CharAtOffset(s, 5), -1);
  EXPECT_EQ(UTF8CharAtOffset("\xFF", 0), -1);

  EXPECT_EQ(UTF8CharAtBytes(s, 1), 2);
  EXPECT_EQ(UTF8CharAtBytes(s, 2), 3);
  // At the terminator the width is 0, which keeps the end of the text apart from the -1 of an
  // index beyond it.
  EXPECT_EQ(UTF8CharAtBytes(s, 4), 0);
  EXPECT_EQ(UTF8CharAtBytes(s, 5), -1);

  EXPECT_EQ(UTF8CharAtString(s, 3), s + 6);
  EXPECT_EQ(UTF8CharAtString(s, 9), nullptr);

  EXPECT_EQ(UTF8ByteLengthFromCharAt(s, 0), 7);
  // Character 2 starts at byte 3, leaving 7 - 3 = 4 bytes. Out of range gives 0 here, not -1.
  EXPECT_EQ(UTF8ByteLengthFromCharAt(s, 2), 4);
  EXPECT_EQ(UTF8ByteLengthFromCharAt(s, 9), 0);

  EXPECT_EQ(UTF8StrCharsFromCharAt(s, 1), 3);
  EXPECT_EQ(UTF8StrCharsFromCharAt(s, 4), 0);
  // Broken text counts as 0 characters here, whereas UTF8CharAtOffset reports it as -1.
  EXPECT_EQ(UTF8StrCharsFromCharAt("\xFF", 0), 0);
}

// A single byte must be printable, so a tab fails although it is valid UTF-8. Longer forms must be
// well formed.
TEST(IsUTF8Char, NeedsPrintableSingleBytes) {
  EXPECT_TRUE(IsUTF8Char("a"));
  EXPECT_FALSE(IsUTF8Char("\t"));
  EXPECT_FALSE(IsUTF8Char(""));
  EXPECT_TRUE(IsUTF8Char("\xC3\xA9"));
  EXPECT_FALSE(IsUTF8Char("\xC3"));
  EXPECT_FALSE(IsUTF8Char("\xED\xA0\x80"));
}

TEST(Unicode, EncodesCodePoints) {
  struct Case {
    std::int32_t cp;
    std::string bytes;
  } cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case &c : cases) {
    char out[8];
    // The returned length leaves out the NUL that is written after the bytes, so the buffer needs
    // room for one more.
    EXPECT_EQ(UnicodetoUTF8(out, &c.cp, 1), static_cast<long>(c.bytes.size()));
    EXPECT_EQ(std::string(out), c.bytes);
    std::int32_t back = -1;
    EXPECT_EQ(UTF8toUnicode(&back, c.bytes.data(), static_cast<long>(c.bytes.size())), 1);
    EXPECT_EQ(back, c.cp);
  }
  const std::int32_t tooBig[] = {0x110000, 0x41};
  char out[16];
  // A failure gives the negated position, counted from 1, of the code point that cannot be
  // encoded.
  EXPECT_EQ(UnicodetoUTF8(out, tooBig, 2), -1);
  const std::int32_t secondBad[] = {0x41, 0x110000};
  EXPECT_EQ(UnicodetoUTF8(out, secondBad, 2), -2);
  const std::int32_t several[] = {0x61, 0x20AC, 0x62};
  EXPECT_EQ(UnicodetoUTF8(out, several, 3), 5);
  EXPECT_EQ(std::string(out), "a\xE2\x82\xAC" "b");
}

// A failure gives the negated position, counted from 1, of the byte where the broken sequence
// starts: the stray byte at offset 2 gives -3, the lead at offset 1 gives -2.
TEST(Unicode, DecodeStopsAtBrokenSequences) {
  std::int32_t cps[8];
  EXPECT_EQ(UTF8toUnicode(cps, "ab\x80", 3), -3);           // stray continuation
  EXPECT_EQ(UTF8toUnicode(cps, "a\xF8\x80", 3), -2);        // lead F8 or above
  EXPECT_EQ(UTF8toUnicode(cps, "a\xC3" "b", 3), -2);        // missing continuation
  EXPECT_EQ(UTF8toUnicode(cps, "a\xE2\x82\xAC", 3), -2);    // runs past len
  // UTF8Check refuses these same bytes, so a successful decode does not prove that the text is
  // valid.
  EXPECT_EQ(UTF8toUnicode(cps, "\xC0\x80", 2), 1);          // overlong forms are decoded
  EXPECT_EQ(cps[0], 0);
  EXPECT_EQ(UTF8toUnicode(cps, "", 0), 0);
}

}  // namespace
