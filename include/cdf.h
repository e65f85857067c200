/* cdf.h - the public interface of the CDF library: status codes, the vocabulary of
 * CDFlib (function and item codes), the format's constants, and the exported
 * functions. Compiles as C and as C++.
 *
 * Every argument of CDFlib is one 64-bit word: pass longs and pointers only. The
 * constants below are long literals so that they can be passed through "..." as
 * they stand; an int passed there leaves the upper half of the word undefined. */
#ifndef CDF_H
#define CDF_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CDF_EXPORT __attribute__((visibility("default")))
#else
#define CDF_EXPORT
#endif

/* A status code: 0 success, > 0 informational, -1..-2000 warning, <= -2001 error. */
typedef long CDFstatus;
/* The handle of an open CDF: the address of its open-file record. */
typedef void *CDFid;

#define NULL_CDFid ((CDFid)NULL)

/* Status codes: 0 success, > 0 informational, -1..-2000 warnings, <= -2001 errors. */
#define CDF_OK                           ((CDFstatus)0L)
#define VIRTUAL_RECORD_DATA              ((CDFstatus)1001L)
#define DID_NOT_COMPRESS                 ((CDFstatus)1002L)
#define VAR_ALREADY_CLOSED               ((CDFstatus)1003L)
#define SINGLE_FILE_FORMAT               ((CDFstatus)1004L)
#define NO_PADVALUE_SPECIFIED            ((CDFstatus)1005L)
#define NO_VARS_IN_CDF                   ((CDFstatus)1006L)
#define MULTI_FILE_FORMAT                ((CDFstatus)1007L)
#define SOME_ALREADY_ALLOCATED           ((CDFstatus)1008L)
#define PRECEEDING_RECORDS_ALLOCATED     ((CDFstatus)1009L)
#define TT2000_CDF_MAYNEEDUPDATE         ((CDFstatus)1010L)
#define BLOCKINGFACTOR_TOO_SMALL         ((CDFstatus)1011L)
#define BLOCKINGFACTOR_TOO_SMALL2        ((CDFstatus)1012L)
#define STRING_NOT_UTF8_ENCODING         ((CDFstatus)1013L)
#define BLOCKINGFACTOR_TOO_LARGE         ((CDFstatus)1014L)
#define CACHESIZE_TOO_SMALL              ((CDFstatus)1015L)
#define ATTR_NAME_TRUNC                  ((CDFstatus)-1001L)
#define CDF_NAME_TRUNC                   ((CDFstatus)-1002L)
#define VAR_NAME_TRUNC                   ((CDFstatus)-1003L)
#define NEGATIVE_FP_ZERO                 ((CDFstatus)-1004L)
#define FORCED_PARAMETER                 ((CDFstatus)-1006L)
#define NA_FOR_VARIABLE                  ((CDFstatus)-1007L)
#define ATTR_EXISTS                      ((CDFstatus)-2001L)
#define BAD_CDF_ID                       ((CDFstatus)-2002L)
#define BAD_DATA_TYPE                    ((CDFstatus)-2003L)
#define BAD_DIM_SIZE                     ((CDFstatus)-2004L)
#define BAD_DIM_INDEX                    ((CDFstatus)-2005L)
#define BAD_ENCODING                     ((CDFstatus)-2006L)
#define BAD_MAJORITY                     ((CDFstatus)-2007L)
#define BAD_NUM_DIMS                     ((CDFstatus)-2008L)
#define BAD_REC_NUM                      ((CDFstatus)-2009L)
#define BAD_SCOPE                        ((CDFstatus)-2010L)
#define BAD_NUM_ELEMS                    ((CDFstatus)-2011L)
#define CDF_OPEN_ERROR                   ((CDFstatus)-2012L)
#define CDF_EXISTS                       ((CDFstatus)-2013L)
#define BAD_FORMAT                       ((CDFstatus)-2014L)
#define BAD_ALLOCATE_RECS                ((CDFstatus)-2015L)
#define BAD_CDF_EXTENSION                ((CDFstatus)-2016L)
#define NO_SUCH_ATTR                     ((CDFstatus)-2017L)
#define NO_SUCH_ENTRY                    ((CDFstatus)-2018L)
#define NO_SUCH_VAR                      ((CDFstatus)-2019L)
#define VAR_READ_ERROR                   ((CDFstatus)-2020L)
#define VAR_WRITE_ERROR                  ((CDFstatus)-2021L)
#define BAD_ARGUMENT                     ((CDFstatus)-2022L)
#define PC_OVERFLOW                      ((CDFstatus)-2023L)
#define TOO_MANY_VARS                    ((CDFstatus)-2024L)
#define VAR_EXISTS                       ((CDFstatus)-2025L)
#define BAD_MALLOC                       ((CDFstatus)-2026L)
#define NOT_A_CDF                        ((CDFstatus)-2027L)
#define CORRUPTED_V2_CDF                 ((CDFstatus)-2028L)
#define VAR_OPEN_ERROR                   ((CDFstatus)-2029L)
#define BAD_INITIAL_RECS                 ((CDFstatus)-2030L)
#define BAD_BLOCKING_FACTOR              ((CDFstatus)-2031L)
#define END_OF_VAR                       ((CDFstatus)-2032L)
#define BAD_CDFSTATUS                    ((CDFstatus)-2034L)
#define CDF_INTERNAL_ERROR               ((CDFstatus)-2035L)
#define BAD_NUM_VARS                     ((CDFstatus)-2036L)
#define BAD_REC_COUNT                    ((CDFstatus)-2037L)
#define BAD_REC_INTERVAL                 ((CDFstatus)-2038L)
#define BAD_DIM_COUNT                    ((CDFstatus)-2039L)
#define BAD_DIM_INTERVAL                 ((CDFstatus)-2040L)
#define BAD_VAR_NUM                      ((CDFstatus)-2041L)
#define BAD_ATTR_NUM                     ((CDFstatus)-2042L)
#define BAD_ENTRY_NUM                    ((CDFstatus)-2043L)
#define BAD_ATTR_NAME                    ((CDFstatus)-2044L)
#define BAD_VAR_NAME                     ((CDFstatus)-2045L)
#define NO_ATTR_SELECTED                 ((CDFstatus)-2046L)
#define NO_ENTRY_SELECTED                ((CDFstatus)-2047L)
#define NO_VAR_SELECTED                  ((CDFstatus)-2048L)
#define BAD_CDF_NAME                     ((CDFstatus)-2049L)
#define CANNOT_CHANGE                    ((CDFstatus)-2051L)
#define NO_STATUS_SELECTED               ((CDFstatus)-2052L)
#define NO_CDF_SELECTED                  ((CDFstatus)-2053L)
#define READ_ONLY_DISTRIBUTION           ((CDFstatus)-2054L)
#define CDF_CLOSE_ERROR                  ((CDFstatus)-2055L)
#define VAR_CLOSE_ERROR                  ((CDFstatus)-2056L)
#define BAD_FNC_OR_ITEM                  ((CDFstatus)-2058L)
#define ILLEGAL_ON_V1_CDF                ((CDFstatus)-2060L)
#define BAD_CACHE_SIZE                   ((CDFstatus)-2063L)
#define CDF_CREATE_ERROR                 ((CDFstatus)-2066L)
#define NO_SUCH_CDF                      ((CDFstatus)-2067L)
#define VAR_CREATE_ERROR                 ((CDFstatus)-2068L)
#define READ_ONLY_MODE                   ((CDFstatus)-2070L)
#define ILLEGAL_IN_zMODE                 ((CDFstatus)-2071L)
#define BAD_zMODE                        ((CDFstatus)-2072L)
#define BAD_READONLY_MODE                ((CDFstatus)-2073L)
#define CDF_READ_ERROR                   ((CDFstatus)-2074L)
#define CDF_WRITE_ERROR                  ((CDFstatus)-2075L)
#define ILLEGAL_FOR_SCOPE                ((CDFstatus)-2076L)
#define NO_MORE_ACCESS                   ((CDFstatus)-2077L)
#define BAD_DECODING                     ((CDFstatus)-2079L)
#define BAD_NEGtoPOSfp0_MODE             ((CDFstatus)-2081L)
#define UNSUPPORTED_OPERATION            ((CDFstatus)-2082L)
#define NO_WRITE_ACCESS                  ((CDFstatus)-2086L)
#define NO_DELETE_ACCESS                 ((CDFstatus)-2087L)
#define CDF_DELETE_ERROR                 ((CDFstatus)-2088L)
#define VAR_DELETE_ERROR                 ((CDFstatus)-2089L)
#define UNKNOWN_COMPRESSION              ((CDFstatus)-2090L)
#define CANNOT_COMPRESS                  ((CDFstatus)-2091L)
#define DECOMPRESSION_ERROR              ((CDFstatus)-2092L)
#define EMPTY_COMPRESSED_CDF             ((CDFstatus)-2096L)
#define BAD_COMPRESSION_PARM             ((CDFstatus)-2097L)
#define UNKNOWN_SPARSENESS               ((CDFstatus)-2098L)
#define CANNOT_SPARSERECORDS             ((CDFstatus)-2099L)
#define CANNOT_SPARSEARRAYS              ((CDFstatus)-2100L)
#define TOO_MANY_PARMS                   ((CDFstatus)-2101L)
#define NO_SUCH_RECORD                   ((CDFstatus)-2102L)
#define CANNOT_ALLOCATE_RECORDS          ((CDFstatus)-2103L)
#define SCRATCH_DELETE_ERROR             ((CDFstatus)-2106L)
#define SCRATCH_CREATE_ERROR             ((CDFstatus)-2107L)
#define SCRATCH_READ_ERROR               ((CDFstatus)-2108L)
#define SCRATCH_WRITE_ERROR              ((CDFstatus)-2109L)
#define BAD_SPARSEARRAYS_PARM            ((CDFstatus)-2110L)
#define BAD_SCRATCH_DIR                  ((CDFstatus)-2111L)
#define NOT_A_CDF_OR_NOT_SUPPORTED       ((CDFstatus)-2113L)
#define CORRUPTED_V3_CDF                 ((CDFstatus)-2223L)
#define ILLEGAL_EPOCH_FIELD              ((CDFstatus)-2224L)
#define BAD_CHECKSUM                     ((CDFstatus)-2225L)
#define CHECKSUM_ERROR                   ((CDFstatus)-2226L)
#define CHECKSUM_NOT_ALLOWED             ((CDFstatus)-2227L)
#define IS_A_NETCDF                      ((CDFstatus)-2228L)
#define TT2000_TIME_ERROR                ((CDFstatus)-2229L)
#define UNABLE_TO_PROCESS_CDF            ((CDFstatus)-2230L)
#define ZLIB_ERROR                       ((CDFstatus)-2231L)
#define ZLIB_DECOMPRESSION_ERROR         ((CDFstatus)-2232L)
#define CANNOT_INSERT_RECORDS            ((CDFstatus)-2233L)
#define TT2000_USED_OUTDATED_TABLE       ((CDFstatus)-2234L)
#define BADDATE_LEAPSECOND_UPDATED       ((CDFstatus)-2235L)
#define FUNCTION_NOT_SUPPORTED           ((CDFstatus)-2236L)
#define TRY_TO_READ_NONSTRING_DATA       ((CDFstatus)-2237L)
#define BAD_NUM_STRINGS                  ((CDFstatus)-2238L)
#define CANNOT_CONVERT_WIDECHAR          ((CDFstatus)-2239L)

