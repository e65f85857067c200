#include "engine/state/var.h"

#include <new>

namespace cdf {

// Null when memory is short: nothrow covers the allocation, the catch the members'
// constructors, which may allocate too.
Var *NewVar() {
  try {
    return new (std::nothrow) Var;
  } catch (...) {
    return nullptr;
  }
}

void FreeVar(Var *var) {
  if (var != nullptr) delete var->padCache;
  delete var;
}

}  // namespace cdf
