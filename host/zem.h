/* zem.h - the ZEM host library as a loadable module sees it: the host records
 * (variables, strings, arrays, routine, message, keyword and structure tables) at
 * their fixed offsets, the type codes and message actions, and the host operations a
 * module may call. Compiles as C and as C++.
 *
 * A message whose action ends the command (ZEM_MSG_STOP, ZEM_MSG_STOP_FILE), and
 * every standard argument error raised with such an action, does not return: the
 * host unwinds the command. A module therefore must not swallow what such a call
 * raises (no catch (...) without rethrow on a path that calls the host) and must
 * be built with exceptions and unwind tables; its destructors run as the command
 * unwinds. */
#ifndef ZEM_H
#define ZEM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define ZEM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ZEM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* ---- Type codes (ZemTypeCode); sets of types are tested as masks 1 << code ---- */
#define ZEM_TYP_NONE         0  /* undefined */
#define ZEM_TYP_UINT8        1
#define ZEM_TYP_INT          2  /* signed 16-bit */
#define ZEM_TYP_INT32        3
#define ZEM_TYP_FLOAT32      4
#define ZEM_TYP_FLOAT64      5
#define ZEM_TYP_TEXT         7  /* string */
#define ZEM_TYP_STRUCT       8  /* structure (value: a ZemArrayDesc of elements) */
#define ZEM_TYP_CPLX_FLOAT64 9  /* two doubles: real, imaginary */
#define ZEM_TYP_OBJREF       11 /* object reference (value: an int32 heap id) */
#define ZEM_TYP_UINT16       12
#define ZEM_TYP_UINT32       13
#define ZEM_TYP_INT64        14
#define ZEM_TYP_BIT(t) (1u << (t))

/* ---- Variable flags (ZemVariable.flags) ---- */
#define ZEM_V_CONST    0x01 /* an expression that cannot receive a value */
#define ZEM_V_TEMP     0x02 /* a temporary (cannot receive a value either) */
#define ZEM_V_ARR      0x04 /* array or structure: the value is a ZemArrayDesc pointer */
#define ZEM_V_BORROWED 0x08 /* array whose data the host does not own (ZEM_ImportArray) */
#define ZEM_V_DYNAMIC  0x10 /* holds a string text the host allocated */
#define ZEM_V_STRUCT   0x20 /* structure (set together with ZEM_V_ARR) */
#define ZEM_V_NOT_SCALAR (ZEM_V_ARR | ZEM_V_BORROWED | ZEM_V_STRUCT)

/* ---- Message actions (ZemMessageAction) ---- */
#define ZEM_MSG_RETURN    0       /* print and return */
#define ZEM_MSG_STOP      2       /* end the command; does not return */
#define ZEM_MSG_STOP_FILE 3       /* end the command; does not return */
#define ZEM_MSG_INFO      4       /* print and return */
#define ZEM_MSG_WARN      0x80004 /* print and return */

/* ---- Routine table flags (ZemRoutineDef.flags) ---- */
#define ZEM_RTN_KEYWORDS 2 /* the routine accepts keywords */

/* ---- Keyword table flags (ZemKeywordDef.flags) ---- */
#define ZEM_KW_PLAIN  0x0000 /* value slot set when given, else kept as the routine left it */
#define ZEM_KW_ARRAY  0x1000 /* value slot is a ZemKeywordArrayDesc */
#define ZEM_KW_ZERO   0x4000 /* value slot zeroed before each parse */
#define ZEM_KW_OUT    0x6000 /* slot receives the variable (an output) */
#define ZEM_KW_IN     0x7000 /* slot receives the variable (an input) */
#define ZEM_KW_SWITCH 0xC000 /* plus v: slot receives v when set, 0 when absent */

/* The text of a string: length (0 = empty, text may be null) and NUL-terminated text. */
typedef struct ZemStringDesc {
  int32_t slen;      /* characters, without the NUL */
  int32_t reserved;  /* unused, 0 */
  char *s;           /* NUL-terminated text, owned by the host */
} ZemStringDesc;

/* Maximum number of dimensions of an array. */
#define ZEM_MAX_ARRAY_DIM 8