/* Data types: the code stored in variable descriptors and attribute entries. */
#define CDF_INT1        1L
#define CDF_INT2        2L
#define CDF_INT4        4L
#define CDF_INT8        8L
#define CDF_UINT1       11L
#define CDF_UINT2       12L
#define CDF_UINT4       14L
#define CDF_REAL4       21L
#define CDF_REAL8       22L
#define CDF_EPOCH       31L
#define CDF_EPOCH16     32L
#define CDF_TIME_TT2000 33L
#define CDF_BYTE        41L
#define CDF_FLOAT       44L
#define CDF_DOUBLE      45L
#define CDF_CHAR        51L
#define CDF_UCHAR       52L

/* Data encodings (and, with the same codes, decodings). 10 is not assigned. */
#define NETWORK_ENCODING     1L
#define SUN_ENCODING         2L
#define VAX_ENCODING         3L
#define DECSTATION_ENCODING  4L
#define SGI_ENCODING         5L
#define IBMPC_ENCODING       6L
#define IBMRS_ENCODING       7L
#define HOST_ENCODING        8L
#define MAC_ENCODING         9L
#define HP_ENCODING          11L
#define NeXT_ENCODING        12L
#define ALPHAOSF1_ENCODING   13L
#define ALPHAVMSd_ENCODING   14L
#define ALPHAVMSg_ENCODING   15L
#define ALPHAVMSi_ENCODING   16L
#define ARM_LITTLE_ENCODING  17L
#define ARM_BIG_ENCODING     18L
#define IA64VMSi_ENCODING    19L
#define IA64VMSd_ENCODING    20L
#define IA64VMSg_ENCODING    21L

