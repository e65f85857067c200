// Message blocks and messages, routine registration and permanent memory of the
// host stand-in. A message with a stopping action ends the command by throwing
// zemhost::CommandStop, which unwinds through the module to the harness.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "host_internal.h"

// Turns a block handle plus a message number into formatted, logged text, and looks up routines by
// upper-cased name. A handle is the address of one of these records, which all_blocks() owns while
// blocks_by_name() only points to them. Host errors enter through host_message and module messages
// through ZEM_MessageFromBlock; both pass through record_message, which checks the handle, fills
// in the format and appends to the log, and then the caller throws if stops() says so.
// Registration fills the name maps that find_routine searches, and forget_registrations empties
// them without invalidating handles.
struct ZemMsgBlockRec {
  std::string name;                 // block name
  std::vector<ZemMessageDef> defs;  // copied table (the texts stay the module's)
};

namespace zemhost::detail {
namespace {

// The host's own messages (argument errors, keyword errors, host failures).
const ZemMessageDef kHostMessages[M_HOST_MESSAGE_COUNT] = {
    {"ZEM_M_NOEXPR", "%NThis argument must be a named variable that can receive a value: %s."},
    {"ZEM_M_REQSTR", "%NA string is required here: %s."},
    {"ZEM_M_NOTSCALAR", "%NA scalar is required here: %s."},
    {"ZEM_M_NOSTRING", "%NA string is not allowed here: %s."},
    {"ZEM_M_UNDEFVAR", "%NThe variable is undefined: %s."},
    {"ZEM_M_BADARRDNUM", "%NAn array has from 1 to 8 dimensions."},
    {"ZEM_M_NOSTRUCT", "%NA structure is not allowed here: %s."},
    {"ZEM_M_NOOBJREF", "%NAn object reference is not allowed here: %s."},
    {"ZEM_M_KW_UNKNOWN", "%NKeyword %s is not accepted by this routine."},
    {"ZEM_M_KW_AMBIGUOUS", "%NAmbiguous keyword abbreviation: %s."},
    {"ZEM_M_KW_DUPLICATE", "%NKeyword %s is given more than once."},
    {"ZEM_M_KW_TOOMANY", "%NKeyword %s takes at most %ld elements."},
    {"ZEM_M_ARGCOUNT", "%NWrong number of arguments: %d given, %d to %d accepted."},
    {"ZEM_M_NOKEYWORDS", "%NThis routine accepts no keywords."},
    {"ZEM_M_UNKNOWN_ROUTINE", "%NUnknown routine: %s."},
    {"ZEM_M_BADDIM", "%NAn array dimension must be at least 1, not %ld."},
    {"ZEM_M_NOMEMORY", "%NUnable to allocate memory: %s."},
    {"ZEM_M_BADTAG", "%NStructure tag index %d is out of range."},
    {"ZEM_M_BADSTRUCTDEF", "%NInvalid structure definition: %s."},
    {"ZEM_M_BADTYPE", "%NType code %d is not allowed here."},
    {"ZEM_M_OBJ_CLASS", "%NUnknown object class: %s."},
    {"ZEM_M_OBJ_METHOD", "%NUnknown method %s of class %s."},
    {"ZEM_M_OBJ_BADID", "%NInvalid object reference: %ld."},
    {"ZEM_M_HASH_KEY", "%NA hash key must be a scalar string or number."},
};

// Every block ever defined; blocks are never freed, since modules keep their handles.
std::vector<std::unique_ptr<ZemMsgBlockRec>>& all_blocks() {
  static std::vector<std::unique_ptr<ZemMsgBlockRec>> v;
  return v;
}
// Blocks by name (forgetting registrations only empties this).
std::map<std::string, ZemMsgBlockRec*>& blocks_by_name() {
  static std::map<std::string, ZemMsgBlockRec*> m;
  return m;
}

ZemMsgBlockRec* host_block() {
  static ZemMsgBlockRec* b = [] {
    auto rec = std::make_unique<ZemMsgBlockRec>();
    rec->name = "ZEM_MBLK_HOST";
    // Positions in this copy are the HostMsg values, so the table and the enum must keep the same
    // order.
    rec->defs.assign(std::begin(kHostMessages), std::end(kHostMessages));
    ZemMsgBlockRec* p = rec.get();
    // Listing the record here lets known_block accept it. It stays out of blocks_by_name(), so a
    // module defining a block of the same name gets a separate record and cannot replace the
    // host's texts.
    all_blocks().push_back(std::move(rec));
    return p;
  }();
  return b;
}

// Compares addresses only and never dereferences b, so a stale or null handle can be tested too.
bool known_block(const ZemMsgBlockRec* b) {
  for (auto& p : all_blocks())
    if (p.get() == b) return true;
  return false;
}

// Keyed by upper-case name, as are the procedures; every insertion and lookup must go through
// upper().
std::map<std::string, Routine>& functions() {
  static std::map<std::string, Routine> m;
  return m;
}
std::map<std::string, Routine>& procedures() {
  static std::map<std::string, Routine> m;
  return m;
}

// Permanent blocks, kept reachable for the life of the process (the list itself is
// never destroyed, so it still holds them when leak checkers look at exit).
std::vector<void*>& perm_blocks() {
  static auto* v = new std::vector<void*>;
  return *v;
}

// The format with every "%N" replaced by the routine's name and ": ".
std::string expand_name(const char* format) {
  std::string prefix;
  if (!current_routine().empty()) {
    for (char c : current_routine()) {
      prefix += c;
      // The result is used as a printf format, so a percent sign in the routine's name is doubled
      // to print as itself.
      if (c == '%') prefix += '%';
    }
    prefix += ": ";
  }
  std::string out;
  for (const char* p = format; *p; ++p) {
    // An escaped percent is consumed as a pair. Otherwise "%%N" would be misread at its second
    // percent as the name marker.
    if (p[0] == '%' && p[1] == '%') {
      out += "%%";
      ++p;
    } else if (p[0] == '%' && p[1] == 'N') {
      out += prefix;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Only the low 16 bits select the action; higher bits do not affect whether the command stops.
bool stops(int action) {
  int base = action & 0xFFFF;
  return base == ZEM_MSG_STOP || base == ZEM_MSG_STOP_FILE;
}

zemhost::Message record_message(ZemMsgBlock block, int index, int action, va_list ap) {
  check_thread();
  zemhost::Message m;
  m.number = index;
  m.action = action;
  std::string format;
  // The handle must be checked before block is dereferenced. Both fallback formats still start
  // with %N and use no arguments, so the message is logged whatever ap holds.
  if (!known_block(block)) {
    misuse("message from an unknown block");
    m.block = "?";
    m.name = "?";
    format = "%N(message " + std::to_string(index) + " of an unknown block)";
  } else if (index < 0 || static_cast<size_t>(index) >= block->defs.size()) {
    misuse("message number outside its block " + block->name);
    m.block = block->name;
    m.name = "?";
    format = "%N(message " + std::to_string(index) + " not in block " + block->name + ")";
  } else {
    m.block = block->name;
    const ZemMessageDef& d = block->defs[static_cast<size_t>(index)];
    m.name = d.name;
    format = d.format;
  }
  std::string expanded = expand_name(format.c_str());
  va_list copy;
  // Formatting consumes a va_list, and it is needed twice: the copy measures the length, then ap
  // itself writes the text.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, expanded.c_str(), copy);
  va_end(copy);
  if (n > 0) {
    // The extra byte is for the terminator, which the text leaves out: for n = 5 the buffer has 6
    // bytes and 5 are kept.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), expanded.c_str(), ap);
    m.text.assign(buf.data(), static_cast<size_t>(n));
  }
  message_log().push_back(m);
  return m;
}

void host_message(int msg, int action, ...) {
  va_list ap;
  va_start(ap, action);
  zemhost::Message m = record_message(host_block(), msg, action, ap);
  // The va_list must be closed before the throw, which would skip it. The exception carries its
  // own copy of the message.
  va_end(ap);
  if (stops(action)) throw zemhost::CommandStop{m};
}

const Routine* find_routine(const std::string& name) {
  std::string u = upper(name);
  auto f = functions().find(u);
  // Functions are searched first, so a function hides a procedure of the same name.
  if (f != functions().end()) return &f->second;
  auto p = procedures().find(u);
  if (p != procedures().end()) return &p->second;
  return nullptr;
}

void forget_registrations() {
  functions().clear();
  procedures().clear();
  blocks_by_name().clear();
}

}  // namespace zemhost::detail

using namespace zemhost::detail;

extern "C" {

int ZEM_SysRtnAdd(ZemRoutineDef* defs, int is_function, int count) {
  // A countdown of 1 fails this call, 2 the next one; at 0 the test is off and the counter stays
  // there.
  if (g_fail_routine_add_countdown > 0 && --g_fail_routine_add_countdown == 0) return 0;
  if (count < 0 || (count > 0 && !defs)) {
    misuse("ZEM_SysRtnAdd with a bad table or count");
    return 0;
  }
  // The whole table is checked before anything is stored, so one bad record leaves the
  // registrations unchanged.
  for (int i = 0; i < count; ++i) {
    const ZemRoutineDef& d = defs[i];
    if (!d.funct_addr || !d.name || !*d.name || d.arg_min > d.arg_max) {
      misuse("ZEM_SysRtnAdd: bad routine record " + std::to_string(i));
      return 0;
    }
  }
  auto& table = is_function ? functions() : procedures();
  // Registering a name again replaces its earlier entry in the same map. The record is copied, but
  // the strings it points to stay the module's.
  for (int i = 0; i < count; ++i) table[upper(defs[i].name)] = Routine{defs[i], is_function != 0};
  return 1;
}

ZemMsgBlock ZEM_MessageDefineBlock(const char* name, int count, ZemMessageDef* defs) {
  if (g_fail_block_define) return nullptr;
  if (!name || count <= 0 || !defs) {
    misuse("ZEM_MessageDefineBlock with a bad name, count or table");
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (!defs[i].name || !defs[i].format) {
      misuse("ZEM_MessageDefineBlock: bad message record " + std::to_string(i));
      return nullptr;
    }
  }
  ZemMsgBlockRec* b;
  auto it = blocks_by_name().find(name);
  if (it != blocks_by_name().end()) {
    // Redefining a known name reuses its record, so handles given out earlier stay valid and see
    // the new table. After forget_registrations the same name gets a new record instead, and old
    // handles keep the old texts.
    b = it->second;
  } else {
    auto rec = std::make_unique<ZemMsgBlockRec>();
    rec->name = name;
    b = rec.get();
    all_blocks().push_back(std::move(rec));
    blocks_by_name()[name] = b;
  }
  b->defs.assign(defs, defs + count);
  return b;
}

void* ZEM_MemAllocPerm(size_t size, const char* what, int action) {
  void* p;
  if (!perm_addresses().empty()) {
    // Preset addresses are used up in order, one per call. Each must have room for size bytes,
    // since the block is zeroed in place, and it is not added to perm_blocks().
    p = perm_addresses().front();
    perm_addresses().erase(perm_addresses().begin());
    std::memset(p, 0, size);
  } else {
    // A request for 0 bytes allocates 1, because calloc may return null for an empty block and
    // that would be taken for lack of memory.
    p = std::calloc(1, size == 0 ? 1 : size);
    if (!p) {
      host_message(M_NOMEMORY, action, what ? what : "permanent memory");
      // Reached only when the action does not stop; the caller then has to handle null.
      return nullptr;
    }
    perm_blocks().push_back(p);
  }
  ++g_perm_blocks;
  return p;
}

void ZEM_MessageFromBlock(ZemMsgBlock block, int code, int action, ...) {
  if (code > 0) misuse("ZEM_MessageFromBlock with a positive message code");
  va_list ap;
  va_start(ap, action);
  // Codes are zero or negative, and the negated code is the position in the table: -3 selects
  // defs[3]. A positive code is noted as misuse but still used as the position.
  zemhost::Message m = record_message(block, code > 0 ? code : -code, action, ap);
  va_end(ap);
  if (stops(action)) throw zemhost::CommandStop{m};
}

// The variable's name fills the %s of the host format, while %N comes from the current routine.
// With a non-stopping action these calls return and the caller continues.
void ZEM_MessageVE_NOEXPR(ZemVariable* v, int action) { host_message(M_NOEXPR, action, ZEM_VarName(v)); }
void ZEM_MessageVE_REQSTR(ZemVariable* v, int action) { host_message(M_REQSTR, action, ZEM_VarName(v)); }
void ZEM_MessageVE_NOTSCALAR(ZemVariable* v, int action) { host_message(M_NOTSCALAR, action, ZEM_VarName(v)); }
void ZEM_MessageVE_NOSTRING(ZemVariable* v, int action) { host_message(M_NOSTRING, action, ZEM_VarName(v)); }
void ZEM_MessageVE_UNDEFVAR(ZemVariable* v, int action) { host_message(M_UNDEFVAR, action, ZEM_VarName(v)); }
void ZEM_Message_BADARRDNUM(int action) { host_message(M_BADARRDNUM, action); }

}  // extern "C"
