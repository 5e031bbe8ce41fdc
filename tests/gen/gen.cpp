// The generator, the evaluator, the checker and the shrinker. See README.md in this folder for
// how a statement joins the table below.
#include "gen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "bench.hpp"

namespace vgen {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// =============================================================================================
// Evaluator state
// =============================================================================================

// A piece of storage: a byte, a word (low byte first), a bit (bit 0 of its one byte), an array.
struct Obj {
  std::vector<int> bytes;
};

struct Sym {
  enum class K { Byte, Word, Bit, Array, Const, Local };
  K kind = K::Byte;
  int obj = -1;
  int off = 0;       // Byte, Array: first byte within obj; Word: the low byte
  int bit = 0;       // Bit
  int size = 1;      // Array: elements
  long value = 0;    // Const
  int local_bytes = 1;  // Local: its kind as declared, 1 byte, 2 word, 0 bit, n array
  bool local_array = false;
};

// One parsed operand: an optional prefix, a base name or number, an optional index, a bit.
struct Operand {
  char prefix = 0;     // 0, '-', '~'
  std::string base;    // as written
  bool number = false;
  long literal = 0;
  bool indexed = false;
  std::string index;
  int bit = -1;
};

long ParseNumber(const std::string& t, bool& ok) {
  ok = true;
  std::string digits;
  int radix = 10;
  std::size_t i = 0;
  if (t.size() == 3 && t[0] == '"' && t[2] == '"') return static_cast<unsigned char>(t[1]);
  if (!t.empty() && t[0] == '$') { radix = 16; i = 1; }
  else if (!t.empty() && t[0] == '%') { radix = 2; i = 1; }
  for (; i < t.size(); ++i) {
    if (t[i] != '_') digits += t[i];
  }
  if (digits.empty()) { ok = false; return 0; }
  long v = 0;
  for (char c : digits) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (d < 0 || d >= radix) { ok = false; return 0; }
    v = v * radix + d;
  }
  return v;
}

Operand Parse(const std::string& text) {
  Operand o;
  std::string t = text;
  if (!t.empty() && (t[0] == '-' || t[0] == '~')) {
    o.prefix = t[0];
    t = t.substr(1);
  }
  std::size_t dot = t.rfind('.');
  if (dot != std::string::npos && dot + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[dot + 1])) &&
      t.find('"') == std::string::npos) {
    o.bit = std::stoi(t.substr(dot + 1));
    t = t.substr(0, dot);
  }
  std::size_t paren = t.find('(');
  if (paren != std::string::npos) {
    o.indexed = true;
    o.index = t.substr(paren + 1, t.size() - paren - 2);
    t = t.substr(0, paren);
  }
  o.base = t;
  if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '$' || t[0] == '%' || t[0] == '"')) {
    bool ok = false;
    o.literal = ParseNumber(t, ok);
    o.number = ok;
  }
  return o;
}

// Left to right, as the assembler computes the expressions that CON hands it.
std::optional<long> EvalExpression(const std::string& text,
                                   const std::function<std::optional<long>(const std::string&)>& name) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  long acc = 0;
  char op = '+';
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i % 2 == 1) { op = w[i][0]; continue; }
    bool ok = false;
    long v = ParseNumber(w[i], ok);
    if (!ok) {
      std::optional<long> named = name(w[i]);
      if (!named) return std::nullopt;
      v = *named;
    }
    switch (op) {
      case '+': acc += v; break;
      case '-': acc -= v; break;
      case '*': acc *= v; break;
      case '&': acc &= v; break;
      case '|': acc |= v; break;
      default: break;
    }
  }
  return acc;
}

struct Env;

// One row of the statement table: how a statement is drawn, what it means and how it reads.
struct GenCtx;
struct StatementRow {
  const char* name;
  int weight_main;     // relative weight in the main body and routine bodies (0: never drawn there)
  // Appends one or more statements (a producer may set up what its statement reads).
  bool (*produce)(GenCtx&, std::vector<Stmt>&);
  void (*eval)(Env&, const Stmt&);
  std::string (*render)(const Stmt&);
};

const std::vector<StatementRow>& Rows();

enum : int { kCopy = 0, kCall = 1, kFuncAssign = 2, kNop = 3, kBank = 4, kRem = 5 };

struct Env {
  const Program* prog = nullptr;
  std::vector<Obj> objs;
  std::map<std::string, Sym> globals;
  std::vector<std::map<std::string, Sym>> frames;
  std::optional<int> w;
  std::array<std::optional<int>, 5> params{};
  std::map<std::pair<int, int>, int> controls;
  bool defined = true;
  std::string why;
  int depth = 0;

  void undefined(const std::string& reason) {
    if (defined) why = reason;
    defined = false;
  }
  const Sym* find(const std::string& name) {
    std::string u = Upper(name);
    if (!frames.empty()) {
      auto it = frames.back().find(u);
      if (it != frames.back().end()) return &it->second;
    }
    auto it = globals.find(u);
    return it == globals.end() ? nullptr : &it->second;
  }
  void clobber() {
    w.reset();
    params.fill(std::nullopt);
  }
};

int ParamIndex(const std::string& name) {
  std::string u = Upper(name);
  if (u == "__PARAMCNT") return 4;
  if (u.size() == 8 && u.rfind("__PARAM", 0) == 0 && u[7] >= '1' && u[7] <= '5') return u[7] - '1';
  return -1;
}

// A mode register's port and MODE value, or (-1, 0).
std::pair<int, int> ModeRegister(const std::string& name, bool big) {
  std::string u = Upper(name);
  std::size_t us = u.find('_');
  if (us == std::string::npos || us + 2 != u.size()) return {-1, 0};
  std::string reg = u.substr(0, us);
  int port = u[us + 1] - 'A';
  int mode = reg == "PLP" ? 0x0E : reg == "LVL" ? 0x0D : reg == "ST" ? 0x0C : -1;
  if (mode < 0 || port < 0 || port > 4) return {-1, 0};
  return {port, big ? mode | 0x10 : mode};
}

long ConstValue(Env& e, const Operand& o, bool& ok) {
  ok = true;
  if (o.number) return o.literal;
  const Sym* s = e.find(o.base);
  if (s != nullptr && s->kind == Sym::K::Const) return s->value;
  ok = false;
  return 0;
}

int ApplyBytePrefix(char prefix, int v) {
  if (prefix == '-') return (-v) & 0xFF;
  if (prefix == '~') return (~v) & 0xFF;
  return v & 0xFF;
}

int ApplyBitPrefix(char prefix, int b) {
  if (prefix == '-') return b ? 0xFF : 0;
  if (prefix == '~') return b ? 0 : 1;
  return b;
}

// The element index of an operand, checked against the array's size.
std::optional<int> ElementIndex(Env& e, const Operand& o, int size) {
  bool ok = false;
  long i = ParseNumber(o.index, ok);
  if (!ok) {
    const Sym* s = e.find(o.index);
    if (s == nullptr || s->kind != Sym::K::Byte) {
      e.undefined("index " + o.index);
      return std::nullopt;
    }
    i = e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off)];
  }
  if (i < 0 || i >= size) {
    e.undefined("index out of range: " + o.base + "(" + o.index + ")");
    return std::nullopt;
  }
  return static_cast<int>(i);
}

// The byte that a copy's source gives, with its prefix; nullopt when it has no defined value.
std::optional<int> ReadByte(Env& e, const std::string& text) {
  Operand o = Parse(text);
  if (Upper(o.base) == "W" && !o.indexed && o.bit < 0) {
    if (!e.w) { e.undefined("W read before it was set"); return std::nullopt; }
    return ApplyBytePrefix(o.prefix, *e.w);
  }
  int pi = ParamIndex(o.base);
  if (pi >= 0 && o.bit < 0) {
    if (!e.params[static_cast<std::size_t>(pi)]) { e.undefined(o.base + " read before it was set"); return std::nullopt; }
    return ApplyBytePrefix(o.prefix, *e.params[static_cast<std::size_t>(pi)]);
  }
  if (o.number) return ApplyBytePrefix(o.prefix, static_cast<int>(o.literal & 0xFFFF));
  const Sym* s = e.find(o.base);
  if (s == nullptr) { e.undefined("unknown name " + o.base); return std::nullopt; }
  auto byteAt = [&](int obj, int off) { return e.objs[static_cast<std::size_t>(obj)].bytes[static_cast<std::size_t>(off)]; };
  switch (s->kind) {
    case Sym::K::Const:
      return ApplyBytePrefix(o.prefix, static_cast<int>(s->value & 0xFFFF));
    case Sym::K::Local: {
      // The stack in RAM is cleared at start-up and no built statement writes a local, so every
      // local reads 0.
      if (o.indexed && !ElementIndex(e, o, s->local_bytes)) return std::nullopt;
      return o.bit >= 0 || s->local_bytes == 0 ? ApplyBitPrefix(o.prefix, 0) : ApplyBytePrefix(o.prefix, 0);
    }
    case Sym::K::Bit:
      return ApplyBitPrefix(o.prefix, (byteAt(s->obj, s->off) >> s->bit) & 1);
    case Sym::K::Byte: {
      int v = byteAt(s->obj, s->off);
      if (o.bit >= 0) return ApplyBitPrefix(o.prefix, (v >> o.bit) & 1);
      return ApplyBytePrefix(o.prefix, v);
    }
    case Sym::K::Word: {
      int v = byteAt(s->obj, s->off);
      return ApplyBytePrefix(o.prefix, v);
    }
    case Sym::K::Array: {
      int i = 0;
      if (o.indexed) {
        auto idx = ElementIndex(e, o, s->size);
        if (!idx) return std::nullopt;
        i = *idx;
      }
      int v = byteAt(s->obj, s->off + i);
      if (o.bit >= 0) return ApplyBitPrefix(o.prefix, (v >> o.bit) & 1);
      return ApplyBytePrefix(o.prefix, v);
    }
  }
  return std::nullopt;
}