#define NETWORK_DECODING     NETWORK_ENCODING
#define SUN_DECODING         SUN_ENCODING
#define VAX_DECODING         VAX_ENCODING
#define DECSTATION_DECODING  DECSTATION_ENCODING
#define SGi_DECODING         SGI_ENCODING
#define IBMPC_DECODING       IBMPC_ENCODING
#define IBMRS_DECODING       IBMRS_ENCODING
#define HOST_DECODING        HOST_ENCODING
#define MAC_DECODING         MAC_ENCODING
#define HP_DECODING          HP_ENCODING
#define NeXT_DECODING        NeXT_ENCODING
#define ALPHAOSF1_DECODING   ALPHAOSF1_ENCODING
#define ALPHAVMSd_DECODING   ALPHAVMSd_ENCODING
#define ALPHAVMSg_DECODING   ALPHAVMSg_ENCODING
#define ALPHAVMSi_DECODING   ALPHAVMSi_ENCODING
#define ARM_LITTLE_DECODING  ARM_LITTLE_ENCODING
#define ARM_BIG_DECODING     ARM_BIG_ENCODING
#define IA64VMSi_DECODING    IA64VMSi_ENCODING
#define IA64VMSd_DECODING    IA64VMSd_ENCODING
#define IA64VMSg_DECODING    IA64VMSg_ENCODING

/* Variable majority and file format. */
#define ROW_MAJOR   1L
#define COL_MAJOR   2L
#define SINGLE_FILE 1L
#define MULTI_FILE  2L

/* Attribute scopes. */
#define GLOBAL_SCOPE           1L
#define VARIABLE_SCOPE         2L
#define GLOBAL_SCOPE_ASSUMED   3L
#define VARIABLE_SCOPE_ASSUMED 4L

/* Record and dimension variances. */
#define VARY   (-1L)
#define NOVARY 0L

/* Modes of an open CDF, set with FN_SELECT and read back with FN_CONFIRM. Pass them as
 * they stand (long literals): an int -1 passed through CDFlib's variable arguments can
 * arrive as 4294967295, which is refused. */
#define READONLY_MODE_ON       (-1L) /* IT_CDF_READ_ONLY_MODE */
#define READONLY_MODE_OFF      0L
#define NEGTOPOSFP0_MODE_ON    (-1L) /* IT_CDF_NEG_ZERO_MODE: negative zeros become 0.0 */
#define NEGTOPOSFP0_MODE_OFF   0L
#define ZMODE_OFF              0L    /* IT_CDF_ZMODE: rVariables and zVariables apart */
#define ZMODE_ON_ALL_DIMS      1L    /* every variable seen as a zVariable */
#define ZMODE_ON_VARYING_DIMS  2L    /* likewise, an rVariable keeping only its varying rDimensions */

/* Compression types (4 is not a type). */
#define COMPRESSION_NONE  0L
#define COMPRESSION_RLE   1L
#define COMPRESSION_HUFF  2L
#define COMPRESSION_AHUFF 3L
#define COMPRESSION_GZIP  5L

/* Sparse-records modes. */
#define NO_SPARSERECORDS   0L
#define PAD_SPARSERECORDS  1L
#define PREV_SPARSERECORDS 2L

/* Checksum methods. */
#define CHECKSUM_NONE  0L
#define MD5_CHECKSUM   1L
#define OTHER_CHECKSUM 2L

/* Bounds on texts and counts (characters, without the terminating NUL). */
#define CDF_MAX_DIMS          10L
#define CDF_VAR_NAME_LEN256   256L
#define CDF_ATTR_NAME_LEN256  256L
#define CDF_COPYRIGHT_LEN     256L
#define CDF_STATUSTEXT_LEN    200L
#define CDF_PATHNAME_LEN      512L

/* ---- core: status texts, notice, element sizes, handles, validation switch ---- */

/* Writes the text of status ("NAME: message", at most 200 characters and a NUL) into
 * text (at least 201 bytes); CDF_OK, or BAD_CDFSTATUS with a fallback text for a code
 * that has none. */
CDF_EXPORT CDFstatus CDFstatusText(CDFstatus status, char *text);
/* Copies the library's notice (at most 256 characters and a NUL) into text (at least
 * 257 bytes); returns text. */
CDF_EXPORT char *CDFcopyRight(char *text);

/* Copies the row-major source array (numDims dimensions of the given sizes, values
 * of valueSize bytes) into destination in column-major order; with 0 or 1
 * dimensions as one block. Does nothing for numDims outside 0..10, a size or
 * valueSize below 1, a byte count that overflows, a null pointer, or overlapping
 * buffers with 2 or more dimensions. */
CDF_EXPORT void ROWtoCOL(const void *source, void *destination, long numDims, const long *dimSizes,
                         long valueSize);
/* 1 when both texts are non-empty, of one length and equal ignoring case, else 0. */
CDF_EXPORT int StrStrIgCaseX(const char *a, const char *b);

/* Maps a CDFid to a 32-bit integer (its low 32 bits) and back through a process-wide
 * list; Int32ToCDFid gives NULL for an integer that names no listed id. */
CDF_EXPORT int CDFidToInt32(CDFid id);
CDF_EXPORT CDFid Int32ToCDFid(int value);

/* Validation of files at open: VALIDATE_MODE_ON sets CDF_VALIDATE to "yes", any other
 * mode to "no". Returns 0 on success. */
#define VALIDATE_MODE_ON  (-1L)
#define VALIDATE_MODE_OFF 0L
CDF_EXPORT int CDFsetValidate(long mode);

/* ---- core: end ---- */