/* An array (or the elements of a structure); the first dimension varies fastest. */
typedef struct ZemArrayDesc {
  int64_t elt_len;                  /* bytes per element */
  int64_t arr_len;                  /* total data bytes */
  int64_t n_elts;                   /* element count */
  char *data;                       /* the elements */
  uint8_t n_dim;                    /* number of dimensions, 1..8 */
  uint8_t reserved[7];              /* unused */
  int64_t dim[ZEM_MAX_ARRAY_DIM];   /* dimension sizes */
} ZemArrayDesc;

/* A complex value of two doubles. */
typedef struct ZemDComplex {
  double r;  /* real part */
  double i;  /* imaginary part */
} ZemDComplex;

/* The value field of a variable: a scalar in place, a string descriptor in place,
 * an array or structure by pointer, or an object reference's heap id. */
typedef union ZemValue {
  uint8_t c;           /* ZEM_TYP_UINT8 */
  int16_t i;           /* ZEM_TYP_INT */
  int32_t l;           /* ZEM_TYP_INT32 */
  float f;             /* ZEM_TYP_FLOAT32 */
  double d;            /* ZEM_TYP_FLOAT64 */
  ZemStringDesc str;   /* ZEM_TYP_TEXT */
  ZemDComplex dcmp;    /* ZEM_TYP_CPLX_FLOAT64 */
  int32_t hvid;        /* ZEM_TYP_OBJREF */
  uint16_t ui;         /* ZEM_TYP_UINT16 */
  uint32_t ul;         /* ZEM_TYP_UINT32 */
  int64_t l64;         /* ZEM_TYP_INT64 */
  ZemArrayDesc *arr;   /* arrays and structures (ZEM_V_ARR set) */
} ZemValue;

/* A ZEM variable. */
typedef struct ZemVariable {
  uint8_t type;        /* ZemTypeCode */
  uint8_t flags;       /* ZEM_V_* */
  uint8_t reserved[6]; /* unused */
  ZemValue value;      /* the value */
} ZemVariable;

/* A routine of a module: argument count, argument variables, keyword block (one
 * NUL-terminated name per argv slot, packed; "" for a positional slot; null when no
 * keyword was given). Functions return a new temporary that the host takes over. */
typedef ZemVariable *(*ZemFunctionPtr)(int argc, ZemVariable *argv[], const char *argk);
typedef void (*ZemProcedurePtr)(int argc, ZemVariable *argv[], const char *argk);
/* The generic routine pointer stored in a routine table (cast from either form). */
typedef void (*ZemRoutinePtr)(void);

/* One routine of a routine table handed to ZEM_SysRtnAdd. */
typedef struct ZemRoutineDef {
  ZemRoutinePtr funct_addr; /* the routine */
  const char *name;         /* upper-case name */
  uint16_t arg_min;         /* minimum positional arguments */
  uint16_t arg_max;         /* maximum positional arguments */
  uint32_t flags;           /* ZEM_RTN_KEYWORDS or 0 */
  void *extra;              /* always 0 */
} ZemRoutineDef;

/* One message of a message block: name and printf format beginning with "%N". */
typedef struct ZemMessageDef {
  const char *name;    /* for example "ZEM_M_CDF_BADID" */
  const char *format;  /* "%N" stands for the current routine's name */
} ZemMessageDef;

/* One keyword of a keyword table. Tables are sorted by name and end with a record
 * whose name is null; a record whose name is "" is skipped (a leading empty record). */
typedef struct ZemKeywordDef {
  const char *keyword; /* upper-case name */
  uint8_t type;        /* type of the value slot: ZEM_TYP_INT32, ZEM_TYP_INT64, 0 by reference */
  uint8_t reserved1;   /* 0 */
  uint16_t mask;       /* accepted when it shares a bit with the routine's mask */
  uint16_t flags;      /* ZEM_KW_* */
  uint16_t reserved2;  /* 0 */
  int32_t *specified;  /* set to 1 when the keyword is given (0 before each parse), or null */
  void *value;         /* the value slot (ZemVariable ** for ZEM_KW_IN / ZEM_KW_OUT) */
} ZemKeywordDef;

/* The value slot of a ZEM_KW_ARRAY keyword: the routine's own buffer of `capacity`
 * elements of the keyword's type, filled by the parse, which sets `count`. */
