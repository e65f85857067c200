// The host's accounted memory, misuse record, command context and test hooks.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host_internal.h"
#include "pointer_table.h"
#include "zem_test.h"

namespace zemhost::detail {
namespace {

// A block's size and kind in one word (the kind in the low byte), so that a slot of
// the table is two words.
struct Block {
  uint64_t word = 0;
  Block() = default;
  // The size is shifted up by 8 bits: a block of 24 bytes is stored as 24 * 256 = 6144 plus the
  // kind, and size() shifts that back to 24.
  Block(size_t size, Kind kind) : word(static_cast<uint64_t>(size) << 8 | static_cast<uint8_t>(kind)) {}
  size_t size() const { return static_cast<size_t>(word >> 8); }
};

// Every block the host handed out and has not released.
PointerTable<Block>& blocks() {
  static PointerTable<Block> m;
  return m;
}

// The thread of the running command, and host calls made from other threads.
std::thread::id g_command_thread;
std::atomic<size_t> g_off_thread_calls{0};

std::string& routine_name() {
  static std::string s;
  return s;
}

}  // namespace

void track(const void* p, size_t n, Kind kind) { blocks().put(p, Block{n, kind}); }

void untrack(const void* p) { blocks().erase(p); }

void check_thread() {
  // A default thread id means that no command is running, and then calls are not counted. A call
  // from another thread just raises the atomic count here, because the misuse log is a plain
  // vector; end_command turns the count into one note.
  if (g_command_thread != std::thread::id() && std::this_thread::get_id() != g_command_thread) ++g_off_thread_calls;
}

void* alloc(size_t n, Kind kind) {
  check_thread();
  // A request for 0 bytes still gets a block of its own, since release and owns go by address; the
  // recorded size stays 0. The zero fill is what gives new variables and string arrays their null
  // pointers.
  void* p = std::calloc(1, n == 0 ? 1 : n);
  if (p) track(p, n, kind);
  return p;
}

void* alloc_for_copy(size_t n, Kind kind) {
  check_thread();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p) track(p, n, kind);
  return p;
}

void release(void* p) {
  if (!p) return;
  // The entry is erased before the memory is freed, so an unknown pointer, or one released before
  // and not handed out since, is noted and does not reach free.
  if (!blocks().erase(p)) {
    misuse("release of memory the host did not hand out");
    return;
  }
  std::free(p);
}

bool owns(const void* p) { return p && blocks().contains(p); }

size_t block_size(const void* p) {
  const Block* b = blocks().find(p);
  return b ? b->size() : 0;
}

std::vector<std::string>& misuse_log() {
  static std::vector<std::string> v;
  return v;
}

void misuse(const std::string& note) { misuse_log().push_back(note); }

std::vector<zemhost::Message>& message_log() {
  static std::vector<zemhost::Message> v;
  return v;
}

void begin_command(const std::string& routine) {
  routine_name() = routine;
  g_command_thread = std::this_thread::get_id();
}

const std::string& current_routine() { return routine_name(); }

// The parses are counted, then freed, and the temporaries are counted after that, so any that went
// with the parses are left out. The loop walks a snapshot because freeing changes the table;
// is_live_temp skips a temporary that went away while an earlier one was freed, and the outer loop
// takes up any made meanwhile.
void end_command(size_t* temporaries, size_t* parses) {
  *parses = pending_parse_count();
  free_all_parses();
  *temporaries = live_temp_count();
  // free_variable removes each temporary from the live set.
  while (live_temp_count() > 0)
    for (ZemVariable* t : live_temps())
      if (is_live_temp(t)) free_variable(t);
  routine_name().clear();
  g_command_thread = std::thread::id();
  // Reading and resetting in one atomic step means that a call counted by another thread at that
  // moment is kept for the next command instead of being lost.
  if (size_t n = g_off_thread_calls.exchange(0))
    misuse(std::to_string(n) + " host call(s) from a thread other than the command's");
}

}  // namespace zemhost::detail

// ---- Hooks state shared with messages.cpp ----
namespace zemhost::detail {
int g_fail_block_define = 0;
int g_fail_routine_add_countdown = 0;
std::vector<void*>& perm_addresses() {
  static std::vector<void*> v;
  return v;
}
size_t g_perm_blocks = 0;
std::string& release_text() {
  static std::string s = "8.4";
  return s;
}
}  // namespace zemhost::detail

extern "C" {

size_t zem_test_live_temporaries(void) { return zemhost::detail::live_temp_count(); }

size_t zem_test_live_blocks(void) { return zemhost::detail::blocks().size(); }

size_t zem_test_live_objects(void) { return zemhost::detail::live_object_count(); }

size_t zem_test_pending_parses(void) { return zemhost::detail::pending_parse_count(); }

size_t zem_test_perm_blocks(void) { return zemhost::detail::g_perm_blocks; }

size_t zem_test_misuse_count(void) { return zemhost::detail::misuse_log().size(); }

const char* zem_test_misuse_note(size_t i) {
  auto& log = zemhost::detail::misuse_log();
  return i < log.size() ? log[i].c_str() : nullptr;
}

void zem_test_clear_misuse(void) { zemhost::detail::misuse_log().clear(); }

void zem_test_fail_block_define(int fail) { zemhost::detail::g_fail_block_define = fail; }

void zem_test_fail_routine_add(int n) { zemhost::detail::g_fail_routine_add_countdown = n; }

void zem_test_perm_push_address(void* p) { zemhost::detail::perm_addresses().push_back(p); }

void zem_test_set_release(const char* text) { zemhost::detail::release_text() = text ? text : ""; }

void zem_test_forget_registrations(void) { zemhost::detail::forget_registrations(); }

}  // extern "C"