// Whether a copy from this source keeps the work registers __PARAMn (no element load, no W
// trick); W itself may carry any copy's value.
bool PlainSource(Env& e, const std::string& text) {
  Operand o = Parse(text);
  if (o.indexed || Upper(o.base) == "W") return false;
  if (o.number || ParamIndex(o.base) >= 0) return true;
  const Sym* s = e.find(o.base);
  return s != nullptr && (s->kind == Sym::K::Const || s->kind == Sym::K::Byte || s->kind == Sym::K::Word ||
                          s->kind == Sym::K::Bit);
}

void WriteByte(Env& e, const std::string& dst, int v) {
  if (Upper(dst) == "W") { e.w = v; return; }
  int pi = ParamIndex(dst);
  if (pi >= 0) { e.params[static_cast<std::size_t>(pi)] = v; return; }
  auto mr = ModeRegister(dst, e.prog->big());
  if (mr.first >= 0) { e.controls[mr] = v; return; }
  const Sym* s = e.find(dst);
  if (s == nullptr || s->kind != Sym::K::Byte) { e.undefined("not a byte destination: " + dst); return; }
  e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off)] = v & 0xFF;
}

// The argument bytes a call passes, in __PARAM1 onward.
std::optional<std::vector<int>> ArgumentBytes(Env& e, const Routine& r, const std::vector<std::string>& args) {
  std::vector<int> out;
  for (const std::string& a : args) {
    Operand o = Parse(a);
    const Sym* s = o.number ? nullptr : e.find(o.base);
    bool constant = o.number || (s != nullptr && s->kind == Sym::K::Const);
    if (constant) {
      bool ok = false;
      long c = ConstValue(e, o, ok);
      if (o.prefix == '-') c = -c;
      if (o.prefix == '~') c = ~c;
      if (r.byte_typed || (c >= 0 && c <= 255)) {
        out.push_back(static_cast<int>(c & 0xFF));
      } else {
        out.push_back(static_cast<int>(c & 0xFF));
        out.push_back(static_cast<int>((c >> 8) & 0xFF));
      }
      continue;
    }
    if (s != nullptr && s->kind == Sym::K::Word && !o.indexed && o.bit < 0 && o.prefix == 0) {
      out.push_back(e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off)]);
      out.push_back(e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off + 1)]);
      continue;
    }
    auto v = ReadByte(e, a);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

void RunStatements(Env& e, const std::vector<Stmt>& body);

// A call of a routine: the arguments into the work registers, the body with fresh locals, the
// RETURN values into the work registers.
void Call(Env& e, const std::string& name, const std::vector<std::string>& args) {
  const Routine* r = nullptr;
  for (const Routine& x : e.prog->routines) {
    if (Upper(x.name) == Upper(name)) r = &x;
  }
  if (r == nullptr) { e.undefined("unknown routine " + name); return; }
  if (e.depth >= 4) { e.undefined("calls nested too deep"); return; }
  auto bytes = ArgumentBytes(e, *r, args);
  if (!bytes) return;
  int n = static_cast<int>(bytes->size());
  if (r->kind != Routine::Kind::Label && (n < r->min_args || n > r->max_args)) {
    e.undefined("argument count of " + name);
    return;
  }
  e.clobber();
  for (int i = 0; i < n && i < 5; ++i) e.params[static_cast<std::size_t>(i)] = (*bytes)[static_cast<std::size_t>(i)];
  if (r->kind == Routine::Kind::Label || r->min_args != r->max_args) e.params[4] = n;
  std::map<std::string, Sym> frame;
  for (const Decl& d : r->locals) {
    Sym s;
    s.kind = Sym::K::Local;
    s.local_bytes = d.kind == Decl::Kind::LocalByte ? 1 : d.kind == Decl::Kind::LocalWord ? 2
                    : d.kind == Decl::Kind::LocalBit ? 0 : d.size;
    s.local_array = d.kind == Decl::Kind::LocalArray;
    frame[Upper(d.name)] = s;
  }
  ++e.depth;
  if (r->kind == Routine::Kind::Label) {
    RunStatements(e, r->body);
  } else {
    e.frames.push_back(frame);
    RunStatements(e, r->body);
  }
  std::vector<int> ret;
  for (const std::string& v : r->returns) {
    Operand o = Parse(v);
    const Sym* s = o.number ? nullptr : e.find(o.base);
    if (s != nullptr && s->kind == Sym::K::Local && s->local_bytes == 2 && o.prefix == 0 && o.bit < 0 && !o.indexed) {
      ret.insert(ret.end(), {0, 0});  // a local word: both bytes of the cleared stack
      continue;
    }
    if (o.number || (s != nullptr && s->kind == Sym::K::Const)) {
      bool ok = false;
      long c = ConstValue(e, o, ok);
      if (o.prefix == '-') c = -c;
      if (o.prefix == '~') c = ~c;
      ret.push_back(static_cast<int>(c & 0xFF));
      if (c < 0 || c > 255) ret.push_back(static_cast<int>((c >> 8) & 0xFF));
      continue;
    }
    if (s != nullptr && s->kind == Sym::K::Word && o.prefix == 0 && o.bit < 0) {
      ret.push_back(e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off)]);
      ret.push_back(e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off + 1)]);
      continue;
    }
    auto b = ReadByte(e, v);
    if (!b) break;
    ret.push_back(*b);
  }
  if (r->kind != Routine::Kind::Label) e.frames.pop_back();
  --e.depth;
  e.clobber();
  for (std::size_t i = 0; i < ret.size() && i < 5; ++i) e.params[i] = ret[i];
}

void RunStatements(Env& e, const std::vector<Stmt>& body) {
  for (const Stmt& s : body) {
    if (!e.defined) return;
    Rows()[static_cast<std::size_t>(s.kind)].eval(e, s);
  }
}

// ---- evaluator steps and renderers of the table rows ----------------------------------------

void EvalCopy(Env& e, const Stmt& s) {
  const std::string& dst = s.words[0];
  const std::string& src = s.words[1];
  Operand so = Parse(src);
  // A mode register as the source: what was written to it last (readable on the big chips).
  auto mr = ModeRegister(so.base, e.prog->big());
  std::optional<int> v;
  if (mr.first >= 0) {
    auto it = e.controls.find(mr);
    if (it == e.controls.end()) { e.undefined("mode register read before written"); return; }
    v = it->second;
  } else {
    v = ReadByte(e, src);
  }
  if (!v) return;
  bool plain = mr.first < 0 && PlainSource(e, src) && Upper(dst) != "W" && ModeRegister(dst, e.prog->big()).first < 0;
  auto keepParams = e.params;
  e.clobber();
  if (plain) e.params = keepParams;
  WriteByte(e, dst, *v);
}
std::string RenderCopy(const Stmt& s) { return "  " + s.words[0] + " = " + s.words[1]; }

std::string JoinArgs(const std::vector<std::string>& w, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < w.size(); ++i) out += (i == from ? "" : ", ") + w[i];
  return out;
}

// words: "GOSUB" or "", the routine, the arguments.
void EvalCall(Env& e, const Stmt& s) { Call(e, s.words[1], std::vector<std::string>(s.words.begin() + 2, s.words.end())); }
std::string RenderCall(const Stmt& s) {
  if (s.words[0] == "GOSUB") return "  GOSUB " + s.words[1] + (s.words.size() > 2 ? ", " + JoinArgs(s.words, 2) : "");
  return "  " + s.words[1] + (s.words.size() > 2 ? " " + JoinArgs(s.words, 2) : "");
}

