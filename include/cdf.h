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


/* ---- core: end ---- */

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
 * text (31-byte text) and parsing of styles 3 and 4. */
CDF_EXPORT void encodeTT2000withBasedLeapDay(long long tt2000, int yyyymmdd, char *text);
CDF_EXPORT long long parseTT2000withBasedLeapDay(const char *text, int yyyymmdd);

/* ---- time text: end ---- */

/* ---- engine: CDFlib, switches, checksum ---- */


/* ---- engine: end ---- */

/* ---- engine: convenience functions ---- */


/* ---- convenience: end ---- */

#ifdef __cplusplus
}
#endif

#endif /* CDF_H */
