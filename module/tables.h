// tables.h - the routine and message tables the module hands to the host.
#pragma once

#include "zem.h"

namespace zemcdf {

constexpr int kFunctionCount = 24;   // function_addr
constexpr int kProcedureCount = 23;  // procedure_addr

extern ZemRoutineDef function_addr[kFunctionCount];
extern ZemRoutineDef procedure_addr[kProcedureCount];
extern ZemMessageDef msg_arr[];

}  // namespace zemcdf