/* ---- core: data types, encodings, conversion, transposition ---- */
/* Element size in bytes of a data type; 0 for a code that is not a data type. */
CDF_EXPORT int CDFelemSize(long dataType);
/* ---- core types: end ---- */

/* ---- time: EPOCH, EPOCH16, TT2000, leap seconds ---- */
/* Special time values. EPOCH16's fill value is EPOCH_FILL_VALUE in both halves. */
#define EPOCH_FILL_VALUE     (-1.0e31)
#define EPOCH_ILLEGAL_VALUE  (-1.0)
#define TT2000_FILL_VALUE    (-9223372036854775807LL - 1LL)
#define TT2000_PAD_VALUE     (-9223372036854775807LL)
#define TT2000_ILLEGAL_VALUE (-9223372036854775805LL)
/* Ends the optional field list of computeTT2000 (a double, as the fields are). */
#define TT2000_LIST_END      (-99999.999)

/* EPOCH (ms since 0000-01-01) and EPOCH16 ({seconds, picoseconds}) from and to fields. */
CDF_EXPORT double computeEPOCH(long year, long month, long day, long hour, long minute,
                               long second, long msec);
CDF_EXPORT void EPOCHbreakdown(double epoch, long *year, long *month, long *day, long *hour,
                               long *minute, long *second, long *msec);
CDF_EXPORT double computeEPOCH16(long year, long month, long day, long hour, long minute,
                                 long second, long msec, long usec, long nsec, long psec,
                                 double epoch16[2]);
CDF_EXPORT void EPOCH16breakdown(double epoch16[2], long *year, long *month, long *day,
                                 long *hour, long *minute, long *second, long *msec,
                                 long *usec, long *nsec, long *psec);

/* Unix time (seconds since 1970-01-01T00:00:00 UTC); EPOCH16 arrays hold n pairs. */
CDF_EXPORT void EPOCHtoUnixTime(const double *epoch, double *unixTime, int n);
CDF_EXPORT void UnixTimetoEPOCH(const double *unixTime, double *epoch, int n);
CDF_EXPORT void EPOCH16toUnixTime(const double *epoch16, double *unixTime, int n);
CDF_EXPORT void UnixTimetoEPOCH16(const double *unixTime, double *epoch16, int n);

/* TT2000 (ns since J2000 TT). computeTT2000 takes hour..nanosecond as optional doubles,
 * ended by TT2000_LIST_END when fewer than six; breakdownTT2000 takes optional double
 * pointers ended by a null pointer when fewer than six. Pass doubles and pointers only. */
CDF_EXPORT long long computeTT2000(double year, double month, double day, ...);
CDF_EXPORT void breakdownTT2000(long long tt2000, double *year, double *month, double *day,
                                ...);

/* TT2000 conversions to and from EPOCH, EPOCH16 and Unix time. */
CDF_EXPORT double CDF_TT2000_to_UTC_EPOCH(long long tt2000);
CDF_EXPORT long long CDF_TT2000_from_UTC_EPOCH(double epoch);
CDF_EXPORT double CDF_TT2000_to_UTC_EPOCH16(long long tt2000, double epoch16[2]);
CDF_EXPORT long long CDF_TT2000_from_UTC_EPOCH16(double epoch16[2]);
CDF_EXPORT void TT2000toUnixTime(const long long *tt2000, double *unixTime, int n);
CDF_EXPORT void UnixTimetoTT2000(const double *unixTime, long long *tt2000, int n);

/* TT2000 values as a leap-second table ending at yyyymmdd gives them. */
CDF_EXPORT long long computeTT2000withBasedLeapDay(long year, long month, long day, long hour,
                                                   long minute, long second, long msec,
                                                   long usec, long nsec, int yyyymmdd);
CDF_EXPORT void breakdownTT2000withBasedLeapDay(long long tt2000, int yyyymmdd, long *year,
                                                long *month, long *day, long *hour,
                                                long *minute, long *second, long *msec,
                                                long *usec, long *nsec);

/* The process-wide leap-second table (built in, or read from CDF_LEAPSECONDSTABLE). */
CDF_EXPORT const char *CDFgetLeapSecondsTableEnvVar(void);
CDF_EXPORT int CDFgetLeapSecondsTableStatus(void);
CDF_EXPORT int CDFgetRowsinLeapSecondsTable(void);
CDF_EXPORT int CDFfillLeapSecondsTable(double **table);
CDF_EXPORT void CDFgetLastDateinLeapSecondsTable(long *year, long *month, long *day);
CDF_EXPORT void CDFClearLeapSecondsTable(void);
CDF_EXPORT void AddOpenCDFsCount(void);
CDF_EXPORT void ReduceOpenCDFsCount(void);
CDF_EXPORT int ValidateLeapSecondLastUpdated(int yyyymmdd);
CDF_EXPORT int ValidateTT2000(int dataDate, int fileDate);
CDF_EXPORT int LastLeapSecondDayInStaticTable(void);


/* ---- time: end ---- */

/* ---- time: text encoding and parsing ---- */

/* EPOCH text: styles 0 to 4 (25-byte texts) and templates (51-byte texts). */
CDF_EXPORT void encodeEPOCH(double epoch, char epString[]);
CDF_EXPORT void encodeEPOCH1(double epoch, char epString[]);
CDF_EXPORT void encodeEPOCH2(double epoch, char epString[]);
CDF_EXPORT void encodeEPOCH3(double epoch, char epString[]);
CDF_EXPORT void encodeEPOCH4(double epoch, char epString[]);
CDF_EXPORT void toEncodeEPOCH(double epoch, int style, char epString[]);
CDF_EXPORT void encodeEPOCHx(double epoch, const char *format, char encoded[]);

/* EPOCH16 text: styles 0 to 4 (37-byte texts) and templates (51-byte texts). The
 * pair may be normalised in place (absolute values, clamped). */
