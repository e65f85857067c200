/* The module header compiles as C: this translation unit of the test-only module
 * includes it with the C compiler (its static layout checks run here too). */
#include "zem.h"

/* One record of each table type, so the C compiler sees the initializers modules use. */
static ZemKeywordDef kw_end = {0, 0, 0, 0, 0, 0, 0, 0};
static ZemStructTagDef tag_end = {0, 0, 0, 0};

/* Keeps the two records referenced. */
int tm_header_check(void) { return (int)(sizeof kw_end + sizeof tag_end); }
