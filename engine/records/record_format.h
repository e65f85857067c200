// The vocabulary of the internal records of both file generations: the prefix words,
// record types, field selectors, flag bits and the fixed sizes that the layouts
// derive from.
//
// Selectors and types are long constants: the record readers and writers take them
// through "...", where every argument is one 64-bit word.
#pragma once

#include <cstdint>

// ---- the prefix: the two 32-bit words before a file's first record ----
constexpr std::uint32_t MAGIC_CURRENT = 0xCDF30001u;       // first word of a current-generation file
constexpr std::uint32_t MAGIC_LEGACY = 0xCDF26002u;        // first word of a legacy file of 2.6 or later
constexpr std::uint32_t MAGIC_PRE26 = 0x0000FFFFu;         // first word of a legacy file before 2.6
constexpr std::uint32_t MAGIC_V1 = 0x0F000000u;            // first word of a first-generation file
constexpr std::uint32_t MAGIC_UNCOMPRESSED = 0x0000FFFFu;  // second word: the records follow
constexpr std::uint32_t MAGIC_COMPRESSED = 0xCCCC0001u;    // second word: a whole-file container follows
constexpr std::int64_t PREFIX_BYTES = 8;                   // bytes of the two words

// ---- record types (`InternalRecordType`): the type field of every record ----
constexpr std::int32_t RECORD_TYPE_CDR = 1;
constexpr std::int32_t RECORD_TYPE_GDR = 2;
constexpr std::int32_t RECORD_TYPE_RVDR = 3;
constexpr std::int32_t RECORD_TYPE_ADR = 4;
constexpr std::int32_t RECORD_TYPE_AGREDR = 5;
constexpr std::int32_t RECORD_TYPE_VXR = 6;
constexpr std::int32_t RECORD_TYPE_VVR = 7;
constexpr std::int32_t RECORD_TYPE_ZVDR = 8;
constexpr std::int32_t RECORD_TYPE_AZEDR = 9;
constexpr std::int32_t RECORD_TYPE_CCR = 10;
constexpr std::int32_t RECORD_TYPE_CPR = 11;
constexpr std::int32_t RECORD_TYPE_SPR = 12;
constexpr std::int32_t RECORD_TYPE_CVVR = 13;
constexpr std::int32_t RECORD_TYPE_UIR = -1;

// ---- selectors common to every record ----
constexpr long SEL_END = -1;          // ends a selector list
constexpr long SEL_WHOLE_RECORD = 0;  // the whole record through its image

// ---- CDR ----
constexpr long SEL_CDR_RECORD_SIZE = 1;
constexpr long SEL_CDR_RECORD_TYPE = 2;
constexpr long SEL_CDR_GDR_OFFSET = 3;
constexpr long SEL_CDR_VERSION = 4;
constexpr long SEL_CDR_RELEASE = 5;
constexpr long SEL_CDR_ENCODING = 6;
constexpr long SEL_CDR_FLAGS = 7;
constexpr long SEL_CDR_INCREMENT = 8;
constexpr long SEL_CDR_COPYRIGHT = 9;

// ---- GDR ----
constexpr long SEL_GDR_RECORD_SIZE = 1;
constexpr long SEL_GDR_RECORD_TYPE = 2;
constexpr long SEL_GDR_RVDR_HEAD = 3;
constexpr long SEL_GDR_ZVDR_HEAD = 4;
constexpr long SEL_GDR_ADR_HEAD = 5;
constexpr long SEL_GDR_EOF = 6;
constexpr long SEL_GDR_NUM_RVARS = 7;
constexpr long SEL_GDR_NUM_ATTRS = 8;
constexpr long SEL_GDR_RMAX_REC = 9;
constexpr long SEL_GDR_RNUM_DIMS = 10;
constexpr long SEL_GDR_NUM_ZVARS = 11;
constexpr long SEL_GDR_UIR_HEAD = 12;
constexpr long SEL_GDR_RDIM_SIZES = 13;
constexpr long SEL_GDR_LEAPSECOND_LAST_UPDATED = 14;  // current generation only

// ---- ADR ----
constexpr long SEL_ADR_RECORD_SIZE = 1;
constexpr long SEL_ADR_RECORD_TYPE = 2;
constexpr long SEL_ADR_NEXT_ADR = 3;
constexpr long SEL_ADR_GR_EDR_HEAD = 4;
constexpr long SEL_ADR_SCOPE = 5;
constexpr long SEL_ADR_NUM = 6;
constexpr long SEL_ADR_NUM_GR_ENTRIES = 7;
constexpr long SEL_ADR_MAX_GR_ENTRY = 8;
constexpr long SEL_ADR_Z_EDR_HEAD = 9;
constexpr long SEL_ADR_NUM_Z_ENTRIES = 10;
constexpr long SEL_ADR_MAX_Z_ENTRY = 11;
constexpr long SEL_ADR_NAME = 12;

// ---- AgrEDR / AzEDR ----
constexpr long SEL_AEDR_RECORD_SIZE = 1;
constexpr long SEL_AEDR_RECORD_TYPE = 2;
constexpr long SEL_AEDR_NEXT_AEDR = 3;
constexpr long SEL_AEDR_ATTR_NUM = 4;
constexpr long SEL_AEDR_DATA_TYPE = 5;
constexpr long SEL_AEDR_NUM = 6;
constexpr long SEL_AEDR_NUM_ELEMS = 7;
constexpr long SEL_AEDR_NUM_STRINGS = 8;
constexpr long SEL_AEDR_VALUE = 9;