// words: the destination, the function, the arguments.
void EvalFuncAssign(Env& e, const Stmt& s) {
  Call(e, s.words[1], std::vector<std::string>(s.words.begin() + 2, s.words.end()));
  if (!e.defined) return;
  if (!e.params[0]) { e.undefined("function gave no result"); return; }
  int v = *e.params[0];
  e.clobber();
  WriteByte(e, s.words[0], v);
}
std::string RenderFuncAssign(const Stmt& s) {
  return "  " + s.words[0] + " = " + s.words[1] + (s.words.size() > 2 ? " " + JoinArgs(s.words, 2) : "");
}

void EvalNothing(Env&, const Stmt&) {}
// BANK alone selects the default bank again; the work registers may go through W.
void EvalBank(Env& e, const Stmt&) { e.w.reset(); }
std::string RenderNop(const Stmt&) { return "  NOP"; }
std::string RenderBank(const Stmt&) { return "  BANK"; }
std::string RenderRem(const Stmt& s) { return "  REM " + s.words[0]; }

// =============================================================================================
// Generator
// =============================================================================================

struct GenCtx {
  Rng& rng;
  Program& p;
  bool in_routine = false;
  int routine_index = -1;           // the routine being written; it may call only later ones
  std::vector<std::string> byte_dsts;   // global byte variables a copy may write
  std::vector<std::string> byte_srcs;   // byte-valued names (bytes, word halves, aliases)
  std::vector<std::string> words;
  std::vector<std::string> bits;
  std::vector<std::pair<std::string, int>> arrays;  // name, size
  std::vector<std::string> consts;
  std::vector<std::string> locals;                  // local byte/word/bit names of the routine
  std::vector<std::pair<std::string, int>> local_arrays;
  int params_known = 0;                 // __PARAM1.. that hold arguments at this point
  bool cnt_known = false;
  std::set<std::pair<int, int>> written_modes;
  bool nested_calls = true;             // routines may call routines (the call stack has room)

  GenCtx(Rng& r, Program& prog) : rng(r), p(prog) {}
};

// A value biased toward the boundaries.
long BoundaryValue(Rng& rng, bool wide) {
  static const std::vector<long> kBytes = {0, 1, 2, 127, 128, 254, 255};
  static const std::vector<long> kWords = {0, 1, 127, 128, 255, 256, 32767, 32768, 65535, 300, 4660};
  if (rng.chance(70)) return wide ? rng.pick(kWords) : rng.pick(kBytes);
  return wide ? rng.below(65536) : rng.below(256);
}

std::string NumberText(Rng& rng, long v) {
  switch (rng.below(6)) {
    case 0: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "$%lX", v);
      return buf;
    }
    case 1: {
      std::string b;
      for (long x = v; x > 0; x >>= 1) b.insert(b.begin(), static_cast<char>('0' + (x & 1)));
      if (b.empty()) b = "0";
      if (b.size() > 4 && rng.chance(50)) b.insert(b.size() - 4, "_");
      return "%" + b;
    }
    case 2:
      if (v >= 1000) {
        std::string d = std::to_string(v);
        d.insert(d.size() - 3, "_");
        return d;
      }
      return std::to_string(v);
    default:
      return std::to_string(v);
  }
}

// A constant source: a literal in some notation, a named constant, with an optional prefix.
std::string ConstantSource(GenCtx& g) {
  std::string pre = g.rng.chance(25) ? (g.rng.chance(50) ? "-" : "~") : "";
  if (!g.consts.empty() && g.rng.chance(40)) return pre + g.rng.pick(g.consts);
  long v = BoundaryValue(g.rng, g.rng.chance(25));
  return pre + NumberText(g.rng, v);
}

// An element of an array: a constant index, or a byte variable set to a valid index first.
std::string ElementSource(GenCtx& g, const std::pair<std::string, int>& a, std::vector<Stmt>& out) {
  int i = g.rng.below(a.second);
  if (!g.byte_dsts.empty() && g.rng.chance(50)) {
    std::string ix = g.rng.pick(g.byte_dsts);
    out.push_back(Stmt{kCopy, {ix, std::to_string(i)}});
    return a.first + "(" + ix + ")";
  }
  return a.first + "(" + std::to_string(i) + ")";
}

std::string BytePrefix(Rng& rng) { return rng.chance(35) ? (rng.chance(50) ? "-" : "~") : ""; }

// Any byte-valued source of a copy except W.
std::string ByteSource(GenCtx& g, std::vector<Stmt>& out) {
  for (;;) {
    switch (g.rng.below(9)) {
      case 0: case 1: return ConstantSource(g);
      case 2: case 3: if (!g.byte_srcs.empty()) return BytePrefix(g.rng) + g.rng.pick(g.byte_srcs); break;
      case 4: if (!g.words.empty()) return BytePrefix(g.rng) + g.rng.pick(g.words); break;
      case 5:
        if (!g.bits.empty()) return BytePrefix(g.rng) + g.rng.pick(g.bits);
        if (!g.byte_dsts.empty()) return BytePrefix(g.rng) + g.rng.pick(g.byte_dsts) + "." + std::to_string(g.rng.below(8));
        break;
      case 6:
        if (!g.arrays.empty()) {
          std::string e = ElementSource(g, g.rng.pick(g.arrays), out);
          if (g.rng.chance(20)) e += "." + std::to_string(g.rng.below(8));
          return BytePrefix(g.rng) + e;
        }
        break;
      case 7:
        if (g.in_routine && !g.locals.empty()) return BytePrefix(g.rng) + g.rng.pick(g.locals);
        if (g.in_routine && !g.local_arrays.empty()) {
          std::string e = ElementSource(g, g.rng.pick(g.local_arrays), out);
          if (g.rng.chance(20)) e += "." + std::to_string(g.rng.below(8));
          return BytePrefix(g.rng) + e;
        }
        break;
      case 8:
        if (!g.arrays.empty() && g.rng.chance(30)) {
          for (const auto& a : g.arrays) {
            if (a.second == 2) return BytePrefix(g.rng) + a.first + (g.rng.chance(50) ? "_LSB" : "_MSB");
          }
        }
        break;
    }
  }
}

bool ProduceCopy(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.empty()) return false;
  std::string dst = g.rng.pick(g.byte_dsts);
  if (g.rng.chance(25)) {
    // Through W: W = source, perhaps W = -W or ~W, then a byte from W.
    out.push_back(Stmt{kCopy, {"W", ByteSource(g, out)}});
    if (g.rng.chance(30)) out.push_back(Stmt{kCopy, {"W", g.rng.chance(50) ? "-W" : "~W"}});
    out.push_back(Stmt{kCopy, {dst, BytePrefix(g.rng) + "W"}});
    return true;
  }
  out.push_back(Stmt{kCopy, {dst, ByteSource(g, out)}});
  return true;
}

// A copy from the work registers that a call filled (at a routine's start or after a call).
bool ProduceCapture(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.empty() || (g.params_known == 0 && !g.cnt_known)) return false;
  std::string src = g.cnt_known && (g.params_known == 0 || g.rng.chance(30))
                        ? "__PARAMCNT"
                        : "__PARAM" + std::to_string(g.rng.range(1, g.params_known));
  out.push_back(Stmt{kCopy, {g.rng.pick(g.byte_dsts), BytePrefix(g.rng) + src}});
  return true;
}

bool ProduceMode(GenCtx& g, std::vector<Stmt>& out) {
  static const char* const kRegs[] = {"PLP", "LVL", "ST"};
  // Port A has no Schmitt-trigger register.
  const int r = g.rng.below(3);
  std::string reg = std::string(kRegs[r]) + "_" + (r != 2 && g.rng.chance(50) ? "A" : "B");
  auto mr = ModeRegister(reg, g.p.big());
  if (g.p.big() && g.routine_index < 0 && !g.byte_dsts.empty() && !g.written_modes.empty() && g.rng.chance(30)) {
    // Read back what the program wrote (the big chips read their mode registers).
    auto it = g.written_modes.begin();
    std::advance(it, g.rng.below(static_cast<int>(g.written_modes.size())));
    std::string name = std::string(it->second == 0x1E ? "PLP" : it->second == 0x1D ? "LVL" : "ST") + "_" +
                       static_cast<char>('A' + it->first);
    out.push_back(Stmt{kCopy, {g.rng.pick(g.byte_dsts), name}});
    return true;
  }
  std::string src;
  if (g.rng.chance(20)) {
    out.push_back(Stmt{kCopy, {"W", ByteSource(g, out)}});
    src = "W";
  } else if (g.rng.chance(40) && !g.byte_srcs.empty()) {
    src = g.rng.pick(g.byte_srcs);
  } else if (g.rng.chance(30) && !g.arrays.empty()) {
    src = ElementSource(g, g.rng.pick(g.arrays), out);
  } else {
    long v = BoundaryValue(g.rng, false);
    src = (g.rng.chance(20) ? "~" : "") + std::to_string(v);
  }
  out.push_back(Stmt{kCopy, {reg, src}});
  g.written_modes.insert(mr);
  return true;
}