CDF_EXPORT void encodeEPOCH16(double epoch[2], char epString[]);
CDF_EXPORT void encodeEPOCH16_1(double epoch[2], char epString[]);
CDF_EXPORT void encodeEPOCH16_2(double epoch[2], char epString[]);
CDF_EXPORT void encodeEPOCH16_3(double epoch[2], char epString[]);
CDF_EXPORT void encodeEPOCH16_4(double epoch[2], char epString[]);
CDF_EXPORT void toEncodeEPOCH16(double epoch[2], int style, char epString[]);
CDF_EXPORT void encodeEPOCH16_x(double epoch[2], const char *format, char encoded[]);
/* mmm.uuu.nnn.ppp (16-byte text) and mmmuuunnnppp (13-byte text); return the length. */
CDF_EXPORT int encodeEPOCH16x2(double picoseconds, char text[]);
CDF_EXPORT int encodeEPOCH16x4(double picoseconds, char text[]);
/* The first max (at most 15) digits of the day fraction; text holds max + 1 bytes. */
CDF_EXPORT void encodeEPOCH16x3(double epoch[2], char text[], int max);

/* Local date and time, e.g. "Saturday, 5-Dec-2026 18:25:10" (32-byte text). */
CDF_EXPORT void TimeStamp(char text[]);

/* EPOCH parsing: the value, NaN for a text holding "nan", or -1.0 when not read. */
CDF_EXPORT double parseEPOCH(const char *text);
CDF_EXPORT double parseEPOCH1(const char *text);
CDF_EXPORT double parseEPOCH2(const char *text);
CDF_EXPORT double parseEPOCH3(const char *text);
CDF_EXPORT double parseEPOCH4(const char *text);
CDF_EXPORT double toParseEPOCH(const char *text);

/* EPOCH16 parsing into epoch: 0.0 when read, -1.0 when not. */
CDF_EXPORT double parseEPOCH16(const char *text, double epoch[2]);
CDF_EXPORT double parseEPOCH16_1(const char *text, double epoch[2]);
CDF_EXPORT double parseEPOCH16_2(const char *text, double epoch[2]);
CDF_EXPORT double parseEPOCH16_3(const char *text, double epoch[2]);
CDF_EXPORT double parseEPOCH16_4(const char *text, double epoch[2]);
CDF_EXPORT double toParseEPOCH16(const char *text, double epoch[2]);

/* TT2000 text in styles 0 to 4 (31-byte texts). encodeTT2000 reads its style as one
 * 64-bit word after the text: pass a long. Other styles give style 3. */
CDF_EXPORT void encodeTT2000(long long tt2000, char *text, ...);
CDF_EXPORT void toEncodeTT2000(long long tt2000, int style, char *text);
/* The value of a text in any style, or TT2000_ILLEGAL_VALUE. */
CDF_EXPORT long long parseTT2000(const char *text);
CDF_EXPORT long long toParseTT2000(const char *text);
/* Values made with a leap-second table whose last row is dated yyyymmdd: style 3
 * text (30-byte text) and parsing of styles 3 and 4. */
CDF_EXPORT void encodeTT2000withBasedLeapDay(long long tt2000, int yyyymmdd, char *text);
CDF_EXPORT long long parseTT2000withBasedLeapDay(const char *text, int yyyymmdd);

/* ---- time text: end ---- */

/* ---- engine: CDFlib, switches, checksum ---- */

/* CDFlib function codes: FN_END closes every list. */
#define FN_END                       1000L
#define FN_CREATE                    1001L
#define FN_OPEN                      1002L
#define FN_DELETE                    1003L
#define FN_CLOSE                     1004L
#define FN_SELECT                    1005L
#define FN_CONFIRM                   1006L
#define FN_GET                       1007L
#define FN_PUT                       1008L
#define FN_SAVE                      1009L

