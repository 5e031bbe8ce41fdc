// The evaluator: what a generated program means, written from the language (8-bit wrap, bits
// 0/1, arrays by index, the call and return conventions), not from the compiler's templates.
#include <algorithm>
#include <sstream>

#include "gen_internal.hpp"

namespace vgen {
namespace detail {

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
  const int pi = ParamIndex(o.index);
  if (!ok && Upper(o.index) == "W") {
    if (!e.w) { e.undefined("W read before it was set"); return std::nullopt; }
    i = *e.w;
  } else if (!ok && pi >= 0) {
    if (!e.params[static_cast<std::size_t>(pi)]) { e.undefined(o.index + " read before it was set"); return std::nullopt; }
    i = *e.params[static_cast<std::size_t>(pi)];
  } else if (!ok) {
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
  // A constant goes into W in one MOV W,#k, which leaves the work registers as they are.
  const Sym* ss = so.number ? nullptr : e.find(so.base);
  const bool constantIntoW = Upper(dst) == "W" && !so.indexed && so.bit < 0 &&
                             (so.number || (ss != nullptr && ss->kind == Sym::K::Const));
  bool plain = mr.first < 0 && PlainSource(e, src) && (Upper(dst) != "W" || constantIntoW) &&
               ModeRegister(dst, e.prog->big()).first < 0;
  auto keepParams = e.params;
  e.clobber();
  if (plain) e.params = keepParams;
  WriteByte(e, dst, *v);
}
std::string RenderCopy(const Stmt& s) { return "  " + s.words[0] + " = " + s.words[1]; }

// A declared word's two bytes (low first), or nullptr when the name is no word.
int* WordBytes(Env& e, const std::string& name) {
  const Sym* s = e.find(name);
  if (s == nullptr || s->kind != Sym::K::Word) return nullptr;
  return &e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off)];
}

// RANDOM on a byte: s := 5 * s + 123 (modulo 256). On a word: a 16-bit shift register whose
// new bit 0 is the exclusive or of bits 15, 14, 12 and 3, a seed of 0 first becoming $FF00.
// The result is a copy of the new seed.
void EvalRandom(Env& e, const Stmt& s) {
  if (int* w = WordBytes(e, s.words[0])) {
    int lo = w[0], hi = w[1];
    if (lo == 0 && hi == 0) hi = 0xFF;
    const int taps = ((hi >> 6) ^ (hi >> 4) ^ (lo >> 3)) & 1;
    hi ^= taps << 7;
    const int nlo = ((lo << 1) | (hi >> 7)) & 0xFF;
    const int nhi = ((hi << 1) | (lo >> 7)) & 0xFF;
    e.clobber();
    w[0] = nlo;
    w[1] = nhi;
    if (s.words.size() > 1) {
      int* r = WordBytes(e, s.words[1]);
      if (r == nullptr) { e.undefined("not a word result: " + s.words[1]); return; }
      r[0] = nlo;
      r[1] = nhi;
    }
    return;
  }
  auto v = ReadByte(e, s.words[0]);
  if (!v) return;
  const int next = (5 * *v + 123) & 0xFF;
  e.clobber();
  WriteByte(e, s.words[0], next);
  if (s.words.size() > 1) WriteByte(e, s.words[1], next);
}
std::string RenderRandom(const Stmt& s) { return "  RANDOM " + JoinArgs(s.words, 0); }

// The list values of a LOOKUP or LOOKDOWN, as bytes; false when one has no value.
bool ListBytes(Env& e, const Stmt& s, std::vector<int>& out) {
  for (std::size_t k = 1; k + 1 < s.words.size(); ++k) {
    auto v = ReadByte(e, s.words[k]);
    if (!v) return false;
    out.push_back(*v & 0xFF);
  }
  return true;
}

// LOOKUP: the value at the index's position; an index past the list leaves the target alone.
void EvalLookup(Env& e, const Stmt& s) {
  auto i = ReadByte(e, s.words[0]);
  std::vector<int> values;
  if (!i || !ListBytes(e, s, values)) return;
  e.clobber();
  if (*i < static_cast<int>(values.size())) WriteByte(e, s.words.back(), values[static_cast<std::size_t>(*i)]);
}

// LOOKDOWN: the position of the last list value equal to the value; none leaves the target.
void EvalLookdown(Env& e, const Stmt& s) {
  auto x = ReadByte(e, s.words[0]);
  std::vector<int> values;
  if (!x || !ListBytes(e, s, values)) return;
  e.clobber();
  int found = -1;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k] == (*x & 0xFF)) found = static_cast<int>(k);
  }
  if (found >= 0) WriteByte(e, s.words.back(), found);
}
std::string RenderLookup(const Stmt& s) { return "  LOOKUP " + JoinArgs(s.words, 0); }
std::string RenderLookdown(const Stmt& s) { return "  LOOKDOWN " + JoinArgs(s.words, 0); }

// One bit of a byte: a value of 0 clears it, 1 sets it, 2 inverts it, any other leaves it.
void EvalPutBit(Env& e, const Stmt& s) {
  auto v = ReadByte(e, s.words[0]);
  auto b = ReadByte(e, s.words[1]);
  auto x = ReadByte(e, s.words[2]);
  e.clobber();
  if (!v || !b || !x) { e.undefined("PUTBIT of an unset value"); return; }
  const int mask = *b < 8 ? 1 << *b : 0;
  int r = *v;
  if (*x == 0) r &= ~mask;
  else if (*x == 1) r |= mask;
  else if (*x == 2) r ^= mask;
  WriteByte(e, s.words[0], r);
}
std::string RenderPutBit(const Stmt& s) { return "  PUTBIT " + JoinArgs(s.words, 0); }

// SWAP a exchanges a's nibbles; SWAP a, b exchanges the two bytes.
void EvalSwap(Env& e, const Stmt& s) {
  auto a = ReadByte(e, s.words[0]);
  std::optional<int> b = s.words.size() > 1 ? ReadByte(e, s.words[1]) : a;
  e.clobber();
  if (!a || !b) { e.undefined("SWAP of an unset value"); return; }
  if (s.words.size() == 1) {
    WriteByte(e, s.words[0], ((*a << 4) | (*a >> 4)) & 0xFF);
    return;
  }
  WriteByte(e, s.words[0], *b);
  WriteByte(e, s.words[1], *a);
}
std::string RenderSwap(const Stmt& s) { return "  SWAP " + JoinArgs(s.words, 0); }

// The bit of a byte into a bit variable.
void EvalGetBit(Env& e, const Stmt& s) {
  auto v = ReadByte(e, s.words[0]);
  auto b = ReadByte(e, s.words[1]);
  e.clobber();
  const Sym* t = e.find(s.words[2]);
  if (!v || !b || t == nullptr || t->kind != Sym::K::Bit) { e.undefined("GETBIT without its operands"); return; }
  int& byte = e.objs[static_cast<std::size_t>(t->obj)].bytes[static_cast<std::size_t>(t->off)];
  byte = (byte & ~(1 << t->bit)) | (((*v >> *b) & 1) << t->bit);
}
std::string RenderGetBit(const Stmt& s) { return "  GETBIT " + JoinArgs(s.words, 0); }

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

// ---- the device statements ----------------------------------------------------------------

// "KEYWORD a, b, c": the first word, then the operands separated by commas (empty ones left out).
std::string RenderWords(const Stmt& s) {
  std::string t = "  " + s.words[0];
  bool first = true;
  for (std::size_t i = 1; i < s.words.size(); ++i) {
    if (s.words[i].empty()) continue;
    // TIMERn's keyword (R1, R2, PWM) follows without a comma; a PAUSE form is one operand text.
    t += (first ? " " : ", ") + s.words[i];
    first = false;
  }
  return t;
}

namespace {

bool IsPortName(const std::string& text) {
  std::string u = Upper(Parse(text).base);
  return u.size() == 2 && u[0] == 'R' && u[1] >= 'A' && u[1] <= 'E';
}

// A 16-bit value: a constant, a byte or a word variable.
std::optional<int> ReadValue16(Env& e, const std::string& text) {
  Operand o = Parse(text);
  const Sym* s = e.find(o.base);
  if (!o.number && s != nullptr && s->kind == Sym::K::Word) {
    const auto& bytes = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    return bytes[static_cast<std::size_t>(s->off)] | bytes[static_cast<std::size_t>(s->off + 1)] << 8;
  }
  bool ok = false;
  long c = ConstValue(e, o, ok);
  if (ok) return static_cast<int>(c & 0xFFFF);
  return ReadByte(e, text);
}

}  // namespace