// The arguments of a call of routine r: byte count between its limits.
std::vector<std::string> Arguments(GenCtx& g, const Routine& r, std::vector<Stmt>& out) {
  int lo = r.kind == Routine::Kind::Label ? 0 : r.min_args;
  int hi = r.kind == Routine::Kind::Label ? 4 : r.max_args;
  int want = g.rng.range(lo, hi);
  std::vector<std::string> args;
  int bytes = 0;
  bool w_used = false;
  while (bytes < want) {
    int room = want - bytes;
    int k = g.rng.below(7);
    if (k == 0 && room >= 2 && !r.byte_typed && !g.words.empty()) {
      args.push_back(g.rng.pick(g.words));
      bytes += 2;
    } else if (k == 1 && room >= 2 && !r.byte_typed) {
      long v = g.rng.chance(50) ? g.rng.range(256, 65535) : -g.rng.range(1, 32768);
      args.push_back(v < 0 ? "-" + std::to_string(-v) : NumberText(g.rng, v));
      bytes += 2;
    } else if (k == 2 && !g.byte_srcs.empty()) {
      args.push_back(BytePrefix(g.rng) + g.rng.pick(g.byte_srcs));
      ++bytes;
    } else if (k == 3 && !g.bits.empty()) {
      args.push_back(BytePrefix(g.rng) + g.rng.pick(g.bits));
      ++bytes;
    } else if (k == 5 && !g.arrays.empty() && g.rng.chance(60)) {
      // An element with a constant index: a variable index would need a statement before the
      // call, between a W argument's setting and the call.
      const auto& a = g.rng.pick(g.arrays);
      args.push_back(a.first + "(" + std::to_string(g.rng.below(a.second)) + ")");
      ++bytes;
    } else if (k == 4 && !w_used && args.empty() && g.rng.chance(50)) {
      // W goes first: setting it is the statement before the call.
      out.push_back(Stmt{kCopy, {"W", ByteSource(g, out)}});
      args.push_back("W");
      w_used = true;
      ++bytes;
    } else {
      long v = g.rng.below(256);
      if (r.byte_typed && g.rng.chance(30)) {
        args.push_back("-" + std::to_string(g.rng.range(1, 255)));
      } else {
        args.push_back(NumberText(g.rng, v));
      }
      ++bytes;
    }
  }
  return args;
}

bool ProduceCall(GenCtx& g, std::vector<Stmt>& out) {
  if (g.routine_index >= 0 && !g.nested_calls) return false;
  std::vector<int> callable;
  for (int i = g.routine_index + 1; i < static_cast<int>(g.p.routines.size()); ++i) callable.push_back(i);
  if (callable.empty()) return false;
  const Routine& r = g.p.routines[static_cast<std::size_t>(g.rng.pick(callable))];
  std::vector<Stmt> pre;
  std::vector<std::string> args = Arguments(g, r, pre);
  if (r.kind == Routine::Kind::Func && !g.byte_dsts.empty() && g.rng.chance(60)) {
    // The result into a byte, or into W and from there into a byte.
    const bool toW = g.rng.chance(25);
    Stmt s{kFuncAssign, {toW ? "W" : g.rng.pick(g.byte_dsts), r.name}};
    s.words.insert(s.words.end(), args.begin(), args.end());
    out.insert(out.end(), pre.begin(), pre.end());
    out.push_back(s);
    if (toW) out.push_back(Stmt{kCopy, {g.rng.pick(g.byte_dsts), BytePrefix(g.rng) + "W"}});
    return true;
  }
  Stmt s{kCall, {r.kind == Routine::Kind::Label || g.rng.chance(30) ? "GOSUB" : "", r.name}};
  s.words.insert(s.words.end(), args.begin(), args.end());
  out.insert(out.end(), pre.begin(), pre.end());
  out.push_back(s);
  // What the routine returned is in the work registers now.
  if (!r.returns.empty() && !g.byte_dsts.empty() && g.rng.chance(60)) {
    out.push_back(Stmt{kCopy, {g.rng.pick(g.byte_dsts), "__PARAM1"}});
  }
  return true;
}

bool ProduceNop(GenCtx&, std::vector<Stmt>& out) {
  out.push_back(Stmt{kNop, {}});
  return true;
}
bool ProduceBank(GenCtx&, std::vector<Stmt>& out) {
  out.push_back(Stmt{kBank, {}});
  return true;
}
bool ProduceRem(GenCtx&, std::vector<Stmt>& out) {
  out.push_back(Stmt{kRem, {"a remark"}});
  return true;
}

// The statement table. The order of the rows is the `kind` of their statements; producers with
// weight 0 are drawn by name elsewhere. A new statement is a new row (see README.md).
const std::vector<StatementRow>& Rows() {
  static const std::vector<StatementRow> rows = {
      {"copy", 60, ProduceCopy, EvalCopy, RenderCopy},
      {"call", 12, ProduceCall, EvalCall, RenderCall},
      {"function result", 0, nullptr, EvalFuncAssign, RenderFuncAssign},
      {"nop", 2, ProduceNop, EvalNothing, RenderNop},
      {"bank", 2, ProduceBank, EvalBank, RenderBank},
      {"rem", 1, ProduceRem, EvalNothing, RenderRem},
      {"mode register", 8, ProduceMode, EvalNothing, nullptr},
      {"capture", 6, ProduceCapture, EvalNothing, nullptr},
  };
  return rows;
}

// The work-register bytes that a routine's RETURN fills.
int ReturnBytes(const GenCtx& g, const Routine& r) {
  int n = 0;
  for (const std::string& v : r.returns) {
    bool ok = false;
    long c = ParseNumber(v, ok);
    bool word = std::find(g.words.begin(), g.words.end(), v) != g.words.end() || (ok && c > 255);
    n += word ? 2 : 1;
  }
  return std::min(n, 5);
}

void DrawStatements(GenCtx& g, int count, std::vector<Stmt>& out) {
  const auto& rows = Rows();
  int total = 0;
  for (const auto& r : rows) total += r.weight_main;
  int guard = 0;
  while (count > 0 && guard++ < 1000) {
    int pick = g.rng.below(total);
    std::size_t i = 0;
    for (; i < rows.size(); ++i) {
      if (pick < rows[i].weight_main) break;
      pick -= rows[i].weight_main;
    }
    if (rows[i].produce == nullptr) continue;
    std::vector<Stmt> made;
    if (!rows[i].produce(g, made)) continue;
    // A statement that is not a capture or a plain copy may leave other values in the work
    // registers; after a call, its results.
    bool call = !made.empty() && (made.back().kind == kCall);
    for (Stmt& s : made) out.push_back(s);
    if (call) {
      const Routine* r = nullptr;
      for (const Routine& x : g.p.routines) {
        if (x.name == made.back().words[1]) r = &x;
      }
      g.params_known = r != nullptr ? ReturnBytes(g, *r) : 0;
      g.cnt_known = false;
    } else if (i != 7) {
      g.params_known = 0;
      g.cnt_known = false;
    }
    --count;
  }
}

const char* const kSmall[] = {"SX18", "SX20", "SX28", "SX28L"};

}  // namespace