/* CDFlib item codes: one number space with the function codes (1..163, 200, 201). */
#define IT_CDF                       1L
#define IT_CDF_NAME                  2L
#define IT_CDF_ENCODING              3L
#define IT_CDF_DECODING              4L
#define IT_CDF_MAJORITY              5L
#define IT_CDF_FORMAT                6L
#define IT_CDF_COPYRIGHT_TEXT        7L
#define IT_CDF_NUM_RVARS             8L
#define IT_CDF_NUM_ZVARS             9L
#define IT_CDF_NUM_ATTRS             10L
#define IT_CDF_NUM_GATTRS            11L
#define IT_CDF_NUM_VATTRS            12L
#define IT_CDF_VERSION               13L
#define IT_CDF_RELEASE               14L
#define IT_CDF_INCREMENT             15L
#define IT_STATUS                    16L
#define IT_CDF_READ_ONLY_MODE        17L
#define IT_CDF_ZMODE                 18L
#define IT_CDF_NEG_ZERO_MODE         19L
#define IT_LIB_COPYRIGHT_TEXT        20L
#define IT_LIB_VERSION               21L
#define IT_LIB_RELEASE               22L
#define IT_LIB_INCREMENT             23L
#define IT_LIB_SUB_INCREMENT         24L
#define IT_RVARS_NUM_DIMS            25L
#define IT_RVARS_DIM_SIZES           26L
#define IT_RVARS_MAX_REC             27L
#define IT_RVARS_RECORD_DATA         28L
#define IT_RVARS_REC_NUMBER          29L
#define IT_RVARS_REC_COUNT           30L
#define IT_RVARS_REC_INTERVAL        31L
#define IT_RVARS_DIM_INDICES         32L
#define IT_RVARS_DIM_COUNTS          33L
#define IT_RVARS_DIM_INTERVALS       34L
#define IT_RVAR                      35L
#define IT_RVAR_NAME                 36L
#define IT_RVAR_DATATYPE             37L
#define IT_RVAR_NUM_ELEMS            38L
#define IT_RVAR_REC_VARY             39L
#define IT_RVAR_DIM_VARYS            40L
#define IT_RVAR_NUMBER               41L
#define IT_RVAR_VALUE                42L
#define IT_RVAR_HYPERDATA            43L
#define IT_RVAR_SEQ_VALUE            44L
#define IT_RVAR_SEQ_POSITION         45L
#define IT_RVAR_MAX_REC              46L
#define IT_RVAR_MAX_ALLOC_REC        47L
#define IT_RVAR_DATA_SPEC            48L
#define IT_RVAR_PAD_VALUE            49L
#define IT_RVAR_INITIAL_RECS         50L
#define IT_RVAR_BLOCKING_FACTOR      51L
#define IT_RVAR_NUM_INDEX_RECORDS    52L
#define IT_RVAR_NUM_INDEX_ENTRIES    53L
#define IT_RVAR_EXISTS               54L
#define IT_ZVARS_MAX_REC             55L
#define IT_ZVARS_RECORD_DATA         56L
#define IT_ZVAR                      57L
#define IT_ZVAR_NAME                 58L
#define IT_ZVAR_DATATYPE             59L
#define IT_ZVAR_NUM_ELEMS            60L
#define IT_ZVAR_NUM_DIMS             61L
#define IT_ZVAR_DIM_SIZES            62L
#define IT_ZVAR_REC_VARY             63L
#define IT_ZVAR_DIM_VARYS            64L
#define IT_ZVAR_NUMBER               65L
#define IT_ZVAR_VALUE                66L
#define IT_ZVAR_HYPERDATA            67L
#define IT_ZVAR_SEQ_VALUE            68L
#define IT_ZVAR_SEQ_POSITION         69L
#define IT_ZVAR_MAX_REC              70L
#define IT_ZVAR_MAX_ALLOC_REC        71L
#define IT_ZVAR_DATA_SPEC            72L
#define IT_ZVAR_PAD_VALUE            73L
#define IT_ZVAR_INITIAL_RECS         74L
#define IT_ZVAR_BLOCKING_FACTOR      75L
#define IT_ZVAR_NUM_INDEX_RECORDS    76L
#define IT_ZVAR_NUM_INDEX_ENTRIES    77L
#define IT_ZVAR_EXISTS               78L
#define IT_ZVAR_REC_NUMBER           79L
#define IT_ZVAR_REC_COUNT            80L
#define IT_ZVAR_REC_INTERVAL         81L
#define IT_ZVAR_DIM_INDICES          82L
#define IT_ZVAR_DIM_COUNTS           83L
#define IT_ZVAR_DIM_INTERVALS        84L
#define IT_ATTR                      85L
#define IT_ATTR_SCOPE                86L
#define IT_ATTR_NAME                 87L
#define IT_ATTR_NUMBER               88L
#define IT_ATTR_MAX_GENTRY           89L
#define IT_ATTR_NUM_GENTRIES         90L
#define IT_ATTR_MAX_RENTRY           91L
#define IT_ATTR_NUM_RENTRIES         92L
#define IT_ATTR_MAX_ZENTRY           93L
#define IT_ATTR_NUM_ZENTRIES         94L
#define IT_ATTR_EXISTS               95L
#define IT_GENTRY                    96L
#define IT_GENTRY_EXISTS             97L
#define IT_GENTRY_DATATYPE           98L
#define IT_GENTRY_NUM_ELEMS          99L
#define IT_GENTRY_DATA_SPEC          100L
#define IT_GENTRY_DATA               101L
#define IT_RENTRY                    102L
#define IT_RENTRY_BY_VAR_NAME        103L
#define IT_RENTRY_EXISTS             104L
#define IT_RENTRY_DATATYPE           105L
#define IT_RENTRY_NUM_ELEMS          106L
#define IT_RENTRY_DATA_SPEC          107L
#define IT_RENTRY_DATA               108L
#define IT_ZENTRY                    109L
#define IT_ZENTRY_BY_VAR_NAME        110L
#define IT_ZENTRY_EXISTS             111L
#define IT_ZENTRY_DATATYPE           112L
#define IT_ZENTRY_NUM_ELEMS          113L
#define IT_ZENTRY_DATA_SPEC          114L
#define IT_ZENTRY_DATA               115L
#define IT_STATUS_TEXT               116L
#define IT_CDF_CACHE_SIZE            117L
#define IT_RVARS_CACHE_SIZE          118L
#define IT_ZVARS_CACHE_SIZE          119L
#define IT_RVAR_CACHE_SIZE           120L
#define IT_ZVAR_CACHE_SIZE           121L
#define IT_ZVARS_REC_NUMBER          122L
#define IT_RVAR_ALLOC_RECS           123L
#define IT_ZVAR_ALLOC_RECS           124L
#define IT_LIB_DATATYPE_SIZE         125L
#define IT_GENTRY_CURRENT_EXISTS     126L
#define IT_RENTRY_CURRENT_EXISTS     127L
#define IT_ZENTRY_CURRENT_EXISTS     128L
#define IT_FILE_COMPRESSION_INFO     129L
#define IT_CDF_COMPRESSION           130L
#define IT_ZVAR_COMPRESSION          131L
#define IT_ZVAR_SPARSE_RECORDS       132L
#define IT_ZVAR_SPARSE_ARRAYS        133L
#define IT_ZVAR_ALLOC_BLOCK          134L
#define IT_ZVAR_NUM_RECS_WRITTEN     135L
#define IT_ZVAR_NUM_RECS_ALLOC       136L
#define IT_RVAR_COMPRESSION          137L
#define IT_RVAR_SPARSE_RECORDS       138L
#define IT_RVAR_SPARSE_ARRAYS        139L
#define IT_RVAR_ALLOC_BLOCK          140L
#define IT_RVAR_NUM_RECS_WRITTEN     141L
#define IT_RVAR_NUM_RECS_ALLOC       142L
#define IT_RVAR_NEXT_ALLOC_REC       143L
#define IT_RVAR_ALLOC_RUN_LAST       144L
#define IT_ZVAR_NEXT_ALLOC_REC       145L
#define IT_ZVAR_ALLOC_RUN_LAST       146L
#define IT_ZVAR_NUM_INDEX_LEVELS     147L
#define IT_RVAR_NUM_INDEX_LEVELS     148L
#define IT_CDF_SCRATCH_DIR           149L
#define IT_RVAR_RESERVE_PERCENT      150L
#define IT_ZVAR_RESERVE_PERCENT      151L
#define IT_RVAR_REC_RANGE            152L
#define IT_ZVAR_REC_RANGE            153L
#define IT_CDF_STAGE_CACHE_SIZE      154L
#define IT_CDF_COMPRESS_CACHE_SIZE   155L
#define IT_CDF_CHECKSUM              156L
#define IT_RVAR_REC_RANGE_RENUMBER   157L
#define IT_ZVAR_REC_RANGE_RENUMBER   158L
#define IT_CDF_LEAPSEC_DATE          159L
#define IT_GRENTRY_STRINGS           160L
#define IT_ZENTRY_STRINGS            161L
#define IT_GRENTRY_NUM_STRINGS       162L
#define IT_ZENTRY_NUM_STRINGS        163L
#define IT_CDF_WITH_STATS            200L
#define IT_CDF_CHECK                 201L

