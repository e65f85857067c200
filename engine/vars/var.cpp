/*
 * Creates Vars, and frees them along with their pad cache.
 */
#include "engine/vars/var.h"

#include <new>

#include "engine/vars/pad_cache.h"

namespace cdf {

Var *NewVar() { return new (std::nothrow) Var; }

void FreeVar(Var *var) {
  // The member read needs this check; deleting null does nothing.
  if (var != nullptr) delete var->padCache;
  delete var;
}

}  // namespace cdf