typedef struct ZemKeywordArrayDesc {
  int64_t capacity; /* elements the buffer holds (set by the routine) */
  int64_t count;    /* elements received (set by the parse; 0 when absent) */
  void *data;       /* the buffer */
} ZemKeywordArrayDesc;

/* One tag of a structure definition; a table ends with an all-zero record. */
typedef struct ZemStructTagDef {
  const char *name;   /* tag name */
  int64_t *dims;      /* {count, sizes...}, or null for a scalar tag */
  int64_t type;       /* host type code of the tag */
  int64_t flags;      /* 0 */
} ZemStructTagDef;

/* A message block, as returned by ZEM_MessageDefineBlock. */
typedef struct ZemMsgBlockRec *ZemMsgBlock;
/* A structure definition, as returned by ZEM_MakeStruct. */
typedef struct ZemStructDefRec *ZemStructDef;
/* Called with the data of an imported array when its variable is released. */
typedef void (*ZemFreeCallback)(void *data);

ZEM_STATIC_ASSERT(sizeof(ZemStringDesc) == 16, "ZemStringDesc is 16 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemStringDesc, slen) == 0, "ZemStringDesc.slen at 0");
ZEM_STATIC_ASSERT(offsetof(ZemStringDesc, s) == 8, "ZemStringDesc.s at 8");
ZEM_STATIC_ASSERT(offsetof(ZemArrayDesc, arr_len) == 8, "ZemArrayDesc.arr_len at 8");
ZEM_STATIC_ASSERT(offsetof(ZemArrayDesc, n_elts) == 16, "ZemArrayDesc.n_elts at 16");
ZEM_STATIC_ASSERT(offsetof(ZemArrayDesc, data) == 24, "ZemArrayDesc.data at 24");
ZEM_STATIC_ASSERT(offsetof(ZemArrayDesc, n_dim) == 32, "ZemArrayDesc.n_dim at 32");
ZEM_STATIC_ASSERT(offsetof(ZemArrayDesc, dim) == 40, "ZemArrayDesc.dim at 40");
ZEM_STATIC_ASSERT(sizeof(ZemArrayDesc) == 40 + 8 * ZEM_MAX_ARRAY_DIM, "ZemArrayDesc size");
ZEM_STATIC_ASSERT(sizeof(ZemValue) == 16, "ZemValue is 16 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemVariable, type) == 0, "ZemVariable.type at 0");
ZEM_STATIC_ASSERT(offsetof(ZemVariable, flags) == 1, "ZemVariable.flags at 1");
ZEM_STATIC_ASSERT(offsetof(ZemVariable, value) == 8, "ZemVariable.value at 8");
ZEM_STATIC_ASSERT(sizeof(ZemRoutineDef) == 32, "ZemRoutineDef is 32 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemRoutineDef, name) == 8, "ZemRoutineDef.name at 8");
ZEM_STATIC_ASSERT(offsetof(ZemRoutineDef, arg_min) == 16, "ZemRoutineDef.arg_min at 16");
ZEM_STATIC_ASSERT(offsetof(ZemRoutineDef, arg_max) == 18, "ZemRoutineDef.arg_max at 18");
ZEM_STATIC_ASSERT(offsetof(ZemRoutineDef, flags) == 20, "ZemRoutineDef.flags at 20");
ZEM_STATIC_ASSERT(offsetof(ZemRoutineDef, extra) == 24, "ZemRoutineDef.extra at 24");
ZEM_STATIC_ASSERT(sizeof(ZemMessageDef) == 16, "ZemMessageDef is 16 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemMessageDef, format) == 8, "ZemMessageDef.format at 8");
ZEM_STATIC_ASSERT(sizeof(ZemKeywordDef) == 32, "ZemKeywordDef is 32 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemKeywordDef, type) == 8, "ZemKeywordDef.type at 8");
ZEM_STATIC_ASSERT(offsetof(ZemKeywordDef, mask) == 10, "ZemKeywordDef.mask at 10");
ZEM_STATIC_ASSERT(offsetof(ZemKeywordDef, flags) == 12, "ZemKeywordDef.flags at 12");
ZEM_STATIC_ASSERT(offsetof(ZemKeywordDef, specified) == 16, "ZemKeywordDef.specified at 16");
ZEM_STATIC_ASSERT(offsetof(ZemKeywordDef, value) == 24, "ZemKeywordDef.value at 24");
ZEM_STATIC_ASSERT(sizeof(ZemStructTagDef) == 32, "ZemStructTagDef is 32 bytes");
ZEM_STATIC_ASSERT(offsetof(ZemStructTagDef, dims) == 8, "ZemStructTagDef.dims at 8");
ZEM_STATIC_ASSERT(offsetof(ZemStructTagDef, type) == 16, "ZemStructTagDef.type at 16");
ZEM_STATIC_ASSERT(offsetof(ZemStructTagDef, flags) == 24, "ZemStructTagDef.flags at 24");

/* ---- Registration ---- */
/* Registers `count` routines, functions when is_function is 1; non-zero when done. */
int ZEM_SysRtnAdd(ZemRoutineDef *defs, int is_function, int count);
/* Defines (or redefines) a message block; its handle, or null on failure. */
ZemMsgBlock ZEM_MessageDefineBlock(const char *name, int count, ZemMessageDef *defs);
/* Zeroed memory that is never released; failure raises `what` with `action`. */
void *ZEM_MemAllocPerm(size_t size, const char *what, int action);

/* ---- Messages ---- */
/* Raises message N of a block (code -N) with printf arguments for its format. */
void ZEM_MessageFromBlock(ZemMsgBlock block, int code, int action, ...);
/* Standard argument errors naming the variable concerned. */
void ZEM_MessageVE_NOEXPR(ZemVariable *v, int action);
void ZEM_MessageVE_REQSTR(ZemVariable *v, int action);
void ZEM_MessageVE_NOTSCALAR(ZemVariable *v, int action);
void ZEM_MessageVE_NOSTRING(ZemVariable *v, int action);
void ZEM_MessageVE_UNDEFVAR(ZemVariable *v, int action);
/* An array has 1 to 8 dimensions. */
void ZEM_Message_BADARRDNUM(int action);

/* ---- Keywords ---- */
/* Parses a routine's arguments against its keyword table: fills the table's slots,
 * copies the positional arguments in order into plain_args and returns their count;
 * sets *free_required non-zero when ZEM_KWFree must be called before returning. */
int ZEM_KWProcessByAddr(int argc, ZemVariable *argv[], const char *argk, ZemKeywordDef *kw_list,
                        ZemVariable *plain_args[], int mask, int *free_required);
/* Releases what the most recent pending keyword parse made. */
void ZEM_KWFree(void);

/* ---- Reading ---- */
/* Ends the command for an undefined variable, a structure or an object reference. */
void ZEM_VarEnsureSimple(ZemVariable *v);
/* The value of a scalar, converted. */
int32_t ZEM_LongScalar(ZemVariable *v);
int64_t ZEM_Long64Scalar(ZemVariable *v);
double ZEM_DoubleScalar(ZemVariable *v);
/* The descriptor of the first string of a string variable; a non-string converts into
 * a temporary returned through tmp_out when given, else ends with the REQSTR error. */
ZemStringDesc *ZEM_VarGet1EltStringDesc(ZemVariable *v, ZemVariable **tmp_out, int ensure_simple);
/* Element count and data address (array data, or the value field of a scalar). */
void ZEM_VarGetData(ZemVariable *v, int64_t *n, char **data, int ensure_simple);
/* The name of the variable, or "<Expression>" for an unnamed one. */
const char *ZEM_VarName(ZemVariable *v);
/* The host's release text, for example "8.4". */
ZemStringDesc *ZEM_SysvVersionRelease(void);

/* ---- Conversion: argv[0] itself when it has the type, else a converted temporary ---- */
ZemVariable *ZEM_CvtByte(int argc, ZemVariable *argv[]);
ZemVariable *ZEM_CvtLng(int argc, ZemVariable *argv[]);
ZemVariable *ZEM_CvtLng64(int argc, ZemVariable *argv[]);
ZemVariable *ZEM_CvtDbl(int argc, ZemVariable *argv[]);
ZemVariable *ZEM_CvtDComplex(int argc, ZemVariable *argv[]);
ZemVariable *ZEM_CvtMEMINT(int argc, ZemVariable *argv[]);
/* A byte array becomes one string per row of its first dimension, each ended at
 * its first NUL (a one-dimensional array gives a scalar string). */
ZemVariable *ZEM_CvtString(int argc, ZemVariable *argv[], const char *argk);
/* v itself when it has the type, else a converted temporary. */
ZemVariable *ZEM_VarTypeConvert(ZemVariable *v, int type);

/* ---- Temporaries and stores ----
 * The host knows its temporaries by identity, not by the ZEM_V_TEMP flag: a module
 * may clear the flag on a temporary it made so that a routine it calls can store
 * into it, and still releases it with ZEM_Deltmp (or hands it over with
 * ZEM_VarCopy, which consumes it). A temporary not released when the command ends
 * is released by the host. */
ZemVariable *ZEM_Gettmp(void);
ZemVariable *ZEM_GettmpInt(int16_t value);
ZemVariable *ZEM_GettmpLong(int32_t value);
ZemVariable *ZEM_GettmpULong(uint32_t value);
ZemVariable *ZEM_GettmpLong64(int64_t value);
ZemVariable *ZEM_GettmpFloat(float value);
ZemVariable *ZEM_GettmpDouble(double value);
ZemVariable *ZEM_StrToSTRING(const char *text);
/* A temporary array; its data, or null when it cannot be allocated. */
char *ZEM_MakeTempVector(int type, int64_t n, int zero, ZemVariable **out);
char *ZEM_MakeTempArray(int type, int n_dim, const int64_t dims[], int zero, ZemVariable **out);
/* A temporary array over the caller's data, which is not copied; free_cb (or
 * nothing, when null) releases it with the variable. */
ZemVariable *ZEM_ImportArray(int n_dim, const int64_t dims[], int type, void *data,
                             ZemFreeCallback free_cb, ZemStructDef sdef);
/* Releases a temporary. */
void ZEM_Deltmp(ZemVariable *v);
/* Moves src (consumed when a temporary, copied otherwise) into dst. */
void ZEM_VarCopy(ZemVariable *src, ZemVariable *dst);
/* Stores a scalar of the type from the value at `value` (a ZemStringDesc for text). */
void ZEM_StoreScalar(ZemVariable *dst, int type, const void *value);
void ZEM_StoreScalarZero(ZemVariable *dst, int type);
/* Copies the text into the descriptor (releasing its previous text). */
void ZEM_StrStore(ZemStringDesc *s, const char *text);
/* Gives the descriptor room for n characters (new bytes zero) and the length n. */
void ZEM_StrEnsureLength(ZemStringDesc *s, int n);

/* ---- Structures ---- */
/* A structure definition (name null: anonymous); tags at natural alignment. */
ZemStructDef ZEM_MakeStruct(const char *name, ZemStructTagDef *tags);
/* A temporary structure; the data of its elements (always zero-filled). */
char *ZEM_MakeTempStruct(ZemStructDef def, int n_dim, const int64_t dims[], ZemVariable **out, int zero);
char *ZEM_MakeTempStructVector(ZemStructDef def, int64_t n, ZemVariable **out, int zero);
/* The byte offset of tag `index` within an element. */
int64_t ZEM_StructTagInfoByIndex(ZemStructDef def, int index, int action, ZemVariable **var_out);

/* ---- Objects ---- */
/* A new object: the class name ("OrderedHash") in a positional slot and the int32
 * value of FOLD_CASE in the slot the keyword block names so, for example
 * ZEM_ObjNew(2, {name, fold}, "\0FOLD_CASE"); FOLD_CASE non-zero makes string keys
 * compare ignoring case. Returns a temporary object reference. */
ZemVariable *ZEM_ObjNew(int argc, ZemVariable *argv[], const char *argk);
/* Calls a method ("Set": argv key, value) of the object; non-zero when done. */
int ZEM_ObjCallMethodByString(const char *method, int32_t heap_id, ZemVariable **result, int argc,
                              ZemVariable *argv[], const char *argk);

#ifdef __cplusplus
}
#endif

#endif /* ZEM_H */
