/* zem_test.h - the test side of the host stand-in: the accounting of live host
 * memory and temporaries, the record of host misuse, and the hooks that make
 * registration fail, choose permanent-memory addresses and set the release text.
 * A module never includes this header; tests and the harness do. */
#ifndef ZEM_TEST_H
#define ZEM_TEST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Accounting (what commands make; permanent memory, registrations and
 * structure definitions are counted apart) ---- */
/* Live temporaries (made by ZEM_Gettmp and the like, not yet consumed or released). */
size_t zem_test_live_temporaries(void);
/* Live host allocations made for variables, arrays, texts, objects and parses. */
size_t zem_test_live_blocks(void);
/* Live objects (ordered hashes) on the host's heap. */
size_t zem_test_live_objects(void);
/* Keyword parses not yet released with ZEM_KWFree. */
size_t zem_test_pending_parses(void);
/* Blocks handed out by ZEM_MemAllocPerm so far. */
size_t zem_test_perm_blocks(void);

/* ---- Misuse: calls a real host would crash or corrupt on (releasing a variable
 * that is not a live temporary, ZEM_KWFree without a pending parse, a foreign
 * descriptor...); the stand-in records and survives them ---- */
size_t zem_test_misuse_count(void);
/* The note of misuse i (0-based), or null. */
const char *zem_test_misuse_note(size_t i);
void zem_test_clear_misuse(void);

/* ---- Hooks ---- */
/* Non-zero: every ZEM_MessageDefineBlock fails (returns null) until set back to 0. */
void zem_test_fail_block_define(int fail);
/* The n-th call of ZEM_SysRtnAdd from now (1 = the next) fails; 0 clears the hook. */
void zem_test_fail_routine_add(int n);
/* The next ZEM_MemAllocPerm returns p (caller-owned, at least as large as asked,
 * zeroed by the host); queued in order. */
void zem_test_perm_push_address(void *p);
/* Sets the text ZEM_SysvVersionRelease returns (null or "" gives the empty text). */
void zem_test_set_release(const char *text);
/* Forgets every registered routine and message block (hooks are kept). */
void zem_test_forget_registrations(void);

#ifdef __cplusplus
}
#endif

#endif /* ZEM_TEST_H */