// HIGH, LOW and TOGGLE of a byte or a bit in RAM set, clear or invert it; a pin or a port is
// the chip's business (the directions and latches are not compared).
void EvalPin(Env& e, const Stmt& s) {
  e.clobber();
  const std::string& kw = s.words[0];
  const std::string& target = s.words[1];
  if (IsPortName(target)) return;
  Operand o = Parse(target);
  const Sym* sym = e.find(o.base);
  if (sym == nullptr) { e.undefined("unknown pin statement target " + target); return; }
  if (sym->kind == Sym::K::Bit || (sym->kind == Sym::K::Byte && o.bit >= 0)) {
    int bit = sym->kind == Sym::K::Bit ? sym->bit : o.bit;
    int& byte = e.objs[static_cast<std::size_t>(sym->obj)].bytes[static_cast<std::size_t>(sym->off)];
    if (kw == "HIGH") byte |= 1 << bit;
    if (kw == "LOW") byte &= ~(1 << bit);
    if (kw == "TOGGLE") byte ^= 1 << bit;
    return;
  }
  auto v = ReadByte(e, target);
  if (!v) return;
  WriteByte(e, target, kw == "HIGH" ? 0xFF : kw == "LOW" ? 0 : (*v ^ 0xFF));
}

// PAUSE and PAUSEUS change no variable; the work registers hold their counters afterwards.
void EvalPause(Env& e, const Stmt&) { e.clobber(); }

// A port's configuration register: a whole port takes all ones or all zeros (value 0 turns the
// feature off; for TTL value 0 means CMOS levels), a pin changes its bit of what was written.
void EvalPortMode(Env& e, const Stmt& s) {
  e.clobber();
  const std::string& kw = s.words[0];
  const bool inverted = kw == "TTL";
  const int mode = kw == "PULLUP" ? 0x0E : kw == "SCHMITT" ? 0x0C : 0x0D;
  Operand o = Parse(s.words[1]);
  const int port = Upper(o.base)[1] - 'A';
  const std::pair<int, int> reg{port, e.prog->big() ? mode | 0x10 : mode};
  const bool zero = s.words[2] == "0";
  if (o.bit < 0) {
    e.controls[reg] = (zero != inverted) ? 0xFF : 0x00;
    return;
  }
  auto it = e.controls.find(reg);
  if (it == e.controls.end()) { e.undefined("pin form before its register was written"); return; }
  const int m = 1 << o.bit;
  it->second = (zero != inverted) ? (it->second | m) : (it->second & ~m & 0xFF);
}

// COMPARE writes CMP_B: mode 0 gives 192 (off), an odd mode 0, another even mode 64.
void EvalCompare(Env& e, const Stmt& s) {
  e.clobber();
  auto mode = ReadByte(e, s.words[1]);
  if (!mode) return;
  const int value = *mode == 0 ? 192 : (*mode & 1) != 0 ? 0 : 64;
  e.controls[{1, e.prog->big() ? 0x18 : 0x08}] = value;
}

// The timers' compare registers (written through MODE $12-$15 of port B for TIMER1, C for
// TIMER2): R1 and R2 take their 16-bit value; PWM gives R2 the duty and R1 the period less it.
void EvalTimer(Env& e, const Stmt& s) {
  e.clobber();
  const int port = s.words[0] == "TIMER1" ? 1 : 2;
  auto put = [&](int low, int v) {
    e.controls[{port, low}] = v & 0xFF;
    e.controls[{port, low + 1}] = (v >> 8) & 0xFF;
  };
  if (s.words[1] == "PWM") {
    auto duty = ReadValue16(e, s.words[2]);
    auto period = ReadValue16(e, s.words[3]);
    if (!duty || !period) return;
    put(0x12, *duty);
    put(0x14, (*period - *duty) & 0xFFFF);
    return;
  }
  auto v = ReadValue16(e, s.words[2]);
  if (!v) return;
  put(s.words[1] == "R1" ? 0x14 : 0x12, *v);
}

// --- FOR ... NEXT -----------------------------------------------------------------------------
// words: the control, the start, the end, the step ("" for none; "-" first counts down), the
// body's destination ("" for an empty body), then pairs of a byte variable and the value that a
// copy gives it before the loop. The body copies the control's (low) byte into the destination.

// The bytes a control or a value occupies: a byte, a word, an element, or an array's first two.
struct Cell {
  int obj = -1;
  int off = 0;
  int bytes = 1;
};

std::optional<Cell> CellOf(Env& e, const std::string& text) {
  Operand o = Parse(text);
  const Sym* s = e.find(o.base);
  if (s == nullptr) return std::nullopt;
  if (s->kind == Sym::K::Array) {
    if (o.indexed && o.index.empty()) return Cell{s->obj, s->off, 2};
    if (!o.indexed) return std::nullopt;
    auto i = ElementIndex(e, o, s->size);
    if (!i) return std::nullopt;
    return Cell{s->obj, s->off + *i, 1};
  }
  if (s->kind == Sym::K::Word) return Cell{s->obj, s->off, 2};
  if (s->kind == Sym::K::Byte) return Cell{s->obj, s->off, 1};
  return std::nullopt;
}

int ReadCell(Env& e, const Cell& c) {
  const auto& b = e.objs[static_cast<std::size_t>(c.obj)].bytes;
  int v = b[static_cast<std::size_t>(c.off)];
  if (c.bytes == 2) v |= b[static_cast<std::size_t>(c.off + 1)] << 8;
  return v;
}

void WriteCell(Env& e, const Cell& c, int v) {
  auto& b = e.objs[static_cast<std::size_t>(c.obj)].bytes;
  b[static_cast<std::size_t>(c.off)] = v & 0xFF;
  if (c.bytes == 2) b[static_cast<std::size_t>(c.off + 1)] = (v >> 8) & 0xFF;
}

// A start, end or step value at the width of a control of `bytes` bytes: a constant with its
// prefix, a byte (widened), a word, an element's byte.
std::optional<int> LoopValue(Env& e, const std::string& text, int bytes) {
  const int mask = bytes == 2 ? 0xFFFF : 0xFF;
  Operand o = Parse(text);
  const Sym* s = o.number ? nullptr : e.find(o.base);
  if (o.number || (s != nullptr && s->kind == Sym::K::Const)) {
    bool ok = false;
    long c = ConstValue(e, o, ok);
    if (o.prefix == '-') c = -c;
    return static_cast<int>(c & mask);
  }
  auto cell = CellOf(e, text);
  if (!cell) { e.undefined("loop value " + text); return std::nullopt; }
  return ReadCell(e, *cell) & mask;
}

bool IsConstantText(Env& e, const std::string& text) {
  Operand o = Parse(text);
  if (o.number) return true;
  const Sym* s = e.find(o.base);
  return s != nullptr && s->kind == Sym::K::Const;
}

// A constant whose value the compiler knows: a number, or a CON or WCON that is no expression
// (the assembler computes those, so the compiler's choices cannot depend on them).
bool IsKnownConstant(Env& e, const std::string& text) {
  if (!IsConstantText(e, text)) return false;
  Operand o = Parse(text);
  if (o.number) return true;
  for (const Decl& d : e.prog->decls) {
    if (Upper(d.name) == Upper(o.base) && d.target.find(' ') != std::string::npos) return false;
  }
  return true;
}

// v + step at the width; true when it carried out. On a 16-bit value the high byte's own
// addition is skipped once the low byte's carry has wrapped it (the loop ends either way).
std::pair<int, bool> StepUp(int v, int step, int bytes) {
  if (bytes == 1) return {(v + step) & 0xFF, v + step > 0xFF};
  int lo = (v & 0xFF) + (step & 0xFF);
  int hi = (v >> 8) + (lo >> 8);
  if (hi > 0xFF) return {lo & 0xFF, true};
  hi += step >> 8;
  return {((hi & 0xFF) << 8) | (lo & 0xFF), hi > 0xFF};
}

std::pair<int, bool> StepDown(int v, int step, int bytes) {
  if (bytes == 1) return {(v - step) & 0xFF, v - step < 0};
  int lo = (v & 0xFF) - (step & 0xFF);
  int hi = (v >> 8) - (lo < 0 ? 1 : 0);
  if (hi < 0) return {0xFF00 | (lo & 0xFF), true};
  hi -= step >> 8;
  return {((hi & 0xFF) << 8) | (lo & 0xFF), hi < 0};
}

constexpr int kMaxLoopPasses = 70000;

