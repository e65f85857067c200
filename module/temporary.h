// temporary.h - ownership of a host temporary inside a routine: released when the
// routine returns or the command unwinds, unless handed on first.
#pragma once

#include "zem.h"

namespace zemcdf {

class Temporary {
 public:
  Temporary() = default;
  explicit Temporary(ZemVariable *v) : v_(v) {}
  ~Temporary() { reset(); }
  Temporary(const Temporary &) = delete;
  Temporary &operator=(const Temporary &) = delete;
  ZemVariable *get() const { return v_; }
  ZemVariable **out() {  // for host calls that make the temporary
    reset();
    return &v_;
  }
  // Releases the temporary held and holds v instead.
  void reset(ZemVariable *v = nullptr) {
    if (v_ && v_ != v) ZEM_Deltmp(v_);
    v_ = v;
  }
  // Gives up ownership: the caller hands the temporary on.
  ZemVariable *release() {
    ZemVariable *v = v_;
    v_ = nullptr;
    return v;
  }
 private:
  ZemVariable *v_ = nullptr;
};

// A converted copy made by a host conversion: released unless it is the original.
class Converted {
 public:
  Converted(ZemVariable *original, ZemVariable *converted) : original_(original), v_(converted) {}
  ~Converted() {
    if (v_ && v_ != original_) ZEM_Deltmp(v_);
  }
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ZemVariable *get() const { return v_; }
 private:
  ZemVariable *original_, *v_;
};

}  // namespace zemcdf
