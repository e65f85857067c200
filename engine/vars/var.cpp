#include "engine/vars/var.h"

#include <new>

namespace cdf {

Var *NewVar() { return new (std::nothrow) Var; }

void FreeVar(Var *var) { delete var; }

}  // namespace cdf
