// EPOCH and EPOCH16 values as text: the five fixed styles, the template language,
// the local time stamp, and the parsers that read the five styles back.
//
// The exported functions are declared in cdf.h ("time: text encoding and parsing").
// This header holds the sizes of the texts and the text helpers that the TT2000
// text functions share: trimming, a bounded output, and the scanner that reads
// fields the way the C library's formatted input does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "cdf.h"

namespace cdf {

// Lengths of the fixed-style texts for four-digit years (the buffers hold one more).
constexpr int kEpochStyleLen[5] = {24, 16, 14, 24, 23};
constexpr int kEpoch16StyleLen[5] = {36, 24, 14, 36, 32};
constexpr int kEpochTextMax = 24;     // longest EPOCH style; callers pass 25 bytes
constexpr int kEpoch16TextMax = 36;   // longest EPOCH16 style; callers pass 37 bytes
constexpr int kTemplateTextMax = 50;  // template output cap; callers pass 51 bytes
constexpr int kTimeStampMax = 31;     // TimeStamp text; callers pass 32 bytes

// The text a NaN time value gives in every style.
constexpr const char *kNanText = "Nan";

// "Jan" to "Dec" for months 1 to 12, "???" for any other month.
const char *TimeMonthName(long month);

// ---- implementation details shared with the TT2000 text functions ----

// An output text that never grows beyond cap characters and is always terminated.
class BoundedText {
 public:
  BoundedText(char *out, int cap) : out_(out), cap_(cap) { out_[0] = '\0'; }
  void Put(char c) {
    if (len_ < cap_) {
      out_[len_++] = c;
      out_[len_] = '\0';
    }
  }
  void Put(std::string_view s) {
    size_t n = s.size() < static_cast<size_t>(cap_ - len_) ? s.size() : cap_ - len_;
    std::memcpy(out_ + len_, s.data(), n);
    len_ += static_cast<int>(n);
    out_[len_] = '\0';
  }
  // Appends count copies of c, stopping at the cap (count may be huge).
  void Repeat(char c, int64_t count) {
    int64_t n = count < cap_ - len_ ? count : cap_ - len_;
    if (n <= 0) return;
    std::memset(out_ + len_, c, static_cast<size_t>(n));
    len_ += static_cast<int>(n);
    out_[len_] = '\0';
  }
  int Length() const { return len_; }

 private:
  char *out_;
  int cap_;
  int len_ = 0;
};

// The part of text between its first and last printable non-blank characters
// (empty when there is none, or when text is null).
std::string_view TrimTimeText(const char *text);

// True when "nan" occurs in text, ignoring case (null text: false).
bool HasNanText(const char *text);

// One destination of a scan conversion: an integer (%ld, %lld) or a character (%c).
// An integer slot may also receive the number of digits its conversion read.
class ScanSlot {
 public:
  ScanSlot(long *v, int *digits = nullptr) : long_(v), digits_(digits) {}
  ScanSlot(long long *v, int *digits = nullptr) : llong_(v), digits_(digits) {}
  ScanSlot(char *c) : char_(c) {}
  bool IsChar() const { return char_ != nullptr; }
  void Store(int64_t v, int digits) const;
  void Store(char c) const { *char_ = c; }

 private:
  long *long_ = nullptr;
  long long *llong_ = nullptr;
  char *char_ = nullptr;
  int *digits_ = nullptr;
};

// Reads fields from text as sscanf(text, format, ...) reads them: a blank in the
// format matches any white space (also none), other characters match themselves,
// %<w>ld and %<w>lld skip white space and read a sign and digits within w characters
// (the sign counts; an out-of-range number saturates), %c reads one character.
// Returns the number of fields stored, or -1 when the text ends before the first.
int ScanTimeText(std::string_view text, const char *format, const ScanSlot *slots, size_t count);
inline int ScanTimeText(std::string_view text, const char *format,
                        std::initializer_list<ScanSlot> slots) {
  return ScanTimeText(text, format, slots.begin(), slots.size());
}

}  // namespace cdf