Program generate(uint64_t seed) {
  Rng rng(seed);
  Program p;
  p.seed = seed;
  p.values_seed = rng.next();
  int d = rng.below(100);
  std::string chip = d < 35 ? "SX28" : d < 70 ? "SX52" : d < 78 ? "SX18" : d < 86 ? "SX20" : d < 93 ? "SX28L" : "SX48";
  p.device = chip == "SX28L" ? "SX28" : chip;
  struct Osc { const char* fuse; const char* freq; long hz; };
  static const Osc kOsc[] = {{"OSC4MHZ", "4_000_000", 4000000}, {"OSCHS2", "20_000_000", 20000000},
                             {"OSCHS3", "50_000_000", 50000000}};
  const Osc& osc = kOsc[rng.below(3)];
  p.device_line = "DEVICE " + chip + ", " + osc.fuse;
  bool stackx = p.big();
  if (!p.big()) {
    if (rng.chance(60)) p.device_line += ", TURBO";
    if (rng.chance(50)) { p.device_line += ", STACKX"; stackx = true; }
    if (rng.chance(60)) p.device_line += ", OPTIONX";
  }
  p.freq = osc.freq;

  GenCtx g(rng, p);
  // Without STACKX a small chip's call stack has two levels, which a chain of routines calling
  // routines could overrun: there routines call no others.
  g.nested_calls = stackx;
  // Scalars live in the few bytes that every bank reaches: keep within them.
  int scalar_bytes = 0;
  const int budget = 11;
  int bits_in_byte = 0;
  int n = 0;
  auto name = [&](const char* stem) { return std::string(stem) + std::to_string(n++); };

  int arrays_bytes = 0;
  bool has_pair = false;
  int decls = rng.range(3, 12);
  for (int i = 0; i < decls; ++i) {
    int k = rng.below(100);
    Decl dcl;
    if (k < 25 && scalar_bytes < budget) {
      dcl.kind = Decl::Kind::Byte;
      dcl.name = name("vb");
      ++scalar_bytes;
      g.byte_dsts.push_back(dcl.name);
      g.byte_srcs.push_back(dcl.name);
    } else if (k < 37 && scalar_bytes + 2 <= budget) {
      dcl.kind = Decl::Kind::Word;
      dcl.name = name("vw");
      scalar_bytes += 2;
      g.words.push_back(dcl.name);
      g.byte_dsts.push_back(dcl.name + "_LSB");
      g.byte_dsts.push_back(dcl.name + "_MSB");
      g.byte_srcs.push_back(dcl.name + "_MSB");
    } else if (k < 47 && (bits_in_byte > 0 || scalar_bytes < budget)) {
      dcl.kind = Decl::Kind::Bit;
      dcl.name = name("vf");
      if (bits_in_byte == 0) ++scalar_bytes;
      bits_in_byte = (bits_in_byte + 1) % 8;
      g.bits.push_back(dcl.name);
    } else if (k < 62 && arrays_bytes < (has_pair ? 40 : p.big() ? 150 : 48)) {
      // Without a placed pair (which must stay clear of them) the arrays may fill most banks.
      static const std::vector<int> kSizes = {1, 2, 3, 4, 8, 16, 17, 20, 31, 40};
      dcl.kind = Decl::Kind::Array;
      dcl.name = name("va");
      dcl.size = rng.pick(kSizes);
      if (arrays_bytes + dcl.size > (has_pair ? 40 : p.big() ? 150 : 48)) continue;
      // The placement options: all the same to the program's meaning.
      static const std::vector<std::string> kOptions = {"", "", "", " BANK", " SPAN", " ALIGN", " ALIGN SPAN"};
      dcl.options = rng.pick(kOptions);
      // BANK and ALIGN keep the array within one bank: no more than 16 bytes.
      if (dcl.size > 16 && dcl.options != " SPAN" && dcl.options != " ALIGN SPAN") dcl.options = "";
      arrays_bytes += dcl.size;
      g.arrays.push_back({dcl.name, dcl.size});
    } else if (k < 66 && !has_pair && arrays_bytes <= 40) {
      has_pair = true;
      // A pair placed at the end of a bank window: its second byte is in the next one.
      dcl.kind = Decl::Kind::PlacedPair;
      dcl.name = name("vp");
      dcl.size = 2;
      dcl.address = p.big() ? 0xBF : 0xDF;
      g.arrays.push_back({dcl.name, 2});
    } else if (k < 80) {
      // Another name for something declared already.
      std::vector<Decl> targets;
      for (const Decl& x : p.decls) {
        if (x.kind == Decl::Kind::Byte || x.kind == Decl::Kind::Word || x.kind == Decl::Kind::Bit ||
            x.kind == Decl::Kind::Array)
          targets.push_back(x);
      }
      if (targets.empty()) continue;
      const Decl& t = rng.pick(targets);
      dcl.name = name("vl");
      int form = rng.below(3);
      if (t.kind == Decl::Kind::Byte && form == 1) {
        dcl.kind = Decl::Kind::ByteAt;
        dcl.target = t.name;
        g.byte_dsts.push_back(dcl.name);
        g.byte_srcs.push_back(dcl.name);
      } else if ((t.kind == Decl::Kind::Byte || t.kind == Decl::Kind::Word) && form == 2) {
        dcl.kind = Decl::Kind::BitAt;
        dcl.target = t.kind == Decl::Kind::Byte ? t.name + "." + std::to_string(rng.below(8))
                                                : t.name + (rng.chance(50) ? "_LSB." : "_MSB.") + std::to_string(rng.below(8));
        g.bits.push_back(dcl.name);
      } else {
        dcl.kind = Decl::Kind::Alias;
        dcl.target = t.name;
        switch (t.kind) {
          case Decl::Kind::Byte: g.byte_dsts.push_back(dcl.name); g.byte_srcs.push_back(dcl.name); break;
          case Decl::Kind::Word:
            g.words.push_back(dcl.name);
            g.byte_dsts.push_back(dcl.name + "_LSB");
            g.byte_dsts.push_back(dcl.name + "_MSB");
            break;
          case Decl::Kind::Bit: g.bits.push_back(dcl.name); break;
          default: g.arrays.push_back({dcl.name, t.size}); break;
        }
      }
    } else {
      dcl.kind = rng.chance(70) ? Decl::Kind::Con : Decl::Kind::Wcon;
      dcl.name = name("kc");
      int form = rng.below(5);
      if (form == 0 && !g.consts.empty()) {
        dcl.target = rng.pick(g.consts) + " * 2 + " + std::to_string(rng.below(10));
      } else if (form == 1) {
        dcl.target = "-" + std::to_string(rng.range(1, dcl.kind == Decl::Kind::Con ? 128 : 32768));
      } else if (form == 2 && dcl.kind == Decl::Kind::Con) {
        dcl.target = std::string("\"") + static_cast<char>(rng.range('A', 'Z')) + "\"";
      } else {
        dcl.target = NumberText(rng, BoundaryValue(rng, dcl.kind == Decl::Kind::Wcon || rng.chance(20)));
      }
      g.consts.push_back(dcl.name);
    }
    p.decls.push_back(dcl);
  }
  if (g.byte_dsts.empty()) {
    Decl dcl;
    dcl.kind = Decl::Kind::Byte;
    dcl.name = name("vb");
    p.decls.push_back(dcl);
    g.byte_dsts.push_back(dcl.name);
    g.byte_srcs.push_back(dcl.name);
  }

  // Routines: declared now, bodies drawn below (each may call only those after it).
  int routines = rng.range(0, 4);
  int stack_needed = 0;
  for (int i = 0; i < routines; ++i) {
    Routine r;
    int k = rng.below(10);
    r.kind = k < 4 ? Routine::Kind::Sub : k < 8 ? Routine::Kind::Func : Routine::Kind::Label;
    r.name = (r.kind == Routine::Kind::Label ? "Lb" : "Rt") + std::to_string(i);
    if (r.kind != Routine::Kind::Label) {
      r.min_args = rng.range(0, 3);
      r.max_args = rng.chance(50) ? r.min_args : rng.range(r.min_args, 4);
      r.byte_typed = r.max_args > 0 && rng.chance(30);
      int locals = rng.chance(50) ? rng.range(1, 3) : 0;
      int bytes = 0;
      for (int j = 0; j < locals; ++j) {
        Decl l;
        int lk = rng.below(4);
        l.name = "lt" + std::to_string(n++);
        l.kind = lk == 0 ? Decl::Kind::LocalByte : lk == 1 ? Decl::Kind::LocalWord : lk == 2 ? Decl::Kind::LocalBit
                                                                                            : Decl::Kind::LocalArray;
        if (l.kind == Decl::Kind::LocalArray) l.size = rng.range(1, 3);
        bytes += l.kind == Decl::Kind::LocalByte ? 1 : l.kind == Decl::Kind::LocalWord ? 2
                 : l.kind == Decl::Kind::LocalBit ? 1 : l.size;
        r.locals.push_back(l);
      }
      if (stack_needed + bytes > 14) {
        r.locals.clear();
        bytes = 0;
      }
      stack_needed += bytes;
    }
    p.routines.push_back(r);
  }
  if (stack_needed > 0) p.stack = std::min(16, std::max(2, stack_needed + rng.range(0, 3)));

  for (int i = 0; i < routines; ++i) {
    Routine& r = p.routines[static_cast<std::size_t>(i)];
    g.in_routine = r.kind != Routine::Kind::Label;
    g.routine_index = i;
    g.locals.clear();
    g.local_arrays.clear();
    for (const Decl& l : r.locals) {
      if (l.kind == Decl::Kind::LocalArray) g.local_arrays.push_back({l.name, l.size});
      else g.locals.push_back(l.name);
    }
    // The arguments first, while the work registers still hold them.
    g.params_known = r.kind == Routine::Kind::Label ? 0 : r.min_args;
    g.cnt_known = r.kind == Routine::Kind::Label || r.min_args != r.max_args;
    std::vector<Stmt> captures;
    int c = rng.range(0, 2);
    for (int j = 0; j < c; ++j) ProduceCapture(g, captures);
    r.body = captures;
    std::vector<Stmt> rest;
    DrawStatements(g, rng.range(0, 4), rest);
    r.body.insert(r.body.end(), rest.begin(), rest.end());
    if (r.kind == Routine::Kind::Func || (r.kind == Routine::Kind::Sub && rng.chance(40))) {
      int v = rng.below(4);
      if (v == 2 && g.locals.empty()) v = 3;
      std::string value;
      if (v == 0 && !g.byte_srcs.empty()) value = rng.pick(g.byte_srcs);
      else if (v == 1 && !g.bits.empty()) value = (rng.chance(30) ? "~" : "") + rng.pick(g.bits);
      else if (v == 2 && !g.locals.empty()) value = rng.pick(g.locals);
      else value = std::to_string(rng.below(256));
      r.returns.push_back(value);
      // A SUB may give more values, words among them, in the work registers that follow.
      // At most four bytes in all (a local may be a word: it comes alone).
      int more = r.kind == Routine::Kind::Sub && v != 2 ? rng.range(0, 2) : 0;
      for (int j = 0; j < more; ++j) {
        std::string extra = !g.words.empty() && rng.chance(50) ? rng.pick(g.words)
                            : !g.byte_srcs.empty()           ? BytePrefix(rng) + rng.pick(g.byte_srcs)
                                                             : std::to_string(rng.below(256));
        r.returns.push_back(extra);
        if (ReturnBytes(g, r) > 4) r.returns.pop_back();
      }
    }
  }
  g.in_routine = false;
  g.routine_index = -1;
  g.locals.clear();
  g.local_arrays.clear();
  g.params_known = 0;
  g.cnt_known = false;

  // An interrupt handler that writes only its own variables, from constants and from what it
  // wrote before, so every run of it leaves the same values.
  if (scalar_bytes + 2 <= budget && rng.chance(25)) {
    p.has_isr = true;
    long period = rng.range(150, 2000);
    long rate = osc.hz / period;
    p.isr_rate = std::to_string(rate);
    std::vector<std::string> isr_vars;
    for (int i = 0; i < 2; ++i) {
      Decl dcl;
      dcl.kind = Decl::Kind::Byte;
      dcl.name = "iv" + std::to_string(n++);
      p.decls.push_back(dcl);
      isr_vars.push_back(dcl.name);
    }
    // An array that only the handler reads (through FSR and the work registers, which the
    // handler's save must keep for the main code).
    std::string isr_array;
    if (rng.chance(50)) {
      Decl dcl;
      dcl.kind = Decl::Kind::Array;
      dcl.name = "ia" + std::to_string(n++);
      dcl.size = rng.range(1, 17);
      p.decls.push_back(dcl);
      isr_array = dcl.name;
    }
    std::vector<std::string> set;
    int count = rng.range(1, 3);
    for (int i = 0; i < count; ++i) {
      std::string dst = rng.pick(isr_vars);
      std::string src = !set.empty() && rng.chance(40) ? BytePrefix(rng) + rng.pick(set) : ConstantSource(g);
      if (!isr_array.empty() && rng.chance(40)) {
        const int size = p.decls.back().size;
        src = BytePrefix(rng) + isr_array + "(" + std::to_string(rng.below(size)) + ")" +
              (rng.chance(25) ? "." + std::to_string(rng.below(8)) : "");
      } else if (!set.empty() && rng.chance(20)) {
        src = BytePrefix(rng) + rng.pick(set) + "." + std::to_string(rng.below(8));
      }
      if (src.find(dst) != std::string::npos) src = ConstantSource(g);
      p.isr.push_back(Stmt{kCopy, {dst, src}});
      set.push_back(dst);
    }
  }

  g.written_modes.clear();
  DrawStatements(g, rng.range(3, 24), p.body);
  return p;
}