void EvalFor(Env& e, const Stmt& s) {
  const std::string& ctl = s.words[0];
  for (std::size_t i = 5; i + 1 < s.words.size(); i += 2) {
    bool ok = false;
    WriteByte(e, s.words[i], static_cast<int>(ParseNumber(s.words[i + 1], ok)));
  }
  auto cell = CellOf(e, ctl);
  if (!cell) { e.undefined("loop control " + ctl); return; }
  const int bytes = cell->bytes;
  const int limit = bytes == 2 ? 0xFFFF : 0xFF;
  const std::string& endText = s.words[2];
  const bool up = s.words[3].empty() || s.words[3][0] != '-';
  const std::string stepText = s.words[3].empty() ? "1" : up ? s.words[3] : s.words[3].substr(1);
  if (s.words[1] != ctl) {
    auto start = LoopValue(e, s.words[1], bytes);
    if (!start) return;
    WriteCell(e, *cell, *start);
  }
  e.clobber();
  const bool constants = IsKnownConstant(e, endText) && IsKnownConstant(e, stepText);
  std::string bodySrc = ctl;
  if (bodySrc.size() > 2 && bodySrc.compare(bodySrc.size() - 2, 2, "()") == 0) bodySrc.insert(bodySrc.size() - 1, "0");
  for (int pass = 0;; ++pass) {
    if (pass > kMaxLoopPasses) { e.undefined("loop runs on"); return; }
    if (!s.words[4].empty()) {
      EvalCopy(e, Stmt{kCopy, {s.words[4], bodySrc}});
      if (!e.defined) return;
    }
    e.clobber();
    const int v = ReadCell(e, *cell);
    auto end = LoopValue(e, endText, bytes);
    auto step = LoopValue(e, stepText, bytes);
    if (!end || !step) return;
    // A word control steps by one byte of an element.
    if (bytes == 2 && Parse(stepText).indexed) *step &= 0xFF;
    const bool fast = up && constants && (*end + *step < limit || (*end == limit && *step == 1));
    if (fast) {
      auto [next, carry] = StepUp(v, *step, bytes);
      WriteCell(e, *cell, next);
      if (carry) break;
      if (*end == limit && *step == 1) continue;
      if (next > *end) break;
      continue;
    }
    // Counting down by 1 to a constant 0, a one-byte control needs no end test.
    const bool noTest = bytes == 1 && !up && constants && *step == 1 && *end == 0;
    if (!noTest && (up ? v >= *end : v <= *end)) break;
    auto [next, carry] = up ? StepUp(v, *step, bytes) : StepDown(v, *step, bytes);
    WriteCell(e, *cell, next);
    if (carry) break;
  }
  e.clobber();
}

std::string RenderFor(const Stmt& s) {
  std::string t;
  for (std::size_t i = 5; i + 1 < s.words.size(); i += 2) t += "  " + s.words[i] + " = " + s.words[i + 1] + "\n";
  t += "  FOR " + s.words[0] + " = " + s.words[1] + " TO " + s.words[2] +
       (s.words[3].empty() ? "" : " STEP " + s.words[3]) + "\n";
  std::string src = s.words[0];
  if (src.size() > 2 && src.compare(src.size() - 2, 2, "()") == 0) src.insert(src.size() - 1, "0");
  if (!s.words[4].empty()) t += "    " + s.words[4] + " = " + src + "\n";
  return t + "  NEXT";
}

// --- BRANCH and ON ----------------------------------------------------------------------------
// words: the form ("BRANCH", "ON" for ON ... GOTO, "=" for ON x = ...), a label number, the
// value or control, the destination, a value that a copy gives the control first ("" for none),
// the destination's value when no label is taken, then per label: (for "=" the value compared
// and) the destination's value there.

void EvalBranch(Env& e, const Stmt& s) {
  const bool gosub = s.words[0] == "GOSUB" || s.words[0] == "=GOSUB";
  const std::string form = s.words[0] == "GOSUB" ? "ON" : s.words[0] == "=GOSUB" ? "=" : s.words[0];
  const std::string& x = s.words[2];
  bool ok = false;
  if (!s.words[4].empty()) WriteByte(e, x, static_cast<int>(ParseNumber(s.words[4], ok)));
  int taken = -1;  // the label's index
  std::vector<std::string> values(s.words.begin() + 6, s.words.end());
  if (form != "=") {
    auto v = ReadByte(e, x);
    if (!v) return;
    if (*v < static_cast<int>(values.size())) taken = *v;
  } else {
    auto cell = CellOf(e, x);
    if (!cell) { e.undefined("compared control " + x); return; }
    const int xv = ReadCell(e, *cell);
    for (std::size_t k = 0; k + 1 < values.size() && taken < 0; k += 2) {
      const std::string& c = values[k];
      bool match = false;
      if (IsConstantText(e, c)) {
        match = xv == *LoopValue(e, c, cell->bytes);
      } else {
        auto cc = CellOf(e, c);
        if (!cc) { e.undefined("compared value " + c); return; }
        const int cv = ReadCell(e, *cc);
        // A word against a byte control: its high byte must be 0 too.
        match = cell->bytes == 2 || cc->bytes == 2 ? xv == cv : xv == (cv & 0xFF);
      }
      if (match) taken = static_cast<int>(k / 2);
    }
    std::vector<std::string> kept;
    for (std::size_t k = 1; k < values.size(); k += 2) kept.push_back(values[k]);
    values = kept;
  }
  e.clobber();
  if (gosub) {
    // The routine called, then on after the line.
    if (taken >= 0) Call(e, values[static_cast<std::size_t>(taken)], {});
    e.clobber();
    return;
  }
  const std::string& v = taken < 0 ? s.words[5] : values[static_cast<std::size_t>(taken)];
  WriteByte(e, s.words[3], static_cast<int>(ParseNumber(v, ok)));
  e.clobber();
}

std::string RenderBranch(const Stmt& s) {
  const std::string& form = s.words[0];
  if (form == "GOSUB" || form == "=GOSUB") {
    std::string t = s.words[4].empty() ? "" : "  " + s.words[2] + " = " + s.words[4] + "\n";
    std::string vals, names;
    const std::size_t step = form == "=GOSUB" ? 2 : 1;
    for (std::size_t k = 6; k + step - 1 < s.words.size(); k += step) {
      if (step == 2) vals += (k == 6 ? "" : ", ") + s.words[k];
      names += (k == 6 ? "" : ", ") + s.words[k + step - 1];
    }
    return t + "  ON " + s.words[2] + (step == 2 ? " = " + vals : "") + " GOSUB " + names;
  }
  const std::string stem = "Jb" + s.words[1] + "_";
  const std::string& x = s.words[2];
  const std::string& dst = s.words[3];
  std::string t;
  if (!s.words[4].empty()) t += "  " + x + " = " + s.words[4] + "\n";
  std::vector<std::string> targets;
  std::string line;
  if (form == "=") {
    std::string vals;
    std::string labs;
    for (std::size_t k = 6; k + 1 < s.words.size(); k += 2) {
      std::string l = stem + std::to_string((k - 6) / 2);
      vals += (k == 6 ? "" : ", ") + s.words[k];
      labs += (k == 6 ? "" : ", ") + l;
      targets.push_back(s.words[k + 1]);
    }
    line = "  ON " + x + " = " + vals + " GOTO " + labs;
  } else {
    line = form == "ON" ? "  ON " + x + " GOTO " : "  BRANCH " + x + ", ";
    for (std::size_t k = 6; k < s.words.size(); ++k) {
      line += (k == 6 ? "" : ", ") + stem + std::to_string(k - 6);
      targets.push_back(s.words[k]);
    }
  }
  t += line + "\n  " + dst + " = " + s.words[5] + "\n  GOTO " + stem + "E\n";
  for (std::size_t k = 0; k < targets.size(); ++k) {
    t += stem + std::to_string(k) + ":\n  " + dst + " = " + targets[k] + "\n";
    if (k + 1 < targets.size()) t += "  GOTO " + stem + "E\n";
  }
  return t + stem + "E:";
}

// words: x, a, the operator, b. Bits are 0 or 1 ("~" inverts one); every operand is a byte.
void EvalByteOperator(Env& e, const Stmt& s) {
  const std::optional<int> a = ReadByte(e, s.words[1]);
  const std::optional<int> b = ReadByte(e, s.words[3]);
  if (!a || !b) return;
  const std::string& op = s.words[2];
  const int x = *a;
  const int y = *b;
  int v = 0;
  if (op == "+") v = x + y;
  else if (op == "-") v = x - y;
  else if (op == "&") v = x & y;
  else if (op == "|") v = x | y;
  else if (op == "^") v = x ^ y;
  else if (op == "&~") v = x & ~y;
  else if (op == "MIN") v = x < y ? y : x;
  else if (op == "MAX") v = x < y ? x : y;
  else if (op == "<<") v = y >= 8 ? 0 : x << y;
  else if (op == ">>") v = y >= 8 ? 0 : x >> y;
  else if (op == "*") v = x * y;
  else if (op == "/") v = y == 0 ? 0 : x / y;
  else v = y == 0 ? x : x % y;
  e.clobber();
  WriteByte(e, s.words[0], v & 0xFF);
}
std::string RenderByteOperator(const Stmt& s) {
  return "  " + s.words[0] + " = " + s.words[1] + " " + s.words[2] + " " + s.words[3];
}