// ---- rVDR / zVDR ----
constexpr long SEL_VDR_RECORD_SIZE = 1;
constexpr long SEL_VDR_RECORD_TYPE = 2;
constexpr long SEL_VDR_NEXT_VDR = 3;
constexpr long SEL_VDR_DATA_TYPE = 4;
constexpr long SEL_VDR_MAX_REC = 5;
constexpr long SEL_VDR_VXR_HEAD = 6;
constexpr long SEL_VDR_VXR_TAIL = 7;
constexpr long SEL_VDR_FLAGS = 8;
constexpr long SEL_VDR_SPARSE_RECORDS = 9;
constexpr long SEL_VDR_NUM_ELEMS = 10;
constexpr long SEL_VDR_NUM = 11;
constexpr long SEL_VDR_CPR_SPR_OFFSET = 12;
constexpr long SEL_VDR_BLOCKING_FACTOR = 13;
constexpr long SEL_VDR_NAME = 14;
constexpr long SEL_VDR_ZNUM_DIMS = 15;   // zVDR only
constexpr long SEL_VDR_ZDIM_SIZES = 16;  // zVDR only
constexpr long SEL_VDR_DIM_VARYS = 17;
constexpr long SEL_VDR_PAD_VALUE = 18;

// ---- VXR ----
constexpr long SEL_VXR_RECORD_SIZE = 1;
constexpr long SEL_VXR_RECORD_TYPE = 2;
constexpr long SEL_VXR_NEXT_VXR = 3;
constexpr long SEL_VXR_NUM_ENTRIES = 4;
constexpr long SEL_VXR_NUM_USED_ENTRIES = 5;
constexpr long SEL_VXR_FIRST_RECS = 6;
constexpr long SEL_VXR_LAST_RECS = 7;
constexpr long SEL_VXR_OFFSETS = 8;

// ---- VVR ----
constexpr long SEL_VVR_RECORD_SIZE = 1;
constexpr long SEL_VVR_RECORD_TYPE = 2;

// ---- UIR ----
constexpr long SEL_UIR_RECORD_SIZE = 1;
constexpr long SEL_UIR_RECORD_TYPE = 2;
constexpr long SEL_UIR_NEXT_UIR = 3;
constexpr long SEL_UIR_PREV_UIR = 4;

// ---- CCR ----
constexpr long SEL_CCR_RECORD_SIZE = 1;
constexpr long SEL_CCR_RECORD_TYPE = 2;
constexpr long SEL_CCR_CPR_OFFSET = 3;
constexpr long SEL_CCR_USIZE = 4;
constexpr long SEL_CCR_RESERVED_A = 5;

// ---- CPR ----
constexpr long SEL_CPR_RECORD_SIZE = 1;
constexpr long SEL_CPR_RECORD_TYPE = 2;
constexpr long SEL_CPR_COMPRESSION_TYPE = 3;
constexpr long SEL_CPR_RESERVED_A = 4;
constexpr long SEL_CPR_NUM_PARMS = 5;
constexpr long SEL_CPR_PARM_1 = 6;
constexpr long SEL_CPR_PARM_2 = 7;
constexpr long SEL_CPR_PARM_3 = 8;
constexpr long SEL_CPR_PARM_4 = 9;
constexpr long SEL_CPR_PARM_5 = 10;

// ---- SPR ----
constexpr long SEL_SPR_RECORD_SIZE = 1;
constexpr long SEL_SPR_RECORD_TYPE = 2;
constexpr long SEL_SPR_SPARSE_ARRAYS_TYPE = 3;
constexpr long SEL_SPR_RESERVED_A = 4;
constexpr long SEL_SPR_NUM_PARMS = 5;
constexpr long SEL_SPR_PARM_1 = 6;
constexpr long SEL_SPR_PARM_2 = 7;
constexpr long SEL_SPR_PARM_3 = 8;
constexpr long SEL_SPR_PARM_4 = 9;
constexpr long SEL_SPR_PARM_5 = 10;

// ---- CVVR ----
constexpr long SEL_CVVR_RECORD_SIZE = 1;
constexpr long SEL_CVVR_RECORD_TYPE = 2;
constexpr long SEL_CVVR_RESERVED_A = 3;
constexpr long SEL_CVVR_CSIZE = 4;

// ---- flag bits ----
constexpr std::int32_t CDR_FLAG_ROW_MAJOR = 1;
constexpr std::int32_t CDR_FLAG_SINGLE_FILE = 2;
constexpr std::int32_t CDR_FLAG_CHECKSUM = 4;
constexpr std::int32_t CDR_FLAG_CHECKSUM_MD5 = 8;
constexpr std::int32_t CDR_FLAG_CHECKSUM_OTHER = 16;

constexpr std::int32_t VDR_FLAG_RECORD_VARIES = 1;
constexpr std::int32_t VDR_FLAG_PAD_VALUE = 2;
constexpr std::int32_t VDR_FLAG_COMPRESSED = 4;
constexpr std::int32_t VDR_FLAG_SPARSE_ARRAYS = 8;

// ---- counts and text widths ----
constexpr int MAX_NUM_DIMS = 10;           // dimensions of a variable
constexpr int MAX_VXR_ENTRIES = 10;        // entry slots of an index record
constexpr int VXR_LEAF_ENTRIES = 7;        // slots of a leaf index record
constexpr int VXR_UPPER_ENTRIES = 3;       // slots of an index record added above
constexpr int MAX_COMPRESSION_PARMS = 5;   // parameters of a CPR or SPR
constexpr int COPYRIGHT_LENGTH = 256;      // the notice-text field of the CDR
constexpr int V3_NAME_LENGTH = 256;        // a name field, current generation
constexpr int V2_NAME_LENGTH = 64;         // a name field, legacy generation