/* The general entry: function codes, each followed by items and their arguments, closed
 * by FN_END. Every argument is one 64-bit word (a long or a pointer). Returns the merged
 * status of all items. */
CDF_EXPORT CDFstatus CDFlib(long function, ...);

/* Backward-compatible creation: when on, FN_CREATE IT_CDF writes a legacy-generation
 * file. CDFsetFileBackward is an explicit choice that the CDF_FILEBACKWARD environment
 * variable (read at the first create of the process) no longer overrides;
 * CDFsetFileBackward2 applies only while no explicit choice was made;
 * CDFsetFileBackwardFlag stores its argument unchanged. */
CDF_EXPORT void CDFsetFileBackward(int flag);
CDF_EXPORT void CDFsetFileBackward2(int flag);
CDF_EXPORT void CDFsetFileBackwardFlag(int flag);
/* The flag as stored; and 1 when it is nonzero, else 0. */
CDF_EXPORT int CDFgetFileBackward(void);
CDF_EXPORT int CDFgetFileBackwardFlag(void);

/* ---- engine: end ---- */

/* ---- engine: paged file statistics and records ---- */

/* The counters a paged file hands back when it is closed or deleted (the close of a
 * CDF with IT_CDF_WITH_STATS fills three of them). */
typedef struct PagedFileStats {
  int maxPages;     /* page limit of the cache */
  int numPages;     /* pages allocated */
  long readCalls;   /* reads that transferred at least one item */
  long writeCalls;  /* writes accepted */
  long blockReads;  /* disk reads of a page or page part */
  long blockWrites; /* disk writes of a page or page part */
  long pageIns;     /* pages brought into the cache from disk */
  long pageOuts;    /* dirty pages written out to make room */
} PagedFileStats;

/* ---- paged file statistics and records: end ---- */

/* ---- engine: checksum and validation ---- */

/* Verifies the MD5 digest of an open CDF: CDF_OK when the file carries none, when its
 * method is OTHER_CHECKSUM, or when the stored digest matches; CHECKSUM_ERROR when it
 * does not or cannot be compared; the status of a failed header-record read. */
CDF_EXPORT CDFstatus CDFVerifyChecksum(CDFid id);
/* Computes and stores the MD5 digest of an open CDF whose header asks for one: 1 when
 * it was written or none is to be written, 0 when it could not be located, computed
 * or written. */
CDF_EXPORT long CDFAddChecksum(CDFid id);

/* ---- checksum and validation: end ---- */

/* ---- engine: convenience functions ---- */

/* The number of the attribute of that name in the CDF (which becomes current), or
 * the status when that is below -1999. */
CDF_EXPORT long CDFgetAttrNum(CDFid id, const char *attrName);
/* Selects the CDF and the attribute and gets its scope, then its name (a buffer of
 * at least 257 bytes) and its maximum gEntry (global scopes) or rEntry (variable
 * scopes). Returns the merged status; outputs after a failing item are not written. */
CDF_EXPORT CDFstatus CDFattrInquire(CDFid id, long attrNum, char *attrName, long *attrScope, long *maxEntry);
/* Writes an entry of the attribute from data in the host's encoding. Entry kind 0
 * is the gEntry or rEntry the attribute's scope calls for, 1 a gEntry, 2 an rEntry,
 * 3 a zEntry; a kind the scope does not admit gives ILLEGAL_FOR_SCOPE. */
CDF_EXPORT CDFstatus CDFputAttrEntry(CDFid id, long entryKind, long attrNum, long entryNum, long dataType,
                                     long numElems, const void *value);

/* The functions below select the given CDF first and leave it current, with the
 * attribute, entry, variable and record selections they made. Entry kinds (int):
 * 1 gEntry, 2 rEntry, 3 zEntry (CDFreadAttrEntry: 0 g, 1 r, 2 z); zFlag (int): 1 the
 * zEntry or zVariable, otherwise the g/r entry or the rVariable. Counts, numbers and
 * outputs are longs. Null pointers for names, buffers, outputs or arrays give
 * BAD_ARGUMENT before any call. Memory handed out belongs to the caller and is
 * released with CDFdataFree (a string array: each string, then the array). */

/* Creates a CDF without rDimensions; it becomes current. */
CDF_EXPORT CDFstatus CDFcreateCDF(const char *path, CDFid *id);
/* Name, scope and maxima of an attribute; maxima that do not apply stay -1. */
CDF_EXPORT CDFstatus CDFinquireAttr(CDFid id, long attrNum, char *attrName, long *attrScope, long *maxgEntry,
                                    long *maxrEntry, long *maxzEntry);
/* Name, scope and the maximum entry: the zEntry one for zFlag 1 (ILLEGAL_FOR_SCOPE on a
 * global attribute), else the gEntry or rEntry one. */
CDF_EXPORT CDFstatus CDFinquireAttrInfo(CDFid id, int zFlag, long attrNum, char *attrName, long *attrScope,
                                        long *maxEntry);
/* Entry counts and maxima, data type, element count, data spec and deletion take the
 * strict kinds: 1 on a global attribute, 2 and 3 on a variable one. */
CDF_EXPORT CDFstatus CDFgetNumAttrEntries(CDFid id, int entryKind, long attrNum, long *numEntries);
CDF_EXPORT CDFstatus CDFgetAttrMaxEntry(CDFid id, int entryKind, long attrNum, long *maxEntry);
CDF_EXPORT CDFstatus CDFgetAttrEntryDataType(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType);
CDF_EXPORT CDFstatus CDFgetAttrEntryNumElements(CDFid id, int entryKind, long attrNum, long entryNum,
                                                long *numElems);
CDF_EXPORT CDFstatus CDFsetAttrEntryDataSpec(CDFid id, int entryKind, long attrNum, long entryNum, long dataType,
                                             long numElems);
CDF_EXPORT CDFstatus CDFdeleteAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum);
/* Inquiry and read of an entry take the lenient kinds: 0 and 1 on a global attribute,
 * every kind but 1 on a variable one (0 is the entry the scope calls for). The value
 * buffer holds element count × element size bytes. */
CDF_EXPORT CDFstatus CDFinquireAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType,
                                         long *numElems);