// words: x, ABS or SGN, a (a signed byte).
void EvalByteUnary(Env& e, const Stmt& s) {
  const std::optional<int> a = ReadByte(e, s.words[2]);
  if (!a) return;
  const int signedA = *a >= 128 ? *a - 256 : *a;
  const int v = s.words[1] == "ABS" ? (signedA < 0 ? -signedA : signedA) : (signedA < 0 ? 0xFF : signedA > 0 ? 1 : 0);
  e.clobber();
  WriteByte(e, s.words[0], v & 0xFF);
}
std::string RenderByteUnary(const Stmt& s) { return "  " + s.words[0] + " = " + s.words[1] + " " + s.words[2]; }

// words: INC or DEC, x.
void EvalStep(Env& e, const Stmt& s) {
  const std::optional<int> x = ReadByte(e, s.words[1]);
  if (!x) return;
  const int v = (*x + (s.words[0] == "INC" ? 1 : -1)) & 0xFF;
  e.clobber();
  WriteByte(e, s.words[1], v);
}
std::string RenderStep(const Stmt& s) { return "  " + s.words[0] + " " + s.words[1]; }

}  // namespace detail

using namespace detail;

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

}  // namespace vgen

namespace vgen::detail {

// ---- IF and DO ... LOOP -----------------------------------------------------------------------

bool Relation(const std::string& op, long a, long b) {
  if (op == "=") return a == b;
  if (op == "<>") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  return a >= b;
}

namespace {

// The unsigned value of a compare operand, in the width of the comparison (16 bits when the left
// side is a word, else 8; a bit reads 0 or 1); a "-" before a constant negates it in that width.
std::optional<long> CompareValue(Env& e, const std::string& text, bool wide) {
  Operand o = Parse(text);
  const long mask = wide ? 0xFFFF : 0xFF;
  bool ok = false;
  long c = ConstValue(e, o, ok);
  if (ok) return (o.prefix == '-' ? -c : c) & mask;
  const Sym* s = o.number ? nullptr : e.find(o.base);
  if (s != nullptr && s->kind == Sym::K::Word && o.bit < 0 && !o.indexed) {
    const auto& bytes = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    return bytes[static_cast<std::size_t>(s->off)] | bytes[static_cast<std::size_t>(s->off) + 1] << 8;
  }
  if (s != nullptr && s->kind == Sym::K::Array && o.indexed && o.index.empty() && o.bit < 0) {
    // An array's first two bytes: a 16-bit value in a 16-bit compare, else its low byte.
    const auto& bytes = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    const long v = bytes[static_cast<std::size_t>(s->off)] | bytes[static_cast<std::size_t>(s->off) + 1] << 8;
    return wide ? v : v & 0xFF;
  }
  std::optional<int> v = ReadByte(e, text);
  if (!v) return std::nullopt;
  return *v;
}

// A word, or an array's first two bytes ("a()"): a 16-bit left side.
bool IsWordName(Env& e, const std::string& text) {
  Operand o = Parse(text);
  const Sym* s = e.find(o.base);
  if (s != nullptr && s->kind == Sym::K::Array) return o.indexed && o.index.empty();
  return s != nullptr && s->kind == Sym::K::Word && !o.indexed;
}

// Whether the condition of an IF holds.
std::optional<bool> ConditionHolds(Env& e, std::string left, const std::string& op, const std::string& right) {
  const bool negated = !left.empty() && left[0] == '~';
  if (negated) left.erase(0, 1);
  const bool wide = IsWordName(e, left);
  auto a = CompareValue(e, left, wide);
  if (!a) return std::nullopt;
  bool holds = false;
  if (op.empty()) {
    holds = *a != 0;
  } else {
    auto b = CompareValue(e, right, wide);
    if (!b) return std::nullopt;
    holds = Relation(op, *a, *b);
  }
  return negated ? !holds : holds;
}

}  // namespace

void EvalIf(Env& e, const Stmt& s) {
  if (s.words[0] == "C") {
    // A chain: the first condition that holds runs its branch, none the ELSE if there is one.
    const bool withElse = s.words[1] == "E";
    const std::size_t end = s.words.size() - (withElse ? 2 : 0);
    for (std::size_t k = 2; k + 5 <= end; k += 5) {
      auto holds = ConditionHolds(e, s.words[k], s.words[k + 1], s.words[k + 2]);
      if (!holds) return;
      e.clobber();
      if (*holds) {
        EvalCopy(e, Stmt{kCopy, {s.words[k + 3], s.words[k + 4]}});
        return;
      }
    }
    if (withElse) EvalCopy(e, Stmt{kCopy, {s.words[end], s.words[end + 1]}});
    return;
  }
  auto holds = ConditionHolds(e, s.words[1], s.words[2], s.words[3]);
  if (!holds) return;
  // The compare goes through W and may load __PARAM1 to __PARAM4.
  e.clobber();
  EvalCopy(e, Stmt{kCopy, {*holds ? s.words[4] : s.words[6], *holds ? s.words[5] : s.words[7]}});
}

std::string RenderIf(const Stmt& s) {
  if (s.words[0] == "C") {
    const bool withElse = s.words[1] == "E";
    const std::size_t end = s.words.size() - (withElse ? 2 : 0);
    std::string t;
    for (std::size_t k = 2; k + 5 <= end; k += 5) {
      t += std::string(k == 2 ? "  IF " : "  ELSEIF ") + s.words[k] +
           (s.words[k + 1].empty() ? "" : " " + s.words[k + 1] + " " + s.words[k + 2]) + " THEN\n    " +
           s.words[k + 3] + " = " + s.words[k + 4] + "\n";
    }
    if (withElse) t += "  ELSE\n    " + s.words[end] + " = " + s.words[end + 1] + "\n";
    return t + "  ENDIF";
  }
  const std::string cond = s.words[1] + (s.words[2].empty() ? "" : " " + s.words[2] + " " + s.words[3]);
  const std::string yes = "  " + s.words[4] + " = " + s.words[5] + "\n";
  const std::string no = "  " + s.words[6] + " = " + s.words[7] + "\n";
  const std::string& n = s.words[8];
  if (s.words[0] == "B") return "  IF " + cond + " THEN\n" + yes + "  ELSE\n" + no + "  ENDIF";
  return "  IF " + cond + (s.words[0] == "G" ? " THEN GOTO IfYes" : " THEN IfYes") + n + "\n" + no +
         "  GOTO IfEnd" + n + "\nIfYes" + n + ":\n" + yes + "IfEnd" + n + ":";
}

void EvalDo(Env& e, const Stmt& s) {
  const std::string& form = s.words[0];
  const std::string& counter = s.words[1];
  const bool top = form == "WT" || form == "UT";
  const bool whileForm = form[0] == 'W';
  bool ok = false;
  const long exitAt = s.words[6].empty() ? -1 : ParseNumber(s.words[6], ok);
  auto test = [&]() -> std::optional<bool> {
    std::optional<int> c = ReadByte(e, counter);
    if (!c) return std::nullopt;
    // A constant, an element or an array's first two bytes (their low byte against a byte).
    std::optional<long> limit = CompareValue(e, s.words[3], false);
    if (!limit) return std::nullopt;
    e.clobber();
    return Relation(s.words[2], *c, *limit) == whileForm;
  };
  for (int passes = 0;; ++passes) {
    if (passes > 300) { e.undefined("a loop that does not end"); return; }
    if (top) {
      auto go = test();
      if (!go) return;
      if (!*go) break;
    }
    EvalCopy(e, Stmt{kCopy, {s.words[4], s.words[5]}});
    std::optional<int> c = ReadByte(e, counter);
    if (!c) return;
    WriteByte(e, counter, (*c + 1) & 0xFF);
    if (exitAt >= 0) {
      e.clobber();
      if (((*c + 1) & 0xFF) == exitAt) break;
    }
    if (form == "N") break;
    if (!top && form != "X") {
      auto go = test();
      if (!go) return;
      if (!*go) break;
    }
  }
  e.clobber();
}

std::string RenderDo(const Stmt& s) {
  const std::string& form = s.words[0];
  const std::string test = s.words[1] + " " + s.words[2] + " " + s.words[3];
  std::string t = "  DO";
  if (form == "WT") t += " WHILE " + test;
  if (form == "UT") t += " UNTIL " + test;
  t += "\n  " + s.words[4] + " = " + s.words[5] + "\n  \\ INC " + s.words[1] + "\n";
  if (!s.words[6].empty()) t += "  IF " + s.words[1] + " = " + s.words[6] + " THEN EXIT\n";
  t += "  LOOP";
  if (form == "WB") t += " WHILE " + test;
  if (form == "UB") t += " UNTIL " + test;
  if (form == "N") t += " NEVER";
  return t;
}

}  // namespace vgen::detail
namespace vgen {
namespace detail {

// ---- word destinations --------------------------------------------------------------------------
// words: the destination, then a (copy); "ABS" or "SGN", a (unary); a, the operator, b.

namespace {

// An operand of a word statement as a 16-bit value: a word, a byte or an element (unsigned), a bit
// (0 or 1), a constant (its value in 16 bits). A prefix: "-" the 16-bit negative; "~" of a word or
// a constant its 16-bit complement, of a bit the other value, of a byte its 8-bit complement.
struct WordArg {
  long v = 0;
  int width = 16;  // 16, 8, 1
  bool constant = false;
  long c = 0;      // a constant's value as written, with its prefix
};

std::optional<WordArg> ReadWordArg(Env& e, const std::string& text) {
  Operand o = Parse(text);
  WordArg a;
  std::string bare = text.substr(o.prefix != 0 ? 1 : 0);
  const Sym* s = o.number ? nullptr : e.find(o.base);
  if (o.number || (s != nullptr && s->kind == Sym::K::Const && !o.indexed && o.bit < 0)) {
    bool ok = false;
    long c = ConstValue(e, o, ok);
    if (o.prefix == '-') c = -c;
    if (o.prefix == '~') c = ~c;
    a.constant = true;
    a.c = c;
    a.v = c & 0xFFFF;
    return a;
  }
  if (s != nullptr && s->kind == Sym::K::Word && o.bit < 0 && !o.indexed) {
    const auto& bytes = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    long v = bytes[static_cast<std::size_t>(s->off)] | (bytes[static_cast<std::size_t>(s->off + 1)] << 8);
    if (o.prefix == '-') v = -v;
    if (o.prefix == '~') v = ~v;
    a.v = v & 0xFFFF;
    return a;
  }
  auto b = ReadByte(e, bare);
  if (!b) return std::nullopt;
  const bool bit = o.bit >= 0 || (s != nullptr && s->kind == Sym::K::Bit);
  a.width = bit ? 1 : 8;
  long v = *b;
  if (o.prefix == '-') v = bit ? (v ? 0xFFFF : 0) : (-v) & 0xFFFF;
  if (o.prefix == '~') v = bit ? 1 - v : (~v) & 0xFF;
  a.v = v;
  return a;
}

void WriteWord(Env& e, const std::string& dst, long v) {
  const Sym* s = e.find(dst);
  if (s == nullptr || s->kind != Sym::K::Word) { e.undefined("not a word destination: " + dst); return; }
  auto& bytes = e.objs[static_cast<std::size_t>(s->obj)].bytes;
  bytes[static_cast<std::size_t>(s->off)] = static_cast<int>(v & 0xFF);
  bytes[static_cast<std::size_t>(s->off + 1)] = static_cast<int>((v >> 8) & 0xFF);
}

long Signed16(long v) { return (v & 0x8000) ? (v & 0xFFFF) - 0x10000 : (v & 0xFFFF); }

}  // namespace

void EvalWordAssign(Env& e, const Stmt& s) {
  const std::string& dst = s.words[0];
  long r = 0;
  if (s.words.size() == 2) {
    auto a = ReadWordArg(e, s.words[1]);
    if (!a) return;
    r = a->v;
  } else if (s.words.size() == 3) {
    auto a = ReadWordArg(e, s.words[2]);
    if (!a) return;
    const bool abs = s.words[1] == "ABS";
    long v = a->v;
    if (a->constant) {
      // The sign of a constant is that of its value as written.
      v = abs ? (a->c < 0 ? -a->c : a->c) : (a->c % 65536 > 0) - (a->c % 65536 < 0);
    } else {
      const long sv = a->width == 16 ? Signed16(v) : a->width == 8 && Parse(s.words[2]).indexed ? v
                                                                                              : (v & 0x80 ? v - 256 : v);
      v = abs ? (sv < 0 ? -sv : sv) : (sv > 0) - (sv < 0);
    }
    r = v & 0xFFFF;
  } else {
    auto a = ReadWordArg(e, s.words[1]);
    auto b = ReadWordArg(e, s.words[3]);
    if (!a || !b) return;
    const std::string& op = s.words[2];
    const unsigned long av = static_cast<unsigned long>(a->v), bv = static_cast<unsigned long>(b->v);
    const unsigned long p = av * bv;
    const long count = b->constant ? b->c : static_cast<long>(bv & 0xFF);
    if (op == ",") r = (av & 0xFF) | ((bv & 0xFF) << 8);
    else if (op == "+") r = static_cast<long>(av + bv);
    else if (op == "-") r = static_cast<long>(av - bv);
    else if (op == "&") r = static_cast<long>(av & bv);
    else if (op == "|") r = static_cast<long>(av | bv);
    else if (op == "^") r = static_cast<long>(av ^ bv);
    else if (op == "&~") r = static_cast<long>(av & ~bv);
    else if (op == "<<") r = count >= 16 ? 0 : static_cast<long>(av << count);
    else if (op == ">>") r = count >= 16 ? 0 : static_cast<long>(av >> count);
    else if (op == "MIN") r = static_cast<long>(av < bv ? bv : av);
    else if (op == "MAX") r = static_cast<long>(av > bv ? bv : av);
    else if (op == "*") r = static_cast<long>(p);
    else if (op == "*/") r = static_cast<long>(p >> 8);
    else if (op == "**") r = static_cast<long>(p >> 16);
    else if (op == "/") r = bv == 0 ? 0 : static_cast<long>(av / bv);
    else if (op == "//") r = bv == 0 ? static_cast<long>(av) : static_cast<long>(av % bv);
    r &= 0xFFFF;
  }
  e.clobber();
  WriteWord(e, dst, r);
}

std::string RenderWordAssign(const Stmt& s) {
  std::string t = "  " + s.words[0] + " =";
  for (std::size_t i = 1; i < s.words.size(); ++i) t += " " + s.words[i];
  return t;
}

// --- DJNZ -----------------------------------------------------------------------------------

namespace {

// Whether v is given its start through a FOR of one pass (an element: no copy writes one).
bool StartsThroughFor(const std::string& v) { return v.find('(') != std::string::npos; }

// A FOR from k to k makes one pass and leaves its control at k + 1.
std::string ForStart(const std::string& start) {
  return std::to_string(std::stol(start) - 1);
}

}  // namespace

void EvalDjnz(Env& e, const Stmt& s) {
  const std::string& v = s.words[0];
  if (StartsThroughFor(v)) {
    const std::string k = ForStart(s.words[4]);
    EvalFor(e, Stmt{kFor, {v, k, k, "", ""}});
  } else if (IsWordName(e, v)) {
    EvalWordAssign(e, Stmt{kWordAssign, {v, s.words[4]}});
  } else {
    EvalCopy(e, Stmt{kCopy, {v, s.words[4]}});
  }
  if (!e.defined) return;
  auto cell = CellOf(e, v);
  if (!cell) { e.undefined("DJNZ on " + v); return; }
  const int mask = cell->bytes == 2 ? 0xFFFF : 0xFF;
  for (int pass = 0;; ++pass) {
    if (pass > kMaxLoopPasses) { e.undefined("loop runs on"); return; }
    EvalCopy(e, Stmt{kCopy, {s.words[2], s.words[3]}});
    if (!e.defined) return;
    const int next = (ReadCell(e, *cell) - 1) & mask;
    WriteCell(e, *cell, next);
    e.clobber();
    if (next == 0) break;
  }
}

std::string RenderDjnz(const Stmt& s) {
  const std::string& v = s.words[0];
  const std::string label = "Dj" + s.words[1];
  std::string t;
  if (StartsThroughFor(v)) {
    const std::string k = ForStart(s.words[4]);
    t = "  FOR " + v + " = " + k + " TO " + k + "\n  NEXT\n";
  } else {
    t = "  " + v + " = " + s.words[4] + "\n";
  }
  return t + label + ":\n  " + s.words[2] + " = " + s.words[3] + "\n  DJNZ " + v + ", " + label;
}

// --- GET and PUT ------------------------------------------------------------------------------

namespace {

// The byte of an array operand: its object and offset; a whole array or "a()" is its first byte.
std::optional<std::pair<int, int>> ArrayByte(Env& e, const std::string& text, int* room = nullptr) {
  Operand o = Parse(text);
  const Sym* s = e.find(o.base);
  if (s == nullptr || s->kind != Sym::K::Array) { e.undefined("not an array: " + text); return std::nullopt; }
  int i = 0;
  if (o.indexed && !o.index.empty()) {
    auto idx = ElementIndex(e, o, s->size);
    if (!idx) return std::nullopt;
    i = *idx;
  }
  if (room != nullptr) *room = s->size - i;
  return std::make_pair(s->obj, s->off + i);
}

// The bytes a PUT value writes, in order.
std::optional<std::vector<int>> PutBytes(Env& e, const std::string& text) {
  if (text.size() > 3 && text[0] == '"') {
    std::vector<int> out;
    for (std::size_t k = 1; k + 1 < text.size(); ++k) out.push_back(static_cast<unsigned char>(text[k]));
    return out;
  }
  Operand o = Parse(text);
  const Sym* s = o.number ? nullptr : e.find(o.base);
  if (o.number || (s != nullptr && s->kind == Sym::K::Const)) {
    bool ok = false;
    const long v = ConstValue(e, o, ok);
    auto pair = [](long x, bool wide) {
      return wide ? std::vector<int>{static_cast<int>(x & 0xFF), static_cast<int>((x >> 8) & 0xFF)}
                  : std::vector<int>{static_cast<int>(x & 0xFF)};
    };
    if (o.prefix == '-') return pair(-v, -v > 255 || -v <= -256);
    if (o.prefix == '~') return v >= 0 && v <= 255 ? pair(~v, false) : pair(~v, true);
    return pair(v, v > 255 || v <= -256);
  }
  if (s != nullptr && s->kind == Sym::K::Word && !o.indexed) {
    const auto& b = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    return std::vector<int>{b[static_cast<std::size_t>(s->off)], b[static_cast<std::size_t>(s->off + 1)]};
  }
  if (s != nullptr && s->kind == Sym::K::Array && !o.indexed) {
    const auto& b = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    return std::vector<int>(b.begin() + s->off, b.begin() + s->off + s->size);
  }
  auto v = ReadByte(e, text);
  if (!v) return std::nullopt;
  return std::vector<int>{*v};
}

}  // namespace

void EvalGetPut(Env& e, const Stmt& s) {
  const bool get = s.words[0] == "GET";
  int room = 0;
  auto at = ArrayByte(e, s.words[1], &room);
  if (!at) return;
  auto& mem = e.objs[static_cast<std::size_t>(at->first)].bytes;
  int pos = at->second;
  int used = 0;
  auto take = [&](int n) -> bool {
    used += n;
    if (used > room) { e.undefined("GET or PUT beyond its array"); return false; }
    return true;
  };
  if (s.words.size() == 5 && s.words[3] == "TO") {
    // The block form: the run's elements first to last, one byte each, from or into the bytes
    // at the address.
    auto from = ArrayByte(e, s.words[2]);
    auto to = ArrayByte(e, s.words[4]);
    if (!from || !to) return;
    const int n = to->second - from->second + 1;
    if (n < 1) {
      // A run that ends before it starts copies nothing; the work registers are spent all the same.
      e.clobber();
      return;
    }
    if (!take(n)) return;
    auto& run = e.objs[static_cast<std::size_t>(from->first)].bytes;
    for (int j = 0; j < n; ++j) {
      auto& r = run[static_cast<std::size_t>(from->second + j)];
      auto& m = mem[static_cast<std::size_t>(pos + j)];
      if (get) r = m; else m = r;
    }
    e.clobber();
    return;
  }
  for (std::size_t k = 2; k < s.words.size(); ++k) {
    const std::string& item = s.words[k];
    if (!get) {
      auto bytes = PutBytes(e, item);
      if (!bytes || !take(static_cast<int>(bytes->size()))) return;
      for (int b : *bytes) mem[static_cast<std::size_t>(pos++)] = b & 0xFF;
      continue;
    }
    Operand o = Parse(item);
    const Sym* t = e.find(o.base);
    if (t != nullptr && t->kind == Sym::K::Word && !o.indexed) {
      if (!take(2)) return;
      auto& w = e.objs[static_cast<std::size_t>(t->obj)].bytes;
      w[static_cast<std::size_t>(t->off)] = mem[static_cast<std::size_t>(pos)];
      w[static_cast<std::size_t>(t->off + 1)] = mem[static_cast<std::size_t>(pos + 1)];
      pos += 2;
    } else if (t != nullptr && t->kind == Sym::K::Array) {
      int n = 1;
      std::pair<int, int> dst{t->obj, t->off};
      if (o.indexed) {
        auto d = ArrayByte(e, item);
        if (!d) return;
        dst = *d;
      } else {
        n = t->size;
      }
      if (!take(n)) return;
      for (int j = 0; j < n; ++j) {
        e.objs[static_cast<std::size_t>(dst.first)].bytes[static_cast<std::size_t>(dst.second + j)] =
            e.objs[static_cast<std::size_t>(at->first)].bytes[static_cast<std::size_t>(pos++)];
      }
    } else {
      if (!take(1)) return;
      WriteByte(e, item, mem[static_cast<std::size_t>(pos++)]);
    }
  }
  // A GET into W leaves the byte in W after the line.
  const std::optional<int> w = e.w;
  e.clobber();
  if (get && std::any_of(s.words.begin() + 2, s.words.end(), [](const std::string& t) { return Upper(t) == "W"; })) {
    e.w = w;
  }
}

std::string RenderGetPut(const Stmt& s) {
  std::string t = "  " + s.words[0] + " " + s.words[1];
  if (s.words.size() == 5 && s.words[3] == "TO") return t + ", " + s.words[2] + " TO " + s.words[4];
  for (std::size_t k = 2; k < s.words.size(); ++k) t += ", " + s.words[k];
  return t;
}

// --- READ and READINC ---------------------------------------------------------------------------

void EvalRead(Env& e, const Stmt& s) {
  const bool inc = s.words[0] == "READINC" || s.words[0] == "CREADINC";
  const std::string& offset = s.words[2];
  const bool wdata = s.words[4] == "WDATA";
  // CDATA: one entry of 12 bits per program word; a word target takes it whole, a byte its low
  // eight bits.
  const bool cdata = s.words[4] == "CDATA";
  const std::size_t n = static_cast<std::size_t>(std::stoi(s.words[5]));
  std::vector<int> table;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& v = s.words[6 + k];
    if (cdata) {
      Operand o = Parse(v);
      long c = o.literal;
      if (o.prefix == '~') c = ~c;
      table.push_back(static_cast<int>(c & 0xFFF));
    } else if (wdata) {
      Operand o = Parse(v);
      bool ok = false;
      long c = ConstValue(e, o, ok);
      if (!ok) { e.undefined("WDATA value " + v); return; }
      if (o.prefix == '-') c = -c;
      if (o.prefix == '~') c = ~c;
      table.push_back(static_cast<int>(c & 0xFF));
      table.push_back(static_cast<int>((c >> 8) & 0xFF));
    } else {
      auto b = PutBytes(e, v);
      if (!b) return;
      table.insert(table.end(), b->begin(), b->end());
    }
  }
  long pos = 0;
  std::optional<Cell> cell;
  if (!offset.empty()) {
    if (IsConstantText(e, offset)) {
      bool ok = false;
      pos = ParseNumber(offset, ok);
    } else {
      bool ok = false;
      const long v = ParseNumber(s.words[3], ok);
      if (IsWordName(e, offset)) EvalWordAssign(e, Stmt{kWordAssign, {offset, s.words[3]}});
      else WriteByte(e, offset, static_cast<int>(v));
      cell = CellOf(e, offset);
      if (!cell) { e.undefined("offset " + offset); return; }
      pos = ReadCell(e, *cell);
    }
  }
  const long first = pos;
  for (std::size_t k = 6 + n; k < s.words.size(); ++k) {
    const std::string& t = s.words[k];
    const int size = IsWordName(e, t) && !cdata ? 2 : 1;
    if (pos < 0 || pos + size > static_cast<long>(table.size())) { e.undefined("READ past its table"); return; }
    if (cdata && IsWordName(e, t)) {
      EvalWordAssign(e, Stmt{kWordAssign, {t, std::to_string(table[static_cast<std::size_t>(pos)])}});
    } else if (cdata) {
      const int low = table[static_cast<std::size_t>(pos)] & 0xFF;
      if (Parse(t).indexed) {
        auto at = ArrayByte(e, t);
        if (!at) return;
        e.objs[static_cast<std::size_t>(at->first)].bytes[static_cast<std::size_t>(at->second)] = low;
      } else {
        WriteByte(e, t, low);
      }
    } else if (size == 2) {
      EvalWordAssign(e, Stmt{kWordAssign, {t, std::to_string(table[static_cast<std::size_t>(pos)] |
                                                             table[static_cast<std::size_t>(pos + 1)] << 8)}});
    } else if (Parse(t).indexed) {
      auto at = ArrayByte(e, t);
      if (!at) return;
      e.objs[static_cast<std::size_t>(at->first)].bytes[static_cast<std::size_t>(at->second)] =
          table[static_cast<std::size_t>(pos)];
    } else {
      WriteByte(e, t, table[static_cast<std::size_t>(pos)]);
    }
    pos += size;
  }
  if (inc && cell) {
    const int mask = cell->bytes == 2 ? 0xFFFF : 0xFF;
    WriteCell(e, *cell, static_cast<int>((ReadCell(e, *cell) + (pos - first)) & mask));
  }
  e.clobber();
}

std::string RenderRead(const Stmt& s) {
  const std::string label = "Tb" + s.words[1];
  const std::size_t n = static_cast<std::size_t>(std::stoi(s.words[5]));
  std::string t;
  if (!s.words[3].empty()) t += "  " + s.words[2] + " = " + s.words[3] + "\n";
  t += "  " + s.words[0] + " " + label + (s.words[2].empty() ? "" : " + " + s.words[2]);
  for (std::size_t k = 6 + n; k < s.words.size(); ++k) t += ", " + s.words[k];
  t += "\n  GOTO " + label + "E\n" + label + ":\n  " + s.words[4] + " ";
  for (std::size_t k = 0; k < n; ++k) t += (k == 0 ? "" : ", ") + s.words[6 + k];
  return t + "\n" + label + "E:";
}

// --- STR and HEXSTR ----------------------------------------------------------------------------

// VAL reads its count of decimal digits (a blank counts as a leading 0, a byte of 0 to 9 as
// that digit), each step ten times the value so far plus the digit, kept to the target's 8 or
// 16 bits; HEXVAL two or four characters "0" to "9" and "A" to "F", the first the highest.
void EvalVal(Env& e, const Stmt& s) {
  const bool hex = s.words[0] == "HEXVAL";
  int room = 0;
  auto at = ArrayByte(e, s.words[1], &room);
  if (!at) return;
  const std::string& t = s.words[2];
  Operand o = Parse(t);
  const Sym* sym = e.find(o.base);
  if (sym == nullptr) { e.undefined("target " + t); return; }
  const bool bareArray = sym->kind == Sym::K::Array && !o.indexed;
  const bool wide = (sym->kind == Sym::K::Word && !o.indexed) || (!hex && bareArray && sym->size == 2);
  int n = hex ? (wide ? 4 : 2) : (wide ? 5 : 3);
  if (!s.words[3].empty()) {
    bool ok = false;
    n = static_cast<int>(ParseNumber(s.words[3], ok));
    if (!ok) {
      const Sym* c = e.find(s.words[3]);
      if (c == nullptr || c->kind != Sym::K::Const) { e.undefined("count " + s.words[3]); return; }
      n = static_cast<int>(ConstValue(e, Parse(s.words[3]), ok));
    }
  }
  if (n > room) { e.undefined("digits past the array"); return; }
  const auto& mem = e.objs[static_cast<std::size_t>(at->first)].bytes;
  long v = 0;
  for (int k = 0; k < n; ++k) {
    const int c = mem[static_cast<std::size_t>(at->second + k)];
    int d = 0;
    if (hex) {
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else { e.undefined("HEXVAL of a character that is no digit"); return; }
      v = v * 16 + d;
    } else {
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c <= 9) d = c;
      else if (c != ' ') { e.undefined("VAL of a character that is no digit"); return; }
      v = (v * 10 + d) & 0xFFFF;
    }
  }
  if (wide && sym->kind == Sym::K::Word) {
    EvalWordAssign(e, Stmt{kWordAssign, {t, std::to_string(v & 0xFFFF)}});
  } else if (sym->kind == Sym::K::Array) {
    auto d = bareArray ? std::optional<std::pair<int, int>>(std::pair<int, int>{sym->obj, sym->off}) : ArrayByte(e, t);
    if (!d) return;
    auto& b = e.objs[static_cast<std::size_t>(d->first)].bytes;
    b[static_cast<std::size_t>(d->second)] = static_cast<int>(v & 0xFF);
    if (wide) b[static_cast<std::size_t>(d->second + 1)] = static_cast<int>((v >> 8) & 0xFF);
  } else {
    WriteByte(e, t, static_cast<int>(v & 0xFF));
  }
  e.clobber();
}