// =============================================================================================
// Text
// =============================================================================================

namespace {

std::string DeclText(const Decl& d, bool local) {
  switch (d.kind) {
    case Decl::Kind::Byte: case Decl::Kind::LocalByte: return d.name + " VAR BYTE";
    case Decl::Kind::Word: case Decl::Kind::LocalWord: return d.name + " VAR WORD";
    case Decl::Kind::Bit: case Decl::Kind::LocalBit: return d.name + " VAR BIT";
    case Decl::Kind::Array: case Decl::Kind::LocalArray:
      return d.name + " VAR BYTE(" + std::to_string(d.size) + ")" + d.options;
    case Decl::Kind::PlacedPair: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "$%02X", d.address);
      return d.name + " VAR BYTE(2) @ " + buf;
    }
    case Decl::Kind::Alias: return d.name + " VAR " + d.target;
    case Decl::Kind::ByteAt: return d.name + " VAR BYTE @ " + d.target;
    case Decl::Kind::BitAt: return d.name + " VAR BIT @ " + d.target;
    case Decl::Kind::Con: return d.name + " CON " + d.target;
    case Decl::Kind::Wcon: return d.name + " WCON " + d.target;
  }
  (void)local;
  return "";
}

std::string StmtText(const Stmt& s) {
  const auto& row = Rows()[static_cast<std::size_t>(s.kind)];
  return row.render(s);
}

}  // namespace

std::string Program::text() const {
  std::string t = device_line + "\nFREQ " + freq + "\n";
  if (stack > 0) t += "STACK " + std::to_string(stack) + "\n";
  for (const Decl& d : decls) t += DeclText(d, false) + "\n";
  // The handler goes first: it must start at address 0, where a SUB's jump-table entry would
  // otherwise already stand.
  if (has_isr) {
    t += "INTERRUPT " + isr_rate + "\n";
    for (const Stmt& s : isr) t += StmtText(s) + "\n";
    t += "  RETURNINT\n";
  }
  for (const Routine& r : routines) {
    if (r.kind == Routine::Kind::Label) continue;
    std::string line = r.name + (r.kind == Routine::Kind::Func ? " FUNC 1, " : " SUB ") + std::to_string(r.min_args) +
                       ", " + std::to_string(r.max_args);
    if (r.kind == Routine::Kind::Func && r.byte_typed) line += ", BYTE";
    if (r.byte_typed) {
      for (int i = 0; i < r.max_args; ++i) line += ", BYTE";
    }
    t += line + "\n";
  }
  t += "PROGRAM Start\n";
  for (const Routine& r : routines) {
    const bool func = r.kind == Routine::Kind::Func;
    if (r.kind == Routine::Kind::Label) {
      t += r.name + ":\n";
    } else {
      t += std::string(func ? "FUNC " : "SUB ") + r.name + "\n";
      for (const Decl& l : r.locals) t += "  " + DeclText(l, true) + "\n";
    }
    for (const Stmt& s : r.body) t += StmtText(s) + "\n";
    if (!r.returns.empty()) {
      t += "  RETURN " + JoinArgs(r.returns, 0) + "\n";
    } else if (r.kind == Routine::Kind::Label || func) {
      t += "  RETURN\n";
    }
    if (r.kind != Routine::Kind::Label) t += func ? "ENDFUNC\n" : "ENDSUB\n";
  }
  t += "Start:\n";
  for (const Stmt& s : body) t += StmtText(s) + "\n";
  t += "Done:\n  END\n";
  return t;
}

// =============================================================================================
// Evaluation of a whole program
// =============================================================================================