CDF_EXPORT CDFstatus CDFgetAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, void *value);
/* Data type, element count and the value in new memory (NUL after character data). */
CDF_EXPORT CDFstatus CDFreadAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType,
                                      long *numElems, void **value);
/* NUL-terminated text as a CDF_CHAR entry, and back in new memory. */
CDF_EXPORT CDFstatus CDFputAttrStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, const char *text);
CDF_EXPORT CDFstatus CDFgetAttrStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, char **text);
/* Wide text converted in the given character-type locale, or (null) in a UTF-8 one;
 * the caller's locale is in force again when the function returns. */
CDF_EXPORT CDFstatus CDFputAttrWStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, const wchar_t *text,
                                         const char *localeName);
CDF_EXPORT CDFstatus CDFgetAttrWStrEntry(CDFid id, int entryKind, long attrNum, long entryNum, wchar_t **text,
                                         const char *localeName);
/* Lists of strings in one character entry. */
CDF_EXPORT CDFstatus CDFgetAttrEntryNumStrings(CDFid id, int zFlag, long attrNum, long entryNum, long *numStrings);
CDF_EXPORT CDFstatus CDFgetAttrEntryStrings(CDFid id, int zFlag, long attrNum, long entryNum, long *numStrings,
                                            char ***strings);
CDF_EXPORT CDFstatus CDFputAttrEntryStrings(CDFid id, int zFlag, long attrNum, long entryNum, long numStrings,
                                            const char *const *strings);
/* Releases memory that these functions handed out; null is ignored. */
CDF_EXPORT void CDFdataFree(void *memory);
/* The process-wide checksum mode: only stored and handed back. */
CDF_EXPORT void CDFsetChecksumMode(long mode);
CDF_EXPORT long CDFgetChecksumMode(void);

/* The number of the zVariable of that name, else of the rVariable, or the error. */
CDF_EXPORT long CDFgetVarNum(CDFid id, const char *varName);
/* One record (its varying values) of one variable. */
CDF_EXPORT CDFstatus CDFgetVarRecordData(CDFid id, int zFlag, long varNum, long recNum, void *buffer);
CDF_EXPORT CDFstatus CDFputVarRecordData(CDFid id, int zFlag, long varNum, long recNum, const void *buffer);
/* Whole records through the caller's buffer. The name forms look the name up among the
 * zVariables, then the rVariables (NO_SUCH_VAR when neither has it). Putting all
 * records deletes the old records past the count. */
CDF_EXPORT CDFstatus CDFgetVarAllRecordsByVarID(CDFid id, int zFlag, long varNum, void *buffer);
CDF_EXPORT CDFstatus CDFgetVarAllRecordsByVarName(CDFid id, const char *varName, void *buffer);
CDF_EXPORT CDFstatus CDFputVarAllRecordsByVarID(CDFid id, int zFlag, long varNum, long numRecs, const void *buffer);
CDF_EXPORT CDFstatus CDFputVarAllRecordsByVarName(CDFid id, const char *varName, long numRecs, const void *buffer);
CDF_EXPORT CDFstatus CDFgetVarRangeRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long last,
                                                  void *buffer);
CDF_EXPORT CDFstatus CDFputVarRangeRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long last,
                                                  const void *buffer);
CDF_EXPORT CDFstatus CDFgetVarRangeRecordsByVarName(CDFid id, const char *varName, long first, long last,
                                                    void *buffer);
CDF_EXPORT CDFstatus CDFputVarRangeRecordsByVarName(CDFid id, const char *varName, long first, long last,
                                                    const void *buffer);
/* Inserts numRecs records at first, moving the records from first up (not for sparse
 * records: CANNOT_INSERT_RECORDS). */
CDF_EXPORT CDFstatus CDFinsertVarRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long numRecs,
                                                const void *buffer);
CDF_EXPORT CDFstatus CDFinsertVarRecordsByVarName(CDFid id, const char *varName, long first, long numRecs,
                                                  const void *buffer);
/* A zVariable's description; its records, a range of them, its pad value or one value
 * in new memory. The name forms take zVariable names only. */
CDF_EXPORT CDFstatus CDFgetzVarSpec(CDFid id, long varNum, long *dataType, long *numElems, long *numDims,
                                    long *dimSizes, long *recVary, long *dimVarys);
CDF_EXPORT CDFstatus CDFreadzVarAllByVarID(CDFid id, long varNum, long *numRecs, long *dataType, long *numElems,
                                           long *numDims, long *dimSizes, long *recVary, long *dimVarys,
                                           void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarAllByVarName(CDFid id, const char *varName, long *numRecs, long *dataType,
                                             long *numElems, long *numDims, long *dimSizes, long *recVary,
                                             long *dimVarys, void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarDataByVarID(CDFid id, long varNum, long *numRecs, void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarDataByVarName(CDFid id, const char *varName, long *numRecs, void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarRangeDataByVarID(CDFid id, long varNum, long first, long last, void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarRangeDataByVarName(CDFid id, const char *varName, long first, long last,
                                                   void **buffer);
CDF_EXPORT CDFstatus CDFreadzVarPadValue(CDFid id, long varNum, long *dataType, long *numElems, void **value);
CDF_EXPORT CDFstatus CDFreadzVarValue(CDFid id, long varNum, long recNum, const long *indices, void **value);
/* One record of several variables, one buffer each; warnings are not passed on. */
CDF_EXPORT CDFstatus CDFgetVarsRecordDatabyNums(CDFid id, int zFlag, long numVars, const long *varNums, long recNum,
                                                void *const *buffers);
CDF_EXPORT CDFstatus CDFputVarsRecordDatabyNums(CDFid id, int zFlag, long numVars, const long *varNums, long recNum,
                                                const void *const *buffers);
CDF_EXPORT CDFstatus CDFgetVarsRecordDatabyNames(CDFid id, int zFlag, long numVars, const char *const *varNames,
                                                 long recNum, void *const *buffers);
CDF_EXPORT CDFstatus CDFputVarsRecordDatabyNames(CDFid id, int zFlag, long numVars, const char *const *varNames,
                                                 long recNum, const void *const *buffers);
/* Deletes records first..last of every variable, renumbering later records. */
CDF_EXPORT CDFstatus CDFdeleteRecordsForAll(CDFid id, long first, long last);

/* ---- convenience: end ---- */

#ifdef __cplusplus
}
#endif

#endif /* CDF_H */