void EvalStr(Env& e, const Stmt& s) {
  if (s.words[0] == "VAL" || s.words[0] == "HEXVAL") { EvalVal(e, s); return; }
  const bool hex = s.words[0] == "HEXSTR";
  int room = 0;
  auto at = ArrayByte(e, s.words[1], &room);
  if (!at) return;
  const bool wide = IsWordName(e, s.words[2]);
  long v = 0;
  if (wide) {
    auto c = CompareValue(e, s.words[2], true);
    if (!c) return;
    v = *c;
  } else {
    auto b = ReadByte(e, s.words[2]);
    if (!b) return;
    v = *b;
  }
  std::vector<int> out;
  if (hex) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int k = wide ? 3 : 1; k >= 0; --k) out.push_back(kHex[(v >> (4 * k)) & 0xF]);
  } else {
    const int mode = s.words[3].empty() ? 1 : std::stoi(s.words[3]);
    const int n = wide ? 5 : 3;
    std::vector<int> d(static_cast<std::size_t>(n));
    long x = v;
    for (int k = n - 1; k >= 0; --k, x /= 10) d[static_cast<std::size_t>(k)] = static_cast<int>(x % 10);
    bool leading = true;
    for (int k = 0; k < n; ++k) {
      const int digit = d[static_cast<std::size_t>(k)];
      if (digit != 0 || k == n - 1) leading = false;
      if (mode == 2) out.push_back(digit);
      else if (mode == 1 && leading) out.push_back(' ');
      else out.push_back('0' + digit);
    }
  }
  if (static_cast<int>(out.size()) > room) { e.undefined("digits past the array"); return; }
  auto& mem = e.objs[static_cast<std::size_t>(at->first)].bytes;
  for (std::size_t k = 0; k < out.size(); ++k) mem[static_cast<std::size_t>(at->second) + k] = out[k];
  e.clobber();
}