Meaning evaluate(const Program& p) {
  Meaning m;
  Env e;
  e.prog = &p;
  Rng values(p.values_seed);
  std::vector<std::string> isr_vars;
  // Declarations in order; each storage object gets its start value.
  std::vector<std::pair<std::string, Sym>> order;
  auto lookupConst = [&](const std::string& nm) -> std::optional<long> {
    const Sym* s = e.find(nm);
    if (s != nullptr && s->kind == Sym::K::Const) return s->value;
    return std::nullopt;
  };
  for (const Decl& d : p.decls) {
    Sym s;
    std::string u = Upper(d.name);
    auto newObj = [&](int bytes) {
      e.objs.push_back(Obj{std::vector<int>(static_cast<std::size_t>(bytes), 0)});
      return static_cast<int>(e.objs.size()) - 1;
    };
    switch (d.kind) {
      case Decl::Kind::Byte: {
        s.kind = Sym::K::Byte;
        s.obj = newObj(1);
        int v = static_cast<int>(BoundaryValue(values, false));
        e.objs[static_cast<std::size_t>(s.obj)].bytes[0] = v;
        m.start.push_back({u, v});
        if (d.name.rfind("iv", 0) == 0) isr_vars.push_back(u);
        break;
      }
      case Decl::Kind::Word: {
        s.kind = Sym::K::Word;
        s.obj = newObj(2);
        int v = static_cast<int>(BoundaryValue(values, true));
        e.objs[static_cast<std::size_t>(s.obj)].bytes = {v & 0xFF, v >> 8};
        m.start.push_back({u, v});
        break;
      }
      case Decl::Kind::Bit: {
        s.kind = Sym::K::Bit;
        s.obj = newObj(1);
        int v = values.below(2);
        e.objs[static_cast<std::size_t>(s.obj)].bytes[0] = v;
        m.start.push_back({u, v});
        break;
      }
      case Decl::Kind::Array: case Decl::Kind::PlacedPair: {
        s.kind = Sym::K::Array;
        s.size = d.size;
        s.obj = newObj(d.size);
        for (int i = 0; i < d.size; ++i) {
          int v = static_cast<int>(BoundaryValue(values, false));
          e.objs[static_cast<std::size_t>(s.obj)].bytes[static_cast<std::size_t>(i)] = v;
          m.start.push_back({u + "(" + std::to_string(i) + ")", v});
        }
        break;
      }
      case Decl::Kind::Alias: case Decl::Kind::ByteAt: {
        const Sym* t = e.find(d.target);
        if (t == nullptr) { m.defined = false; m.why = "unknown name " + d.target; return m; }
        s = *t;
        break;
      }
      case Decl::Kind::BitAt: {
        Operand o = Parse(d.target);
        const Sym* t = e.find(o.base);
        if (t == nullptr || (t->kind != Sym::K::Byte) || o.bit < 0) {
          m.defined = false;
          m.why = "unknown name " + d.target;
          return m;
        }
        s.kind = Sym::K::Bit;
        s.obj = t->obj;
        s.off = t->off;
        s.bit = o.bit;
        break;
      }
      case Decl::Kind::Con: case Decl::Kind::Wcon: {
        s.kind = Sym::K::Const;
        const std::string& v = d.target;
        if (v.find(' ') != std::string::npos) {
          std::optional<long> x = EvalExpression(v, lookupConst);
          if (!x) { m.defined = false; m.why = "unknown name in " + v; return m; }
          s.value = *x;
        }
        else if (v[0] == '-') { bool ok = false; s.value = -ParseNumber(v.substr(1), ok); }
        else { bool ok = false; s.value = ParseNumber(v, ok); }
        break;
      }
      default: break;
    }
    e.globals[u] = s;
    order.push_back({u, s});
    if (s.kind == Sym::K::Word) {
      Sym lo = s, hi = s;
      lo.kind = hi.kind = Sym::K::Byte;
      hi.off = s.off + 1;
      e.globals[u + "_LSB"] = lo;
      e.globals[u + "_MSB"] = hi;
    }
    if (s.kind == Sym::K::Array && s.size == 2) {
      Sym lo = s, hi = s;
      lo.size = hi.size = 1;
      hi.off = s.off + 1;
      e.globals[u + "_LSB"] = lo;
      e.globals[u + "_MSB"] = hi;
    }
  }
  // The interrupt handler, once, from the start values.
  {
    Env ie = e;
    RunStatements(ie, p.isr);
    if (!ie.defined) { m.defined = false; m.why = "interrupt: " + ie.why; return m; }
    for (const std::string& v : isr_vars) {
      const Sym& s = ie.globals[v];
      m.isr_values.push_back({v, ie.objs[static_cast<std::size_t>(s.obj)].bytes[static_cast<std::size_t>(s.off)]});
    }
  }
  RunStatements(e, p.body);
  if (!e.defined) { m.defined = false; m.why = e.why; return m; }
  for (const auto& [name, s] : order) {
    if (std::find(isr_vars.begin(), isr_vars.end(), name) != isr_vars.end()) continue;
    const auto& bytes = s.obj >= 0 ? e.objs[static_cast<std::size_t>(s.obj)].bytes : std::vector<int>{};
    switch (s.kind) {
      case Sym::K::Byte: m.values.push_back({name, bytes[static_cast<std::size_t>(s.off)]}); break;
      case Sym::K::Word:
        m.values.push_back({name, bytes[static_cast<std::size_t>(s.off)] | bytes[static_cast<std::size_t>(s.off + 1)] << 8});
        break;
      case Sym::K::Bit: m.values.push_back({name, (bytes[static_cast<std::size_t>(s.off)] >> s.bit) & 1}); break;
      case Sym::K::Array:
        for (int i = 0; i < s.size; ++i) {
          m.values.push_back({name + "(" + std::to_string(i) + ")", bytes[static_cast<std::size_t>(s.off + i)]});
        }
        break;
      default: break;
    }
  }
  for (const auto& [k, v] : e.controls) m.controls.push_back({k, v});
  return m;
}

// =============================================================================================
// Checker
// =============================================================================================

namespace {

struct Place {
  int address = -1;
  int bit = -1;   // a bit entry [bN]
  bool word = false;
};

// The memory map at the end of the .SRC: every name with its address.
std::map<std::string, Place> MemoryMap(const std::string& src, std::vector<int>& ram) {
  std::map<std::string, Place> out;
  std::size_t at = src.find("; VORTEL VARIABLE MEMORY MAP");
  if (at == std::string::npos) return out;
  std::istringstream in(src.substr(at));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("; $", 0) != 0) continue;
    int address = std::stoi(line.substr(3, 2), nullptr, 16);
    std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::istringstream entries(line.substr(eq + 3));
    for (std::string e; std::getline(entries, e, ',');) {
      e.erase(0, e.find_first_not_of(' '));
      while (!e.empty() && e.back() == ' ') e.pop_back();
      if (e.rfind("__RAM(", 0) == 0) {
        ram.push_back(address);
        continue;
      }
      Place pl;
      pl.address = address;
      std::size_t b = e.find('[');
      if (b != std::string::npos) {
        std::string tag = e.substr(b);
        std::string nm = Upper(e.substr(0, b));
        if (tag == "[W]") pl.word = true;
        else if (tag.size() == 4 && tag[1] == 'b') pl.bit = tag[2] - '0';
        out[nm] = pl;
      } else if (e.find('(') != std::string::npos) {
        out[Upper(e)] = pl;
      }
    }
  }
  return out;
}

// The error file's text with each line's folder (up to the source file's name) cut away.
std::string WithoutFolder(const std::string& err) {
  std::istringstream in(err);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::size_t at = line.find("prog.bas(");
    out += (at == std::string::npos ? line : line.substr(at)) + "\n";
  }
  return out;
}

}  // namespace

