// host_internal.h - the inner working of the host stand-in shared by its sources:
// the accounted allocator, variable lifetimes, the host's own messages, the command
// context, structure definitions and the object heap. Single-threaded, like the
// host it stands in for.
#ifndef ZEM_HOST_INTERNAL_H
#define ZEM_HOST_INTERNAL_H

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "zem.h"
#include "zem_harness.h"

// A structure definition: tags at natural alignment.
struct ZemStructDefRec {
  struct Tag {
    std::string name;            // tag name
    int type = 0;                // host type code
    std::vector<int64_t> dims;   // empty for a scalar tag
    int64_t count = 1;           // elements of the tag
    int64_t offset = 0;          // byte offset in an element
  };
  std::string name;              // "" for an anonymous structure
  std::vector<Tag> tags;
  int64_t size = 0;              // bytes per element, rounded to the alignment
  std::string key;               // the layout, to share identical definitions
};

namespace zemhost::detail {

// ---- Accounted memory ----
enum class Kind { Variable, ArrayDesc, ArrayData, Text, Object, Parse };
// Allocates n bytes (zeroed) and records them; null when out of memory.
void* alloc(size_t n, Kind kind);
// The same, not zeroed: for a block the caller fills whole at once.
void* alloc_for_copy(size_t n, Kind kind);
// Releases a recorded block; a pointer the host did not hand out is misuse.
void release(void* p);
bool owns(const void* p);
// Size of a recorded block (0 when not recorded).
size_t block_size(const void* p);
// Records (or forgets) a C++ object of the host so that it is accounted too.
void track(const void* p, size_t n, Kind kind);
void untrack(const void* p);

// Records a misuse note.
void misuse(const std::string& note);
// Counts a host call made from a thread other than the command's (the host is
// single-threaded; a module's worker threads must not call it).
void check_thread();
// Upper-case copy of a name.
std::string upper(const std::string& s);

// ---- Types ----
// Bytes of one element of a type (a structure's from its definition); 0 when invalid.
size_t type_size(int type);
// One element of a simple numeric type (or a string descriptor) read as a number.
int64_t element_int(int type, const void* p);
double element_double(int type, const void* p);
// A type that a simple (non-structure, non-object) variable can hold.
bool simple_type(int type);

// ---- Arrays ----
// The host's record around every array descriptor it hands out.
struct ArrayBlock {
  ZemArrayDesc desc;              // first, so a ZemArrayDesc* is the block's address
  ZemStructDefRec* sdef;          // structure definition, or null
  ZemFreeCallback free_cb;        // releases borrowed data, or null
  bool borrowed;                  // data not owned by the host
};
ArrayBlock* block_of(ZemArrayDesc* d);
// A new array of elements of `type` (sdef for structures); null when out of memory.
// Dimensions must already be valid. The data is zero-filled unless `zeroed` is
// false (for a caller that writes every byte at once).
ZemArrayDesc* make_array(int type, int n_dim, const int64_t* dims, ZemStructDefRec* sdef, bool zeroed = true);

// ---- Texts ----
void store_text(ZemStringDesc* s, const char* text, size_t n);
void free_text(ZemStringDesc* s);

// ---- Variables ----
ZemVariable* new_variable(uint8_t flags);
ZemVariable* new_temp();
bool is_live_temp(const ZemVariable* v);
void untrack_temp(ZemVariable* v);
size_t live_temp_count();
// The live temporaries, in no particular order.
std::vector<ZemVariable*> live_temps();
// Releases the value (the variable becomes undefined; its CONST/TEMP flags stay).
void clear_value(ZemVariable* v);
// Releases the value and the variable itself.
void free_variable(ZemVariable* v);
// dst receives a deep copy of src's value.
void copy_value(const ZemVariable* src, ZemVariable* dst);
// dst takes src's value; src becomes undefined.
void move_value(ZemVariable* src, ZemVariable* dst);
void set_name(const ZemVariable* v, const std::string& name);
// Element count of a variable (1 for a scalar).
int64_t element_count(const ZemVariable* v);
// The converted variable (v itself when it has the type already).
ZemVariable* convert(ZemVariable* v, int type);

// ---- Host messages (block ZEM_MBLK_HOST) ----
enum HostMsg {
  M_NOEXPR, M_REQSTR, M_NOTSCALAR, M_NOSTRING, M_UNDEFVAR, M_BADARRDNUM, M_NOSTRUCT,
  M_NOOBJREF, M_KW_UNKNOWN, M_KW_AMBIGUOUS, M_KW_DUPLICATE, M_KW_TOOMANY, M_ARGCOUNT,
  M_NOKEYWORDS, M_UNKNOWN_ROUTINE, M_BADDIM, M_NOMEMORY, M_BADTAG, M_BADSTRUCTDEF,
  M_BADTYPE, M_OBJ_CLASS, M_OBJ_METHOD, M_OBJ_BADID, M_HASH_KEY, M_HOST_MESSAGE_COUNT
};
// Raises a host message; returns only for an action that does not stop.
void host_message(int msg, int action, ...);
// Formats message `index` of a block with the arguments in ap and records it; the
// caller throws CommandStop for a stopping action (after va_end).
zemhost::Message record_message(ZemMsgBlock block, int index, int action, va_list ap);
// A stopping action.
bool stops(int action);

// ---- Command context ----
void begin_command(const std::string& routine);
const std::string& current_routine();
// Frees the live temporaries and pending parses of the command; returns their counts.
void end_command(size_t* temporaries, size_t* parses);
// The message log and the misuse log (the harness reads from a mark onwards).
std::vector<zemhost::Message>& message_log();
std::vector<std::string>& misuse_log();

// ---- Keyword parses ----
size_t pending_parse_count();
void free_all_parses();

// ---- Structures ----
ZemStructDefRec* struct_def_of(ZemStructDef d);
void free_struct_strings(ZemStructDefRec* def, char* data, int64_t n_elts);
void copy_struct_strings(ZemStructDefRec* def, char* data, int64_t n_elts);

// ---- Objects ----
struct HashObject {
  int32_t id = 0;
  int refs = 0;
  bool fold_case = false;
  std::vector<std::pair<ZemVariable*, ZemVariable*>> items;  // key, value (host-owned), in insertion order
  // A cache for finding keys: the hash of each item's key (beside items), and an
  // open-addressed table of item positions + 1 (0 = empty slot).
  std::vector<uint64_t> key_hashes;
  std::vector<size_t> index;
};
void object_ref(int32_t id);
void object_unref(int32_t id);
const HashObject* find_object(int32_t id);
size_t live_object_count();

// ---- Hooks (set through zem_test.h) ----
extern int g_fail_block_define;           // block definitions fail while non-zero
extern int g_fail_routine_add_countdown;  // registration number that fails (1 = next)
std::vector<void*>& perm_addresses();     // addresses the next permanent blocks take
extern size_t g_perm_blocks;              // permanent blocks handed out
std::string& release_text();              // ZEM_SysvVersionRelease's text

// ---- Registry ----
struct Routine {
  ZemRoutineDef def;
  bool is_function;
};
const Routine* find_routine(const std::string& name);
void forget_registrations();

}  // namespace zemhost::detail

#endif  // ZEM_HOST_INTERNAL_H