std::string RenderStr(const Stmt& s) {
  return "  " + s.words[0] + " " + s.words[1] + ", " + s.words[2] + (s.words[3].empty() ? "" : ", " + s.words[3]);
}

// Each family's evaluators and renderers, after its own marker:
// --- bit destinations

namespace {

// The truth (0 or 1) of a bit destination's source: a bit with its "~"; a constant by its 16
// bits ("~" inverts, "-" is always true); a byte, word or element by its value with its prefix.
std::optional<int> BitTruth(Env& e, const std::string& text) {
  Operand o = Parse(text);
  const Sym* s = o.number ? nullptr : e.find(o.base);
  const bool bit = o.bit >= 0 || (s != nullptr && (s->kind == Sym::K::Bit ||
                                                   (s->kind == Sym::K::Local && s->local_bytes == 0)));
  if (o.number || (s != nullptr && s->kind == Sym::K::Const)) {
    bool ok = false;
    const long c = ConstValue(e, o, ok);
    if (o.prefix == '-') return 1;
    const bool t = c % 65536 != 0;
    return (o.prefix == '~') != t ? 1 : 0;
  }
  if (!bit && s != nullptr && s->kind == Sym::K::Word && !o.indexed) {
    const auto& b = e.objs[static_cast<std::size_t>(s->obj)].bytes;
    long v = b[static_cast<std::size_t>(s->off)] | b[static_cast<std::size_t>(s->off + 1)] << 8;
    if (o.prefix == '~') v = ~v;
    if (o.prefix == '-') v = -v;
    return (v & 0xFFFF) != 0 ? 1 : 0;
  }
  auto v = ReadByte(e, text);
  if (!v) return std::nullopt;
  return *v != 0 ? 1 : 0;
}

void WriteBit(Env& e, const std::string& dst, int v) {
  Operand o = Parse(dst);
  const Sym* s = e.find(o.base);
  if (s == nullptr) { e.undefined("not a bit destination: " + dst); return; }
  int off = s->off;
  int bit = o.bit;
  if (s->kind == Sym::K::Bit && o.bit < 0) {
    bit = s->bit;
  } else if (s->kind == Sym::K::Array && o.indexed && o.bit >= 0) {
    auto i = ElementIndex(e, o, s->size);
    if (!i) return;
    off += *i;
  } else if (s->kind != Sym::K::Byte || o.bit < 0) {
    e.undefined("not a bit destination: " + dst);
    return;
  }
  int& byte = e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(off)];
  byte = (byte & ~(1 << bit)) | ((v & 1) << bit);
}

}  // namespace