CheckResult check(const Program& p) {
  CheckResult r;
  auto fail = [&](const std::string& stage, const std::string& detail) {
    r.ok = false;
    r.stage = stage;
    r.detail = detail;
    return r;
  };
  Meaning m = evaluate(p);
  if (!m.defined) return fail("meaning", m.why);
  const std::string text = p.text();
  sxbench::CompileResult c1, c2;
  try {
    c1 = sxbench::compile_basic(text);
    c2 = sxbench::compile_basic(text);
  } catch (const std::exception& e) {
    return fail("compile", e.what());
  }
  if (c1.exit_code != 0 || !c1.src_written || c1.err.find("Error") != std::string::npos) {
    return fail("compile", "exit code " + std::to_string(c1.exit_code) + "\n" + c1.err);
  }
  // Each compile runs in a folder of its own, whose name the error file's lines begin with.
  if (c2.src != c1.src || WithoutFolder(c2.err) != WithoutFolder(c1.err)) {
    return fail("repeat", "a second compile wrote other bytes");
  }

  Rng fill(p.values_seed ^ 0x9E3779B97F4A7C15ULL);
  sxbench::Settings settings;
  settings.ram_fill = static_cast<uint8_t>(fill.below(256));
  std::optional<sxbench::Bench> bench;
  try {
    bench.emplace(sxbench::Bench::from_source(c1.src, settings));
  } catch (const sxbench::BenchError& e) {
    return fail("assemble", e.what());
  }
  sxbench::Bench& b = *bench;
  std::vector<int> ram;
  std::map<std::string, Place> map = MemoryMap(c1.src, ram);
  auto place = [&](const std::string& name) -> const Place* {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
  };
  std::set<std::string> isr_names;
  for (const auto& [n, v] : m.isr_values) isr_names.insert(n);
  try {
    b.reset();
    // RAM only: the special registers and the ports below it keep their reset state.
    for (int a : ram) {
      if (a >= (p.big() ? 0x0A : 0x08)) b.core().set_reg(a, static_cast<uint8_t>(fill.below(256)));
    }
    b.run_until("Start");
    // The start-up code cleared the RAM.
    for (const auto& [name, v] : m.start) {
      if (isr_names.count(name) != 0) continue;
      const Place* pl = place(name);
      if (pl == nullptr) return fail("values", name + " is not in the memory map");
      int got = pl->bit >= 0 ? (b.core().reg(pl->address) >> pl->bit) & 1 : b.core().reg(pl->address);
      if (got != 0) return fail("clear", name + " is " + std::to_string(got) + " at the start, not 0");
    }
    for (const auto& [name, v] : m.start) {
      const Place* pl = place(name);
      if (pl == nullptr) return fail("values", name + " is not in the memory map");
      if (pl->bit >= 0) {
        int old = b.core().reg(pl->address);
        b.core().set_reg(pl->address, static_cast<uint8_t>(v ? old | (1 << pl->bit) : old & ~(1 << pl->bit)));
      } else if (pl->word) {
        const Place* hi = place(name + "_MSB");
        if (hi == nullptr) return fail("values", name + "_MSB is not in the memory map");
        b.core().set_reg(pl->address, static_cast<uint8_t>(v & 0xFF));
        b.core().set_reg(hi->address, static_cast<uint8_t>(v >> 8));
      } else {
        b.core().set_reg(pl->address, static_cast<uint8_t>(v));
      }
    }
    b.run_until("Done", 3'000'000);
  } catch (const sxbench::BenchError& e) {
    return fail("run", e.what());
  }
  std::string wrong;
  auto read = [&](const std::string& name, int& got) -> bool {
    const Place* pl = place(name);
    if (pl == nullptr) return false;
    if (pl->bit >= 0) got = (b.core().reg(pl->address) >> pl->bit) & 1;
    else if (pl->word) {
      const Place* hi = place(name + "_MSB");
      if (hi == nullptr) return false;
      got = b.core().reg(pl->address) | b.core().reg(hi->address) << 8;
    } else got = b.core().reg(pl->address);
    return true;
  };
  for (const auto& [name, v] : m.values) {
    int got = 0;
    if (!read(name, got)) { wrong += name + " is not in the memory map\n"; continue; }
    if (got != v) wrong += name + " = " + std::to_string(got) + ", expected " + std::to_string(v) + "\n";
  }
  for (const auto& [name, v] : m.isr_values) {
    int got = 0;
    if (!read(name, got)) { wrong += name + " is not in the memory map\n"; continue; }
    int start = 0;
    for (const auto& [n2, s] : m.start) {
      if (n2 == name) start = s;
    }
    if (got != v && got != start) {
      wrong += name + " = " + std::to_string(got) + ", expected " + std::to_string(v) + " (or its start value " +
               std::to_string(start) + ")\n";
    }
  }
  for (const auto& [pm, v] : m.controls) {
    int got = b.core().control(pm.first, pm.second);
    if (got != v) {
      wrong += "mode register $" + std::to_string(pm.second) + " of port " + static_cast<char>('A' + pm.first) + " = " +
               std::to_string(got) + ", expected " + std::to_string(v) + "\n";
    }
  }
  if (!wrong.empty()) return fail("values", wrong);
  return r;
}

std::string run_regression(const std::string& text) {
  std::vector<std::pair<std::string, int>> sets, expects;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (auto [tag, list] : {std::pair{"' @set ", &sets}, std::pair{"' @expect ", &expects}}) {
      if (line.rfind(tag, 0) != 0) continue;
      std::string rest = line.substr(std::string(tag).size());
      std::size_t eq = rest.find(" = ");
      list->push_back({Upper(rest.substr(0, eq)), std::stoi(rest.substr(eq + 3))});
    }
  }
  try {
    sxbench::Bench b = sxbench::Bench::from_basic(text);
    std::vector<int> ram;
    std::map<std::string, Place> map = MemoryMap(b.source(), ram);
    b.run_until("Start");
    for (const auto& [name, v] : sets) {
      auto it = map.find(name);
      if (it == map.end()) return name + " is not in the memory map";
      const Place& pl = it->second;
      if (pl.bit >= 0) {
        int old = b.core().reg(pl.address);
        b.core().set_reg(pl.address, static_cast<uint8_t>(v ? old | (1 << pl.bit) : old & ~(1 << pl.bit)));
      } else if (pl.word) {
        b.core().set_reg(pl.address, static_cast<uint8_t>(v & 0xFF));
        b.core().set_reg(map.at(name + "_MSB").address, static_cast<uint8_t>(v >> 8));
      } else {
        b.core().set_reg(pl.address, static_cast<uint8_t>(v));
      }
    }
    b.run_until("Done", 3'000'000);
    std::string wrong;
    for (const auto& [name, v] : expects) {
      auto it = map.find(name);
      if (it == map.end()) { wrong += name + " is not in the memory map\n"; continue; }
      const Place& pl = it->second;
      int got = pl.bit >= 0 ? (b.core().reg(pl.address) >> pl.bit) & 1
                : pl.word ? b.core().reg(pl.address) | b.core().reg(map.at(name + "_MSB").address) << 8
                          : b.core().reg(pl.address);
      if (got != v) wrong += name + " = " + std::to_string(got) + ", expected " + std::to_string(v) + "\n";
    }
    return wrong;
  } catch (const std::exception& e) {
    return e.what();
  }
}

// =============================================================================================
// Shrinking
// =============================================================================================

Program shrink(const Program& start, const CheckResult& failure) {
  Program best = start;
  // A compile failure must stay the same error, not become another that a drop caused.
  auto firstError = [](const std::string& detail) {
    std::size_t at = detail.find(", Error ");
    return at == std::string::npos ? std::string() : detail.substr(at, detail.find(',', at + 2) - at);
  };
  auto stillFails = [&](const Program& q) {
    Meaning m = evaluate(q);
    if (!m.defined) return false;
    CheckResult r = check(q);
    return !r.ok && r.stage == failure.stage &&
           (r.stage != "compile" || firstError(r.detail) == firstError(failure.detail));
  };
  bool progress = true;
  while (progress) {
    progress = false;
    // Each candidate drops one piece; the first that still fails is kept.
    std::vector<std::function<bool(Program&)>> drops;
    for (std::size_t i = 0; i < best.body.size(); ++i) {
      drops.push_back([i](Program& q) { q.body.erase(q.body.begin() + static_cast<long>(i)); return true; });
    }
    if (best.has_isr) drops.push_back([](Program& q) { q.has_isr = false; q.isr.clear(); return true; });
    for (std::size_t i = 0; i < best.isr.size(); ++i) {
      drops.push_back([i](Program& q) { q.isr.erase(q.isr.begin() + static_cast<long>(i)); return true; });
    }
    for (std::size_t r = 0; r < best.routines.size(); ++r) {
      drops.push_back([r](Program& q) { q.routines.erase(q.routines.begin() + static_cast<long>(r)); return true; });
      for (std::size_t i = 0; i < best.routines[r].body.size(); ++i) {
        drops.push_back([r, i](Program& q) {
          auto& b = q.routines[r].body;
          b.erase(b.begin() + static_cast<long>(i));
          return true;
        });
      }
      for (std::size_t i = 0; i < best.routines[r].locals.size(); ++i) {
        drops.push_back([r, i](Program& q) {
          auto& l = q.routines[r].locals;
          l.erase(l.begin() + static_cast<long>(i));
          return true;
        });
      }
      if (!best.routines[r].returns.empty() && best.routines[r].kind != Routine::Kind::Func) {
        drops.push_back([r](Program& q) { q.routines[r].returns.clear(); return true; });
      }
    }
    for (std::size_t i = 0; i < best.decls.size(); ++i) {
      drops.push_back([i](Program& q) { q.decls.erase(q.decls.begin() + static_cast<long>(i)); return true; });
    }
    if (best.stack > 0) drops.push_back([](Program& q) { q.stack = 0; return true; });
    for (auto it = drops.rbegin(); it != drops.rend(); ++it) {
      Program q = best;
      (*it)(q);
      if (stillFails(q)) {
        best = q;
        progress = true;
        break;
      }
    }
  }
  return best;
}

std::string regression_text(const Program& p) {
  Meaning m = evaluate(p);
  std::ostringstream os;
  os << "' seed " << p.seed << "\n";
  for (const auto& [n, v] : m.start) os << "' @set " << n << " = " << v << "\n";
  for (const auto& [n, v] : m.values) os << "' @expect " << n << " = " << v << "\n";
  os << p.text();
  return os.str();
}

std::string report(const Program& p, const CheckResult& r) {
  std::ostringstream os;
  os << "seed " << p.seed << ", device " << p.device << ": " << r.stage << " failed\n" << r.detail << "\n"
     << "--- program (a regression file as it stands) ---\n" << regression_text(p) << "---\n";
  return os.str();
}

}  // namespace vgen
