// type_map.h - the mapping between host types and CDF data types: the host type
// that receives values read from a file, the conversion of a value before a
// variable write, the CDF type of an attribute entry written from a value, the
// data type of a variable and the names of the data types.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "zem.h"

namespace zemcdf {

// The host type that receives values of a CDF type read from a file (signed bytes
// widened to int16, character data as bytes), or -1 for a type outside the table.
int reading_host_type(long cdf_type);

// The host type for an attribute entry of a CDF type, raising message 23 first
// for signed bytes; -1 for a type outside the table.
int toZEMdataType(long cdf_type, long attr_num, long entry_num);

// A variable's data type (element count stored when the pointer is given),
// through one CDFlib call whose status is reported.
long ZEM_cdf_data_type(CDFid id, long var_num, long *num_elems, int is_z);

// The host type for a variable's values, raising message 23 first for signed
// bytes and message 2 ("corrupt CDF file; bad type") for a type outside the table.
int get_zem_type2(CDFid id, long var_num, long *num_elems, int is_z);

// The value converted for a variable of that data type (the value itself when it
// already has the host type, else a temporary the caller releases); null for a
// type outside the list.
ZemVariable *cvt_to_cdf_type(CDFid id, long var_num, ZemVariable *value, long *num_elems, int is_z);
// The same, given the data type.
ZemVariable *convert_for_data_type(long data_type, ZemVariable *value);

// The name of a data type, "UNKNOWN" for any other number.
const char *CDFgetDataTypeString(long data_type);

// The default CDF type of an attribute entry written from a value of a host type,
// or 0 when the host type is not written.
long entry_default_type(int host_type);
// Whether an explicit type switch (the CDF type it names) is accepted for a value
// of a host type.
bool entry_switch_accepted(int host_type, long switch_type);

// The CDF type of an entry written from value v for CDF_ATTPUT: the one switch set
// among the 17 of `switches` (in keywords.h order), or the host type's default.
// Ends the command for an undefined value, two or more switches (message 20), an
// unwritten host type (message 10), a mismatching switch (message 37) and an int16
// value outside -128..127 for a byte type (message 38).
long choose_entry_type(ZemVariable *v, const int32_t *switches);

}  // namespace zemcdf