void EvalBitAssign(Env& e, const Stmt& s) {
  const std::string& form = s.words[0];
  int v = 0;
  if (form == "F") {
    Call(e, s.words[3], std::vector<std::string>(s.words.begin() + 4, s.words.end()));
    if (!e.defined) return;
    if (!e.params[0]) { e.undefined("function gave no result"); return; }
    v = *e.params[0] != 0 ? 1 : 0;
  } else if (form == "O") {
    auto a = BitTruth(e, s.words[3]);
    auto b = BitTruth(e, s.words[5]);
    if (!a || !b) return;
    const std::string op = Upper(s.words[4]);
    if (op == "AND" || op == "&") v = *a & *b;
    else if (op == "OR" || op == "|") v = *a | *b;
    else v = *a ^ *b;
  } else {
    auto a = BitTruth(e, s.words[3]);
    if (!a) return;
    v = *a;
  }
  // Every form may load through W and the work registers.
  e.clobber();
  // A bit of a local is copied into a global bit and cleared again.
  WriteBit(e, s.words[2].empty() ? s.words[1] : s.words[2], v);
}

std::string RenderBitAssign(const Stmt& s) {
  std::string t = "  " + s.words[1] + " =";
  for (std::size_t i = 3; i < s.words.size(); ++i) {
    t += (s.words[0] == "F" && i > 4 ? ", " : " ") + s.words[i];
  }
  if (!s.words[2].empty()) t += "\n  " + s.words[2] + " = " + s.words[1] + "\n  " + s.words[1] + " = 0";
  return t;
}

