// The forms in which an entry-point list (engine/*/..._entry_points.inc) defines the
// named entry points of one generation over the shared code, so that both
// generations' names come from one line each. A list is included once per
// generation, with CDF_GEN (Gen64 or Gen32) and CDF_PICK(current, legacy) (which of
// the two names is being defined) set.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/generation.h"

namespace cdf::rec {

// An offset that the shared code (which keeps offsets in 64 bits) hands back, carried
// to the caller's field of the generation's width.
template <class G>
class OffsetOut;

// The current generation's field is 64 bits wide: the caller's pointer, as it is.
template <>
class OffsetOut<Gen64> {
 public:
  explicit OffsetOut(std::int64_t *out) : out_(out) {}
  std::int64_t *Place() { return out_; }
  CDFstatus Done(CDFstatus status) const { return status; }

 private:
  std::int64_t *out_;
};

// A legacy field is 32 bits wide: the shared code writes a 64-bit place, which goes to
// the caller only when the call succeeded and the caller asked for it. An offset of a
// legacy file comes from a 32-bit field, so one that does not fit is a fault here.
template <>
class OffsetOut<Gen32> {
 public:
  explicit OffsetOut(std::int32_t *out) : out_(out) {}
  std::int64_t *Place() { return &wide_; }
  CDFstatus Done(CDFstatus status) const {
    if (status != CDF_OK || out_ == nullptr) return status;
    if (wide_ < INT32_MIN || wide_ > INT32_MAX) return CDF_INTERNAL_ERROR;
    *out_ = static_cast<std::int32_t>(wide_);
    return status;
  }

 private:
  std::int32_t *out_;
  std::int64_t wide_ = 0;
};

}  // namespace cdf::rec

// A stored offset, size or count of the generation being defined (64 or 32 bits).
#define CDF_OFFSET ::cdf::rec::CDF_GEN::Offset

// An entry point that hands its call to the shared code: result name params, whose
// body is `return shared<G> args;`.
#define CDF_FORWARD(result, current, legacy, shared, params, args) \
  result CDF_PICK(current, legacy) params { return shared<::cdf::rec::CDF_GEN> args; }

// The same for an entry point that hands back one offset through its parameter out;
// args give the shared code that offset's place as `wide.Place()`.
#define CDF_FORWARD_OFFSET_OUT(current, legacy, shared, params, args, out) \
  CDFstatus CDF_PICK(current, legacy) params {                             \
    ::cdf::rec::OffsetOut<::cdf::rec::CDF_GEN> wide(out);                  \
    return wide.Done(shared<::cdf::rec::CDF_GEN> args);                    \
  }