// --- one-byte element destinations
namespace {

// x := v for an array element (a constant or a variable index).
void WriteElement(Env& e, const std::string& dst, int v) {
  Operand o = Parse(dst);
  const Sym* s = e.find(o.base);
  if (s == nullptr || s->kind != Sym::K::Array) { e.undefined("not an element destination: " + dst); return; }
  int i = 0;
  if (o.indexed) {
    auto idx = ElementIndex(e, o, s->size);
    if (!idx) return;
    i = *idx;
  }
  e.objs[static_cast<std::size_t>(s->obj)].bytes[static_cast<std::size_t>(s->off + i)] = v & 0xFF;
}

int ByteOperation(const std::string& op, int x, int y) {
  if (op == "+") return x + y;
  if (op == "-") return x - y;
  if (op == "&") return x & y;
  if (op == "|") return x | y;
  if (op == "^") return x ^ y;
  if (op == "&~") return x & ~y;
  if (op == "MIN") return x < y ? y : x;
  if (op == "MAX") return x < y ? x : y;
  if (op == "<<") return y >= 8 ? 0 : x << y;
  if (op == ">>") return y >= 8 ? 0 : x >> y;
  if (op == "*") return x * y;
  if (op == "/") return y == 0 ? 0 : x / y;
  return y == 0 ? x : x % y;
}

}  // namespace

void EvalElementAssign(Env& e, const Stmt& s) {
  const std::string& form = s.words[0];
  int v = 0;
  if (form == "F") {
    Call(e, s.words[2], std::vector<std::string>(s.words.begin() + 3, s.words.end()));
    if (!e.defined) return;
    if (!e.params[0]) { e.undefined("function gave no result"); return; }
    v = *e.params[0];
  } else if (form == "C") {
    const std::optional<int> a = ReadByte(e, s.words[2]);
    if (!a) return;
    v = *a;
  } else if (form == "O") {
    const std::optional<int> a = ReadByte(e, s.words[2]);
    const std::optional<int> b = ReadByte(e, s.words[4]);
    if (!a || !b) return;
    v = ByteOperation(s.words[3], *a, *b);
  } else {
    const std::optional<int> a = ReadByte(e, s.words[3]);
    if (!a) return;
    const int signedA = *a >= 128 ? *a - 256 : *a;
    v = s.words[2] == "ABS" ? (signedA < 0 ? -signedA : signedA) : (signedA < 0 ? 0xFF : signedA > 0 ? 1 : 0);
  }
  e.clobber();
  WriteElement(e, s.words[1], v & 0xFF);
}

std::string RenderElementAssign(const Stmt& s) {
  if (s.words[0] == "F") {
    return "  " + s.words[1] + " = " + s.words[2] + (s.words.size() > 3 ? " " + JoinArgs(s.words, 3) : "");
  }
  std::string t = "  " + s.words[1] + " =";
  for (std::size_t i = 2; i < s.words.size(); ++i) t += " " + s.words[i];
  return t;
}
// --- words held in arrays
// The array's first two bytes stand as a word of their own for the statement: every name() of
// the line is read and written through it.
void EvalArrayWordAssign(Env& e, const Stmt& s) {
  const std::string& dst = s.words[0];
  const std::string name = dst.substr(0, dst.size() - 2);
  const Sym* a = e.find(name);
  if (a == nullptr || a->kind != Sym::K::Array || a->size < 2) {
    e.undefined("not an array of two bytes: " + dst);
    return;
  }
  const std::string pair = "__ARRAYWORD";
  Sym w;
  w.kind = Sym::K::Word;
  w.obj = a->obj;
  w.off = a->off;
  e.globals[pair] = w;
  Stmt t = s;
  for (std::string& word : t.words) {
    const std::size_t at = word.find(dst);
    if (at != std::string::npos && at + dst.size() == word.size()) word = word.substr(0, at) + pair;
  }
  t.kind = kWordAssign;
  EvalWordAssign(e, t);
  e.globals.erase(pair);
}
// --- PULSIN, PULSOUT, PWM, COUNT, RCTIME, ANALOGIN
// words: the line before (a pin's level, or ""), the statement, the variable it writes ("" for
// none), "B" or "W", and the value it writes there.
void EvalPulses(Env& e, const Stmt& s) {
  e.clobber();
  if (s.words[2].empty()) return;
  const int v = std::stoi(s.words[4]);
  if (s.words[3] == "W") {
    WriteWord(e, s.words[2], v);
  } else {
    WriteByte(e, s.words[2], v);
  }
}

std::string RenderPulses(const Stmt& s) {
  std::string t;
  if (!s.words[0].empty()) t += "  " + s.words[0] + "\n";
  return t + "  " + s.words[1];
}
// --- SEROUT, SERIN, FREQOUT, SOUND
// SEROUT, FREQOUT and SOUND only drive a pin; SERIN in a generated program has no partner, so
// its time-out runs out and its target keeps its value. The work registers hold their counters.
void EvalSerialTones(Env& e, const Stmt&) { e.clobber(); }
// --- SHIFTOUT, SHIFTIN, I2C, 1-Wire
// With nothing on their lines: SHIFTIN reads the level latched on its data pin in every bit,
// the 1-Wire reads the 0 their own pull low latched; the others change no variable. All leave
// their counters in the work registers.
void EvalBuses(Env& e, const Stmt& s) {
  e.clobber();
  const std::string& kw = s.words[0];
  auto store = [&](const std::string& dst, long v) {
    const Sym* sym = e.find(dst);
    if (sym != nullptr && sym->kind == Sym::K::Word) {
      WriteWord(e, dst, v & 0xFFFF);
    } else {
      WriteByte(e, dst, static_cast<int>(v & 0xFF));
    }
  };
  if (kw == "SHIFTIN") {
    const int bits = s.words[5].empty() ? 8 : std::stoi(s.words[5]);
    store(s.words[4], s.words[7] == "HIGH" ? (1L << bits) - 1 : 0);
  } else if ((kw == "OWRESET" && s.words.size() > 2) || kw == "OWRDBYTE") {
    store(s.words[2], 0);
  } else if (kw == "OWRDBIT") {
    const Sym* t = e.find(s.words[2]);
    if (t == nullptr || t->kind != Sym::K::Bit) { e.undefined("OWRDBIT without a bit"); return; }
    e.objs[static_cast<std::size_t>(t->obj)].bytes[static_cast<std::size_t>(t->off)] &= ~(1 << t->bit);
  }
}

std::string RenderBuses(const Stmt& s) {
  const std::string& kw = s.words[0];
  if (kw == "I2CSPEED") return "  I2CSPEED " + s.words[1];
  if (kw == "SHIFTOUT" || kw == "SHIFTIN") {
    std::string t;
    if (kw == "SHIFTIN") t = "  " + s.words[7] + " " + s.words[1] + "\n";
    t += "  " + kw + " " + s.words[1] + ", " + s.words[2] + ", " + s.words[3] + ", " + s.words[4];
    if (!s.words[5].empty()) t += " \\ " + s.words[5];
    if (!s.words[6].empty()) t += ", " + s.words[6];
    return t;
  }
  if (kw == "I2CSTART" || kw == "I2CSTOP") {
    // SCL is the bit above SDA.
    std::string scl = s.words[1];
    scl.back() = static_cast<char>(scl.back() + 1);
    return "  HIGH " + scl + "\n  " + kw + " " + s.words[1];
  }
  return "  " + kw + " " + JoinArgs(s.words, 1);
}

}  // namespace detail
}  // namespace vgen
