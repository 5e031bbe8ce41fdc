// The generator: programs drawn from a seed, the statement table, and a program's text. See
// README.md in this folder for how a statement joins the table below.
#include "gen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "gen_internal.hpp"

namespace vgen {
namespace detail {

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
  std::set<std::pair<int, int>> main_port_modes;  // port registers the main body wrote so far
  bool nested_calls = true;             // routines may call routines (the call stack has room)
  int next_label = 0;                   // the number of the next BRANCH or ON block's labels
  int labels = 0;                       // label numbers given to IF jumps so far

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
  // The work registers that hold known values may be passed on, in any place of the list; W
  // may be set to a constant by the statement before the call, then passed and used as an
  // element index anywhere in the list (a constant keeps the work registers as they are).
  int known = g.params_known;
  if (known == 0 && g.rng.chance(30)) {
    // Work registers set by the statements before, to be passed on.
    known = g.rng.range(2, 3);
    for (int n = 1; n <= known; ++n) {
      out.push_back(Stmt{kCopy, {"__PARAM" + std::to_string(n), NumberText(g.rng, BoundaryValue(g.rng, false) & 0xFF)}});
    }
  }
  bool params_ok = known > 0;
  int w_index = -1;
  if (g.rng.chance(30)) {
    w_index = g.rng.below(20);
    out.push_back(Stmt{kCopy, {"W", std::to_string(w_index)}});
    w_used = true;
  }
  while (bytes < want) {
    int room = want - bytes;
    int k = g.rng.below(9);
    if (params_ok && g.rng.chance(45)) {
      args.push_back(BytePrefix(g.rng) + "__PARAM" + std::to_string(g.rng.range(1, known)));
      ++bytes;
      continue;
    }
    // W among work registers: the loads of the others go through W.
    if (params_ok && w_index >= 0 && g.rng.chance(30)) {
      args.push_back(BytePrefix(g.rng) + "W");
      ++bytes;
      continue;
    }
    if (k == 8 && w_index >= 0) {
      std::vector<std::pair<std::string, int>> reach;
      for (const auto& a : g.arrays) {
        if (a.second > w_index) reach.push_back(a);
      }
      args.push_back(reach.empty() || g.rng.chance(30) ? BytePrefix(g.rng) + "W" : g.rng.pick(reach).first + "(W)");
      ++bytes;
      continue;
    }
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
      // W goes first: setting it is the statement before the call, which may go through the
      // work registers.
      out.push_back(Stmt{kCopy, {"W", ByteSource(g, out)}});
      args.push_back("W");
      w_used = true;
      params_ok = false;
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
// The storage a name stands for: word halves and elements are their variable's, aliases their
// target's.
std::string Root(const GenCtx& g, std::string name) {
  std::size_t paren = name.find('(');
  if (paren != std::string::npos) name.erase(paren);
  for (const char* half : {"_LSB", "_MSB"}) {
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == half) name.erase(name.size() - 4);
  }
  for (int guard = 0; guard < 16; ++guard) {
    bool moved = false;
    for (const Decl& d : g.p.decls) {
      if (Upper(d.name) == Upper(name) && (d.kind == Decl::Kind::Alias || d.kind == Decl::Kind::ByteAt)) {
        name = d.target;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return Upper(name);
}

// The value of a declared constant, as the evaluator computes it.
std::optional<long> ConstOf(const GenCtx& g, const std::string& name, int depth = 0) {
  if (depth > 16) return std::nullopt;
  for (const Decl& d : g.p.decls) {
    if (Upper(d.name) != Upper(name) || (d.kind != Decl::Kind::Con && d.kind != Decl::Kind::Wcon)) continue;
    const std::string& v = d.target;
    bool ok = false;
    if (v.find(' ') != std::string::npos) {
      return EvalExpression(v, [&](const std::string& n) { return ConstOf(g, n, depth + 1); });
    }
    if (v[0] == '-') return -ParseNumber(v.substr(1), ok);
    return ParseNumber(v, ok);
  }
  return std::nullopt;
}

// Byte variables that are whole bytes (no word halves) and not the given storages.
std::vector<std::string> FreeBytes(const GenCtx& g, const std::set<std::string>& taken) {
  std::vector<std::string> out;
  for (const std::string& b : g.byte_dsts) {
    if (taken.count(Root(g, b)) == 0) out.push_back(b);
  }
  return out;
}

// A FOR loop over a byte, a word, an element or an array's first two bytes, with a body that
// copies the control. It ends by construction: a byte control steps by at least 1 and ends when
// its step carries; a 16-bit one steps by at least 128, or runs a counted number of passes.
bool ProduceFor(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  std::vector<std::string> arrays2;
  for (const auto& a : g.arrays) {
    if (a.second >= 2) arrays2.push_back(a.first);
  }
  int kind = rng.below(4);  // byte, word, element, two bytes of an array
  if (kind == 1 && g.words.empty()) kind = 0;
  if (kind == 2 && g.arrays.empty()) kind = 0;
  if (kind == 3 && arrays2.empty()) kind = 0;
  std::vector<std::string> bytes;
  for (const std::string& b : g.byte_dsts) bytes.push_back(b);
  if (kind == 0 && bytes.empty()) return false;
  std::string ctl;
  switch (kind) {
    case 0: ctl = rng.pick(bytes); break;
    case 1: ctl = rng.pick(g.words); break;
    case 2: {
      const auto& a = rng.pick(g.arrays);
      ctl = a.first + "(" + std::to_string(rng.below(a.second)) + ")";
      break;
    }
    default: ctl = rng.pick(arrays2) + "()"; break;
  }
  const bool wide = kind == 1 || kind == 3;
  std::set<std::string> taken{Root(g, ctl)};
  std::vector<std::string> setups;
  auto setByte = [&](int lo, int hi) -> std::string {
    std::vector<std::string> free = FreeBytes(g, taken);
    if (free.empty()) return "";
    std::string v = rng.pick(free);
    taken.insert(Root(g, v));
    setups.push_back(v);
    setups.push_back(std::to_string(rng.range(lo, hi)));
    return v;
  };
  auto literal = [&](bool w) -> std::string {
    if (rng.chance(15)) return "-" + std::to_string(rng.range(1, w ? 300 : 128));
    long v = BoundaryValue(rng, w);
    return w ? NumberText(rng, v) : std::to_string(v);
  };
  const bool up = rng.chance(55);
  // The step.
  std::string step;
  bool counted = false;  // a 16-bit loop with a small step: start and end are literals
  if (!wide) {
    if (rng.chance(30)) {
      step = setByte(1, 255);
      if (step.empty()) step = std::to_string(rng.range(1, 255));
    } else {
      static const std::vector<int> kSteps = {1, 1, 1, 2, 3, 7, 10, 127, 128, 255};
      step = std::to_string(rng.pick(kSteps));
    }
  } else if (rng.chance(40)) {
    counted = true;
    static const std::vector<int> kSmall = {1, 1, 2, 3, 7, 10, 100};
    step = std::to_string(rng.pick(kSmall));
  } else if (rng.chance(25)) {
    step = setByte(128, 255);
    if (step.empty()) step = "128";
  } else {
    static const std::vector<long> kBig = {128, 255, 256, 300, 1000, 4660, 32767, 32768, 65535};
    step = NumberText(rng, rng.pick(kBig));
  }
  // The start and the end.
  auto value = [&](bool isEnd) -> std::string {
    for (;;) {
      int k = rng.below(6);
      if (counted) k = 0;
      if (k <= 1) return literal(wide);
      if (k == 2) {
        std::vector<std::string> free = FreeBytes(g, taken);
        if (!free.empty()) return rng.pick(free);
      }
      if (k == 3 && !g.arrays.empty()) {
        const auto& a = rng.pick(g.arrays);
        std::string e = a.first + "(" + std::to_string(rng.below(a.second)) + ")";
        if (taken.count(Root(g, e)) == 0) return e;
      }
      if (k == 4 && kind == 1) {
        std::vector<std::string> ws;
        for (const std::string& w : g.words) {
          if (taken.count(Root(g, w)) == 0) ws.push_back(w);
        }
        if (!ws.empty()) return rng.pick(ws);
      }
      if (k == 5 && kind == 1 && !g.consts.empty() && !counted) {
        // A constant the word's code can hold.
        std::string c = rng.pick(g.consts);
        std::optional<long> v = ConstOf(g, c);
        if (v && *v >= -65536 && *v <= 65535) return c;
      }
      if (k == 5 && !isEnd && rng.chance(30)) return ctl;
    }
  };
  std::string start = value(false);
  std::string end = value(true);
  if (counted) {
    // Few passes: the distance over the step stays small.
    bool ok = false;
    long st = ParseNumber(start[0] == '-' ? start.substr(1) : start, ok);
    if (start[0] == '-') st = -st;
    long en = ParseNumber(end[0] == '-' ? end.substr(1) : end, ok);
    if (end[0] == '-') en = -en;
    long distance = ((up ? en - st : st - en) % 65536 + 65536) % 65536;
    if (distance / std::stol(step) > 400) return false;
  }
  std::string dst;
  if (rng.chance(70)) {
    std::set<std::string> avoid = taken;
    for (const std::string& x : {start, end, step}) avoid.insert(Root(g, x));
    std::vector<std::string> free = FreeBytes(g, avoid);
    if (!free.empty()) dst = rng.pick(free);
  }
  if (!up) step = "-" + step;
  else if (step == "1" && rng.chance(50)) step = "";
  Stmt s{kFor, {ctl, start, end, step, dst}};
  for (const std::string& x : setups) s.words.push_back(x);
  out.push_back(s);
  return true;
}

// The routines that ON ... GOSUB may call: SUBs and FUNCs that take no arguments (the line
// passes none and sets no count), later than the routine being written.
std::vector<std::string> GosubTargets(const GenCtx& g) {
  std::vector<std::string> out;
  if (g.routine_index >= 0 && !g.nested_calls) return out;
  for (int i = g.routine_index + 1; i < static_cast<int>(g.p.routines.size()); ++i) {
    const Routine& r = g.p.routines[static_cast<std::size_t>(i)];
    if (r.kind != Routine::Kind::Label && r.max_args == 0) out.push_back(r.name);
  }
  return out;
}

// BRANCH, ON ... GOTO and ON x = ... GOTO over a few labels, each writing its own value; ON ...
// GOSUB and ON x = ... GOSUB over routines.
bool ProduceBranch(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  if (g.byte_dsts.empty()) return false;
  const std::vector<std::string> routines = GosubTargets(g);
  if (!routines.empty() && rng.chance(40)) {
    // words as for GOTO, with the routines' names in the labels' places.
    const bool compare = rng.chance(50);
    const int n = rng.range(compare ? 1 : 2, 4);
    std::string x;
    std::string set;
    if (compare && !g.words.empty() && rng.chance(40)) {
      x = rng.pick(g.words);
    } else {
      x = rng.pick(g.byte_dsts);
      if (rng.chance(70)) set = std::to_string(rng.chance(80) ? rng.below(n + 1) : 255);
    }
    const bool wordControl = std::find(g.words.begin(), g.words.end(), x) != g.words.end();
    std::vector<std::string> bytes = FreeBytes(g, {});
    Stmt s{kBranch, {compare ? "=GOSUB" : "GOSUB", std::to_string(g.next_label++), x, "", set, ""}};
    for (int k = 0; k < n; ++k) {
      if (compare) {
        int pick = rng.below(4);
        if (pick == 0 && !bytes.empty()) s.words.push_back(rng.pick(bytes));
        else if (pick == 1 && wordControl) s.words.push_back(NumberText(rng, BoundaryValue(rng, true)));
        else if (pick == 2) s.words.push_back("-" + std::to_string(rng.range(1, 128)));
        else s.words.push_back(std::to_string(rng.below(6)));
      }
      s.words.push_back(rng.pick(routines));
    }
    out.push_back(s);
    return true;
  }
  const int form = rng.below(3);
  std::string x;
  std::string set;
  // BRANCH and ON ... GOTO take at least two labels.
  const int n = rng.range(form < 2 ? 2 : 1, 4);
  if (form < 2) {
    x = rng.pick(g.byte_dsts);
    if (rng.chance(70)) set = std::to_string(rng.chance(80) ? rng.below(n + 1) : 255);
  } else if (!g.words.empty() && rng.chance(40)) {
    x = rng.pick(g.words);
  } else {
    x = rng.pick(g.byte_dsts);
    if (rng.chance(60)) set = std::to_string(rng.below(6));
  }
  const bool wordControl = std::find(g.words.begin(), g.words.end(), x) != g.words.end();
  std::vector<std::string> bytes = FreeBytes(g, {});
  std::string dst = rng.pick(g.byte_dsts);
  Stmt s{kBranch, {form == 0 ? "BRANCH" : form == 1 ? "ON" : "=", std::to_string(g.next_label++), x, dst, set,
                   std::to_string(rng.below(256))}};
  for (int k = 0; k < n; ++k) {
    if (form == 2) {
      std::string c;
      int pick = rng.below(4);
      if (pick == 0 && !bytes.empty()) {
        c = rng.pick(bytes);
      } else if (pick == 1 && wordControl) {
        c = NumberText(rng, BoundaryValue(rng, true));
      } else if (pick == 2) {
        c = "-" + std::to_string(rng.range(1, 128));
      } else {
        c = std::to_string(rng.below(6));
      }
      s.words.push_back(c);
    }
    s.words.push_back(std::to_string(rng.below(256)));
  }
  out.push_back(s);
  return true;
}

bool ProduceRem(GenCtx&, std::vector<Stmt>& out) {
  out.push_back(Stmt{kRem, {"a remark"}});
  return true;
}

// RANDOM on a byte seed with a byte result or none, or on a word seed, with a word result or none.
bool ProduceRandom(GenCtx& g, std::vector<Stmt>& out) {
  const bool word = !g.words.empty() && g.rng.chance(40);
  const std::vector<std::string>& from = word ? g.words : g.byte_dsts;
  if (from.empty()) return false;
  Stmt st{kRandom, {g.rng.pick(from)}};
  if (g.rng.chance(60)) st.words.push_back(g.rng.pick(from));
  out.push_back(st);
  return true;
}

// A list value of LOOKUP or LOOKDOWN into a byte: a byte variable or a constant one byte holds
// (written with a sign or a complement now and then).
std::string ListValue(GenCtx& g) {
  if (g.rng.chance(30)) return g.rng.pick(g.byte_dsts);
  long v = BoundaryValue(g.rng, false);
  switch (g.rng.below(5)) {
    case 0: return "-" + NumberText(g.rng, v == 0 ? 1 : v);
    case 1: return "~" + NumberText(g.rng, v);
    default: return NumberText(g.rng, v);
  }
}

// LOOKUP index, values, target and LOOKDOWN value, values, target, all bytes. The index is set
// first to a position in the list or just past it, sometimes anywhere.
bool ProduceLookup(GenCtx& g, std::vector<Stmt>& out, int kind) {
  if (g.byte_dsts.empty()) return false;
  const int n = g.rng.range(1, 6);
  Stmt st{kind, {g.rng.pick(g.byte_dsts)}};
  for (int k = 0; k < n; ++k) st.words.push_back(ListValue(g));
  if (kind == kLookup && g.rng.chance(70)) out.push_back(Stmt{kCopy, {st.words[0], std::to_string(g.rng.range(0, n))}});
  if (kind == kLookdown && g.rng.chance(60)) out.push_back(Stmt{kCopy, {st.words[0], st.words[static_cast<std::size_t>(g.rng.range(1, n))]}});
  st.words.push_back(g.rng.pick(g.byte_dsts));
  out.push_back(st);
  return true;
}
bool ProduceLookupByte(GenCtx& g, std::vector<Stmt>& out) { return ProduceLookup(g, out, kLookup); }
bool ProduceLookdownByte(GenCtx& g, std::vector<Stmt>& out) { return ProduceLookup(g, out, kLookdown); }

// ---- the device statements ----------------------------------------------------------------

// The ports of the chip, and the pins of a port (port A has 4 except on the SX52).
std::string Ports(const Program& p) { return p.big() ? "ABCDE" : p.device == "SX28" ? "ABC" : "AB"; }
int PinsOf(const Program& p, char port) { return port == 'A' && p.device != "SX52" ? 4 : 8; }

std::string PinName(GenCtx& g, char port) {
  return std::string("R") + port + "." + std::to_string(g.rng.below(PinsOf(g.p, port)));
}

// HIGH, LOW, TOGGLE of a pin, a port, a byte or a bit; INPUT, OUTPUT, REVERSE of a pin or a port.
bool ProducePin(GenCtx& g, std::vector<Stmt>& out) {
  static const std::vector<std::string> kLevels = {"HIGH", "LOW", "TOGGLE"};
  static const std::vector<std::string> kAll = {"HIGH", "LOW", "TOGGLE", "INPUT", "OUTPUT", "REVERSE"};
  const std::string ports = Ports(g.p);
  const char port = ports[static_cast<std::size_t>(g.rng.below(static_cast<int>(ports.size())))];
  switch (g.rng.below(4)) {
    case 0: out.push_back(Stmt{kPin, {g.rng.pick(kAll), PinName(g, port)}}); return true;
    case 1: out.push_back(Stmt{kPin, {g.rng.pick(kAll), std::string("R") + port}}); return true;
    case 2:
      if (g.byte_dsts.empty()) return false;
      out.push_back(Stmt{kPin, {g.rng.pick(kLevels), g.rng.pick(g.byte_dsts)}});
      return true;
    default:
      if (g.bits.empty()) return false;
      out.push_back(Stmt{kPin, {g.rng.pick(kLevels), g.rng.pick(g.bits)}});
      return true;
  }
}

// Short waits only (the checker's run has a cycle limit), in the main body.
bool ProducePause(GenCtx& g, std::vector<Stmt>& out) {
  if (g.routine_index >= 0) return false;
  switch (g.rng.below(6)) {
    case 0: out.push_back(Stmt{kPause, {"PAUSE", std::to_string(g.rng.below(2))}}); return true;
    case 1: out.push_back(Stmt{kPause, {"PAUSE", "0 . " + std::to_string(g.rng.range(1, 9))}}); return true;
    case 2: out.push_back(Stmt{kPause, {"PAUSEUS", std::to_string(g.rng.pick(std::vector<int>{0, 1, 2, 10, 255, 256, 300}))}}); return true;
    default: {
      if (g.byte_dsts.empty()) return false;
      const std::string x = g.rng.pick(g.byte_dsts);
      static const std::vector<std::string> kForms = {"#", "# , 0", "# * 3", "2 * #", "1 * #"};
      std::string form = g.rng.pick(kForms);
      form.replace(form.find('#'), 1, x);
      out.push_back(Stmt{kPause, {"PAUSEUS", form}});
      return true;
    }
  }
}

// PULLUP, SCHMITT, CMOS and TTL of a whole port (and on the big chips of a pin of a port whose
// register the main body wrote before, so that its value is known).
bool ProducePortMode(GenCtx& g, std::vector<Stmt>& out) {
  static const std::vector<std::string> kKeywords = {"PULLUP", "SCHMITT", "CMOS", "TTL"};
  const std::string kw = g.rng.pick(kKeywords);
  std::string ports = Ports(g.p);
  if (kw == "SCHMITT") ports.erase(0, 1);  // port A has no Schmitt trigger
  const char port = ports[static_cast<std::size_t>(g.rng.below(static_cast<int>(ports.size())))];
  const int mode = kw == "PULLUP" ? 0x0E : kw == "SCHMITT" ? 0x0C : 0x0D;
  const std::pair<int, int> reg{port - 'A', g.p.big() ? mode | 0x10 : mode};
  const std::string value = g.rng.chance(50) ? "" : std::to_string(g.rng.below(2));
  // A routine may never be called: only what the main body wrote before is known there.
  const bool main = g.routine_index < 0;
  if (main && g.p.big() && g.main_port_modes.count(reg) != 0 && g.rng.chance(60)) {
    out.push_back(Stmt{kPortMode, {kw, PinName(g, port), value}});
  } else {
    out.push_back(Stmt{kPortMode, {kw, std::string("R") + port, value}});
  }
  if (main) {
    g.main_port_modes.insert(reg);
    g.written_modes.insert(reg);
  }
  return true;
}

// ---- PUTBIT and SWAP on bytes ----------------------------------------------------------------

// The byte variables a bit or byte statement may change in place: global bytes and word halves.
std::vector<std::string> InPlaceBytes(const GenCtx& g) {
  std::vector<std::string> out;
  for (const std::string& d : g.byte_dsts) {
    if (Upper(d) == "W" || d.rfind("__", 0) == 0) continue;
    if (std::find(g.locals.begin(), g.locals.end(), d) != g.locals.end()) continue;
    if (ModeRegister(d, false).first >= 0 || ModeRegister(d, true).first >= 0) continue;
    out.push_back(d);
  }
  return out;
}

// PUTBIT v, b, x: b a constant 0 to 7; x 0, 1 or 2, or a byte variable holding any value.
bool ProducePutBit(GenCtx& g, std::vector<Stmt>& out) {
  std::vector<std::string> vs = InPlaceBytes(g);
  if (vs.empty()) return false;
  std::string x = g.rng.chance(50) ? std::to_string(g.rng.below(3)) : g.rng.pick(vs);
  out.push_back(Stmt{kPutBit, {g.rng.pick(vs), std::to_string(g.rng.below(8)), x}});
  return true;
}

// GETBIT v, b, t: a constant bit 0 to 7 of a byte into a global bit.
bool ProduceGetBit(GenCtx& g, std::vector<Stmt>& out) {
  std::vector<std::string> vs = InPlaceBytes(g);
  std::vector<std::string> ts;
  for (const std::string& t : g.bits) {
    if (std::find(g.locals.begin(), g.locals.end(), t) == g.locals.end()) ts.push_back(t);
  }
  if (vs.empty() || ts.empty()) return false;
  out.push_back(Stmt{kGetBit, {g.rng.pick(vs), std::to_string(g.rng.below(8)), g.rng.pick(ts)}});
  return true;
}

// SWAP a (its nibbles) or SWAP a, b.
bool ProduceSwap(GenCtx& g, std::vector<Stmt>& out) {
  std::vector<std::string> vs = InPlaceBytes(g);
  if (vs.empty()) return false;
  if (g.rng.chance(50)) {
    out.push_back(Stmt{kSwap, {g.rng.pick(vs)}});
  } else {
    out.push_back(Stmt{kSwap, {g.rng.pick(vs), g.rng.pick(vs)}});
  }
  return true;
}

bool ProduceCompare(GenCtx& g, std::vector<Stmt>& out) {
  if (!g.byte_dsts.empty() && g.rng.chance(40)) {
    out.push_back(Stmt{kCompare, {"COMPARE", g.rng.pick(g.byte_dsts)}});
  } else {
    out.push_back(Stmt{kCompare, {"COMPARE", std::to_string(g.rng.below(3))}});
  }
  return true;
}

// TIMER1 and TIMER2 (SX48 and SX52): R1, R2 and PWM with its period, from constants, bytes and
// words.
bool ProduceTimer(GenCtx& g, std::vector<Stmt>& out) {
  if (!g.p.big()) return false;
  auto value = [&]() -> std::string {
    int r = g.rng.below(3);
    if (r == 0 && !g.byte_dsts.empty()) return g.rng.pick(g.byte_dsts);
    if (r == 1 && !g.words.empty()) return g.rng.pick(g.words);
    return std::to_string(BoundaryValue(g.rng, true) & 0xFFFF);
  };
  const std::string timer = g.rng.chance(50) ? "TIMER1" : "TIMER2";
  switch (g.rng.below(3)) {
    case 0: out.push_back(Stmt{kTimer, {timer, "R1", value()}}); break;
    case 1: out.push_back(Stmt{kTimer, {timer, "R2", value()}}); break;
    default: out.push_back(Stmt{kTimer, {timer, "PWM", value(), value()}}); break;
  }
  return true;
}

// The name a variable's storage is declared under, upper-cased: an alias or a BYTE @ followed
// to what it names, a word half ("vl2_LSB" of "vl2 VAR vw0") as that half of the word's name.
std::string CanonicalName(const GenCtx& g, std::string n) {
  std::string half;
  for (const char* h : {"_LSB", "_MSB"}) {
    if (n.size() > 4 && Upper(n.substr(n.size() - 4)) == h) {
      half = h;
      n.erase(n.size() - 4);
    }
  }
  for (int hop = 0; hop < 4; ++hop) {
    bool moved = false;
    for (const Decl& d : g.p.decls) {
      if ((d.kind == Decl::Kind::Alias || d.kind == Decl::Kind::ByteAt) && Upper(d.name) == Upper(n)) {
        n = d.target;
        moved = true;
        break;
      }
    }
    if (!moved) break;
  }
  return Upper(n) + half;
}

// A byte operand of an operator (no prefix: the first operand takes none): a byte, W (wantW),
// an element, a constant; bits when `bits`.
std::string OperatorOperand(GenCtx& g, std::vector<Stmt>& out, bool bits, bool constants, bool& wantW) {
  for (;;) {
    switch (g.rng.below(6)) {
      case 0:
        if (constants) return NumberText(g.rng, BoundaryValue(g.rng, false));
        break;
      case 1: case 2:
        if (!g.byte_srcs.empty()) return g.rng.pick(g.byte_srcs);
        break;
      case 3:
        wantW = true;
        return "W";
      case 4:
        if (!g.arrays.empty()) return ElementSource(g, g.rng.pick(g.arrays), out);
        break;
      case 5:
        if (bits && !g.bits.empty()) return g.rng.pick(g.bits);
        if (bits && !g.arrays.empty()) {
          return ElementSource(g, g.rng.pick(g.arrays), out) + "." + std::to_string(g.rng.below(8));
        }
        break;
    }
  }
}

// W's value for an operator that reads it: a byte or a constant, so that no element index set
// for the operands changes after them.
std::string WSource(GenCtx& g) {
  if (!g.byte_srcs.empty() && g.rng.chance(60)) return g.rng.pick(g.byte_srcs);
  return NumberText(g.rng, BoundaryValue(g.rng, false));
}

// x = a op b for a byte or W, with every operator of the byte group.
bool ProduceByteOperator(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.empty()) return false;
  static const char* const kOps[] = {"+", "-", "&", "|", "^", "&~", "MIN", "MAX", "<<", ">>", "*", "/", "//"};
  const std::string op = kOps[g.rng.below(13)];
  const bool bits = op == "+" || op == "-";
  const bool shift = op == "<<" || op == ">>";
  // A constant divisor of 0 is an error of the line, not a program.
  const bool divide = op == "/" || op == "//";
  bool wantW = false;
  std::vector<Stmt> setup;
  std::string a = OperatorOperand(g, setup, bits, true, wantW);
  std::string b;
  for (int tries = 0;; ++tries) {
    // b's element index must not be the variable that a's element index is held in.
    std::vector<Stmt> bSetup;
    bool bW = false;
    b = shift && g.rng.chance(50) ? std::to_string(g.rng.below(10))
                                  : OperatorOperand(g, bSetup, bits, !shift && !divide, bW);
    bool clash = false;
    for (const Stmt& x : bSetup) {
      // Root: an alias's halves are its word's (vl_LSB is vw_LSB when vl names vw).
      for (const Stmt& y : setup) clash = clash || Root(g, x.words[0]) == Root(g, y.words[0]);
    }
    if (!clash) {
      setup.insert(setup.end(), bSetup.begin(), bSetup.end());
      wantW = wantW || bW;
      break;
    }
    if (tries == 5) {
      b = std::to_string(g.rng.below(10) + 1);
      break;
    }
  }
  if (bits && g.rng.chance(30) && std::find(g.bits.begin(), g.bits.end(), b) != g.bits.end()) b = "~" + b;
  if (!shift && !divide && g.rng.chance(15)) {
    // A prefixed constant as b takes the prefix into its value.
    b = (g.rng.chance(50) ? "-" : "~") + NumberText(g.rng, BoundaryValue(g.rng, false));
  }
  std::string dst = g.rng.chance(25) ? "W" : g.rng.pick(g.byte_dsts);
  if (g.rng.chance(20) && a != "W" && std::find(g.byte_dsts.begin(), g.byte_dsts.end(), a) != g.byte_dsts.end()) {
    dst = a;  // in place
  }
  out.insert(out.end(), setup.begin(), setup.end());
  if (wantW) out.push_back(Stmt{kCopy, {"W", WSource(g)}});
  out.push_back(Stmt{kByteOperator, {dst, a, op, b}});
  return true;
}

// x = ABS a or SGN a.
bool ProduceByteUnary(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.empty()) return false;
  bool wantW = false;
  std::vector<Stmt> setup;
  std::string a = OperatorOperand(g, setup, false, false, wantW);
  out.insert(out.end(), setup.begin(), setup.end());
  if (wantW) out.push_back(Stmt{kCopy, {"W", WSource(g)}});
  out.push_back(Stmt{kByteUnary, {g.rng.chance(25) ? "W" : g.rng.pick(g.byte_dsts), g.rng.chance(50) ? "ABS" : "SGN", a}});
  return true;
}

// INC or DEC of a byte or W.
bool ProduceStep(GenCtx& g, std::vector<Stmt>& out) {
  std::string x;
  // The evaluator writes no element, so elements are left to the execution tests.
  if (g.rng.chance(50)) {
    if (g.byte_dsts.empty()) return false;
    x = g.rng.pick(g.byte_dsts);
  } else {
    out.push_back(Stmt{kCopy, {"W", ByteSource(g, out)}});
    x = "W";
  }
  out.push_back(Stmt{kStep, {g.rng.chance(50) ? "INC" : "DEC", x}});
  return true;
}

// An assignment to a word: a copy, a byte pair, an operator, ABS or SGN, over words, bytes,
// elements with a constant index, bits and constants.
bool ProduceWordAssign(GenCtx& g, std::vector<Stmt>& out) {
  if (g.words.empty()) return false;
  const std::string dst = g.rng.pick(g.words);
  enum Pool { kWordArg, kByteArg, kElementArg, kBitArg, kConstArg };
  auto arg = [&](std::vector<Pool> pools, bool prefixes, bool nonzero, bool small) -> std::string {
    for (;;) {
      switch (g.rng.pick(pools)) {
        case kWordArg:
          if (g.rng.chance(20)) return dst;
          return (prefixes && g.rng.chance(30) ? (g.rng.chance(50) ? "-" : "~") : "") + g.rng.pick(g.words);
        case kByteArg:
          if (g.byte_srcs.empty()) break;
          return (prefixes && g.rng.chance(25) ? "-" : "") + g.rng.pick(g.byte_srcs);
        case kElementArg: {
          if (g.arrays.empty()) break;
          const auto& a = g.rng.pick(g.arrays);
          return (prefixes && g.rng.chance(25) ? "-" : "") + a.first + "(" + std::to_string(g.rng.below(a.second)) + ")";
        }
        case kBitArg:
          if (g.bits.empty()) break;
          return (g.rng.chance(30) ? "~" : "") + g.rng.pick(g.bits);
        case kConstArg: {
          if (small) return std::to_string(g.rng.below(20));
          if (!nonzero && !g.consts.empty() && g.rng.chance(30)) return g.rng.pick(g.consts);
          long v = BoundaryValue(g.rng, true);
          if (nonzero && v == 0) v = 7;
          const std::string pre = !nonzero && g.rng.chance(20) ? (g.rng.chance(50) ? "-" : "~") : "";
          return pre + NumberText(g.rng, v);
        }
      }
    }
  };
  const int form = g.rng.below(10);
  if (form < 2) {
    out.push_back(Stmt{kWordAssign, {dst, arg({kWordArg, kByteArg, kElementArg, kBitArg, kConstArg}, true, false, false)}});
    return true;
  }
  if (form == 2) {
    out.push_back(Stmt{kWordAssign, {dst, g.rng.chance(50) ? "ABS" : "SGN",
                                     arg({kWordArg, kByteArg, kElementArg}, false, false, false)}});
    return true;
  }
  if (form == 3) {
    out.push_back(Stmt{kWordAssign, {dst, arg({kByteArg, kElementArg, kConstArg}, true, false, false), ",",
                                     arg({kByteArg, kElementArg, kConstArg}, true, false, false)}});
    return true;
  }
  static const std::vector<std::string> kOps = {"+", "-", "&", "|", "^", "&~", "<<", ">>", "MIN", "MAX",
                                                "*", "*/", "**", "/", "//"};
  const std::string op = g.rng.pick(kOps);
  const bool bits = op == "+" || op == "-" || op == "&" || op == "|" || op == "^";
  const bool arith = op == "*" || op == "*/" || op == "**" || op == "/" || op == "//";
  std::string a;
  if (op == "&~") {
    a = g.rng.chance(50) ? dst : arg({kByteArg, kElementArg, kConstArg}, false, false, false);
  } else {
    a = arg({kWordArg, kByteArg, kElementArg, kConstArg}, false, false, false);
  }
  std::vector<Pool> second = {kWordArg, kByteArg, kElementArg, kConstArg};
  if (bits) second.push_back(kBitArg);
  const bool shift = op == "<<" || op == ">>";
  // A divisor constant is not 0 and a count not negative: no prefix on either.
  std::string b = arg(second, false, op == "/" || op == "//" || shift, shift && g.rng.chance(50));
  // x op x (under any of x's names) is refused for the multiply forms.
  auto canon = [&](const std::string& n) { return CanonicalName(g, n); };
  if (arith && canon(a) == canon(dst) && canon(b) == canon(dst)) return false;
  // A constant divisor or count: a literal whose value the statement is sure of.
  if ((op == "/" || op == "//" || shift) && !b.empty() && std::find(g.consts.begin(), g.consts.end(), b) != g.consts.end())
    b = "3";
  out.push_back(Stmt{kWordAssign, {dst, a, op, b}});
  return true;
}

// ---- IF and DO ... LOOP -----------------------------------------------------------------------

const char* const kCompareOps[] = {"=", "<>", "<", ">", "<=", ">="};

std::string AnyOperator(Rng& rng) { return kCompareOps[rng.below(6)]; }

// A byte constant as a compare operand: 0 to 255, or "-" and 1 to 255.
std::string ByteConstant(GenCtx& g) {
  if (g.rng.chance(15)) return "-" + std::to_string(g.rng.range(1, 255));
  return NumberText(g.rng, BoundaryValue(g.rng, false));
}

std::string WordConstant(GenCtx& g) {
  if (g.rng.chance(15)) return "-" + std::to_string(g.rng.range(1, 32768));
  return NumberText(g.rng, BoundaryValue(g.rng, true));
}

// A one-byte element; its variable index is set by a statement before.
std::string OneByteElement(GenCtx& g, std::vector<Stmt>& out) { return ElementSource(g, g.rng.pick(g.arrays), out); }

// An array's first two bytes as one 16-bit value ("a()"), of an array of two bytes or more.
std::string WideElement(GenCtx& g) {
  std::vector<std::string> wide;
  for (const auto& a : g.arrays) {
    if (a.second >= 2) wide.push_back(a.first + "()");
  }
  return wide.empty() ? "" : g.rng.pick(wide);
}

// One condition of an IF or ELSEIF: left, operator ("" for a bare operand) and right; W only
// where `allowW` (W holds its value only up to the first compare). Sets `setW` when W must be
// set just before the line.
bool DrawCondition(GenCtx& g, std::vector<Stmt>& out, bool allowW, std::string& left, std::string& op,
                   std::string& right, bool& setW) {
  setW = false;
  op.clear();
  right.clear();
  const bool bare = g.rng.chance(15);
  switch (g.rng.below(7)) {
    case 0:  // a word
      if (g.words.empty()) return false;
      left = g.rng.pick(g.words);
      if (!bare) {
        op = AnyOperator(g.rng);
        int k = g.rng.below(5);
        if (k == 4) {
          right = WideElement(g);
          if (right.empty()) k = 3;
        }
        if (k < 4) {
          right = k == 0 ? g.rng.pick(g.words) : k == 1 ? g.rng.pick(g.byte_dsts)
                  : k == 2 && !g.arrays.empty() ? OneByteElement(g, out) : WordConstant(g);
        }
      }
      break;
    case 1:  // a bit
      if (g.bits.empty()) return false;
      left = g.rng.pick(g.bits);
      if (!bare) {
        op = g.rng.chance(50) ? "=" : "<>";
        right = g.rng.chance(50) ? g.rng.pick(g.bits) : g.rng.chance(50) ? "0" : "1";
      }
      break;
    case 2:  // an element
      if (g.arrays.empty()) return false;
      left = OneByteElement(g, out);
      if (!bare) {
        op = AnyOperator(g.rng);
        int k = g.rng.below(3);
        // A second element takes a constant index: a second index variable might be the first's.
        const auto& a = g.rng.pick(g.arrays);
        right = k == 0 ? g.rng.pick(g.byte_dsts) : k == 1 ? a.first + "(" + std::to_string(g.rng.below(a.second)) + ")"
                                                          : ByteConstant(g);
      }
      break;
    case 3:  // W, set by the statement before
      if (!allowW) return false;
      left = "W";
      setW = true;
      if (!bare) {
        op = AnyOperator(g.rng);
        right = g.rng.chance(50) ? g.rng.pick(g.byte_dsts) : ByteConstant(g);
      }
      break;
    case 4: {  // a 16-bit value held in an array
      left = WideElement(g);
      if (left.empty()) return false;
      if (!bare) {
        op = AnyOperator(g.rng);
        int k = g.rng.below(5);
        if (k == 0 && !g.words.empty()) right = g.rng.pick(g.words);
        else if (k == 1) right = g.rng.pick(g.byte_dsts);
        else if (k == 2) right = OneByteElement(g, out);
        else if (k == 3) right = WideElement(g);
        else right = WordConstant(g);
      }
      break;
    }
    default:  // a byte
      left = g.rng.pick(g.byte_dsts);
      if (!bare) {
        op = AnyOperator(g.rng);
        int k = g.rng.below(4);
        if (k == 2 && !allowW) k = 3;
        right = k == 0 ? g.rng.pick(g.byte_dsts) : k == 1 && !g.arrays.empty() ? OneByteElement(g, out)
                : k == 2 ? "W" : ByteConstant(g);
        setW = right == "W";
      }
      break;
  }
  if (g.rng.chance(20)) left = "~" + left;
  return true;
}

bool ProduceIf(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.size() < 2) return false;
  // A label called with GOSUB must stay in the first half of its page: long chains stay out of
  // the label routines, whose code comes first.
  if ((g.routine_index < 0 || g.in_routine) && g.rng.chance(30)) {
    // A chain: IF, one to four ELSEIF, with or without ELSE. Only the first condition may read
    // W: the first compare leaves W changed.
    const int n = g.rng.range(2, 5);
    const bool withElse = g.rng.chance(50);
    std::vector<Stmt> setup;
    Stmt s{kIf, {"C", withElse ? "E" : ""}};
    bool wantW = false;
    for (int k = 0; k < n; ++k) {
      std::string left, op, right;
      bool setW = false;
      int tries = 0;
      while (!DrawCondition(g, setup, k == 0, left, op, right, setW)) {
        if (++tries > 20) return false;
      }
      wantW = wantW || setW;
      s.words.insert(s.words.end(), {left, op, right, g.rng.pick(g.byte_dsts), ConstantSource(g)});
    }
    if (withElse) s.words.insert(s.words.end(), {g.rng.pick(g.byte_dsts), ConstantSource(g)});
    // Each index variable is set once: a second setting would move an earlier element's index.
    std::set<std::string> indexes;
    for (const Stmt& x : setup) {
      if (!indexes.insert(Root(g, x.words[0])).second) return false;
    }
    out.insert(out.end(), setup.begin(), setup.end());
    if (wantW) out.push_back(Stmt{kCopy, {"W", ConstantSource(g)}});
    out.push_back(s);
    return true;
  }
  std::string left, op, right;
  bool setW = false;
  if (!DrawCondition(g, out, true, left, op, right, setW)) return false;
  if (setW) out.push_back(Stmt{kCopy, {"W", ConstantSource(g)}});
  const char* forms[] = {"B", "J", "G"};
  Stmt s{kIf, {forms[g.rng.below(3)], left, op, right, g.rng.pick(g.byte_dsts), ConstantSource(g),
               g.rng.pick(g.byte_dsts), ConstantSource(g), std::to_string(++g.labels)}};
  out.push_back(s);
  return true;
}

// The passes a loop makes from a counter value, or -1 when it makes more than `cap`.
int LoopPasses(const std::string& form, const std::string& op, long start, long limit, long exitAt, int cap) {
  const bool top = form == "WT" || form == "UT";
  const bool whileForm = form[0] == 'W';
  long c = start;
  for (int passes = 0; passes <= cap; ) {
    if (top && Relation(op, c, limit) != whileForm) return passes;
    ++passes;
    c = (c + 1) & 0xFF;
    if (exitAt >= 0 && c == exitAt) return passes;
    if (form == "N") return passes;
    if (!top && form != "X" && Relation(op, c, limit) != whileForm) return passes;
  }
  return -1;
}

bool ProduceDo(GenCtx& g, std::vector<Stmt>& out) {
  if (g.byte_dsts.size() < 2) return false;
  const char* forms[] = {"WT", "UT", "WB", "UB", "N", "X"};
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string form = forms[g.rng.below(6)];
    const std::string counter = g.rng.pick(g.byte_dsts);
    std::string dst = g.rng.pick(g.byte_dsts);
    // The body must not write the counter: not the same byte, not a half of the same word, not
    // through another name (an alias or a byte placed with @, or a half of one).
    auto base = [](std::string n) {
      n = Upper(n);
      if (n.size() > 4 && (n.compare(n.size() - 4, 4, "_LSB") == 0 || n.compare(n.size() - 4, 4, "_MSB") == 0))
        n.resize(n.size() - 4);
      return n;
    };
    if (base(dst) == base(counter)) continue;
    bool alias = false;
    for (const Decl& d : g.p.decls) {
      const bool named = Upper(d.name) == base(dst) || Upper(d.name) == base(counter);
      if (named && (d.kind == Decl::Kind::ByteAt || d.kind == Decl::Kind::Alias)) alias = true;
    }
    if (alias) continue;
    const long start = g.rng.chance(30) ? g.rng.pick(std::vector<long>{0, 250, 255}) : g.rng.below(256);
    const long limit = (start + g.rng.range(-2, 8)) & 0xFF;
    const std::string op = AnyOperator(g.rng);
    long exitAt = form == "X" || g.rng.chance(25) ? (start + g.rng.range(1, 6)) & 0xFF : -1;
    std::string limitText = std::to_string(limit);
    if (exitAt >= 0 && !g.arrays.empty() && g.rng.chance(40)) {
      // A limit held in an array (a byte counter against a 16-bit element reads its low byte):
      // its value is the program's, so the EXIT bounds the loop.
      limitText = WideElement(g);
      if (limitText.empty() || g.rng.chance(40)) {
        const auto& a = g.rng.pick(g.arrays);
        limitText = a.first + "(" + std::to_string(g.rng.below(a.second)) + ")";
      }
    } else if (LoopPasses(form, op, start, limit, exitAt, 12) < 0) {
      continue;
    }
    std::string src = g.rng.chance(40) ? counter : ConstantSource(g);
    out.push_back(Stmt{kCopy, {counter, std::to_string(start)}});
    out.push_back(Stmt{kDo, {form, counter, op, limitText, dst, src, exitAt < 0 ? "" : std::to_string(exitAt)}});
    return true;
  }
  return false;
}

// DJNZ v, label closing a loop whose body copies a value: v a byte, a word, an element or an
// array's first two bytes, given a start before the loop (a byte 0 to 12, or 0 for 256 passes; a
// word 1 to 12 or 256; an element through a FOR of one pass), so that it ends within 256 passes.
bool ProduceDjnz(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  std::vector<std::string> bytes = InPlaceBytes(g);
  std::string v;
  long start = 0;
  switch (rng.below(4)) {
    case 0:
      if (bytes.empty()) return false;
      v = rng.pick(bytes);
      start = rng.chance(15) ? 0 : rng.range(1, 12);
      break;
    case 1:
      if (g.words.empty()) return false;
      v = rng.pick(g.words);
      start = rng.chance(15) ? 256 : rng.range(1, 12);
      break;
    case 2: {
      if (g.arrays.empty()) return false;
      const auto& a = rng.pick(g.arrays);
      v = a.first + "(" + std::to_string(rng.below(a.second)) + ")";
      start = rng.range(1, 12);
      break;
    }
    default:
      v = WideElement(g);
      if (v.empty()) return false;
      start = rng.chance(15) ? 256 : rng.range(1, 12);
      break;
  }
  std::vector<std::string> dsts = FreeBytes(g, {Root(g, v)});
  if (dsts.empty()) return false;
  std::string src = rng.chance(50) ? ConstantSource(g) : v;
  if (src.size() > 2 && src.compare(src.size() - 2, 2, "()") == 0) src.insert(src.size() - 1, "0");
  out.push_back(Stmt{kDjnz, {v, std::to_string(++g.labels), rng.pick(dsts), src, std::to_string(start)}});
  return true;
}

// Whether a named constant's value is one the compiler knows (no expression for the assembler).
bool PlainConstant(const GenCtx& g, const std::string& name) {
  for (const Decl& d : g.p.decls) {
    if (Upper(d.name) == Upper(name)) return d.target.find(' ') == std::string::npos;
  }
  return false;
}

// The bytes a PUT value takes: a constant above 255 or below -255 (with its prefix) two, a word
// two, anything else one.
int PutValueBytes(const GenCtx& g, const std::string& v) {
  if (v.size() > 3 && v[0] == '"') return static_cast<int>(v.size()) - 2;
  if (std::find(g.words.begin(), g.words.end(), v) != g.words.end()) return 2;
  const char prefix = v.empty() ? 0 : v[0] == '-' || v[0] == '~' ? v[0] : 0;
  const std::string bare = prefix != 0 ? v.substr(1) : v;
  bool ok = false;
  long c = ParseNumber(bare, ok);
  if (!ok) {
    std::optional<long> k = ConstOf(g, bare);
    if (!k) return 1;
    c = *k;
  }
  if (prefix == '-') c = -c;
  if (prefix == '~') return c >= 0 && c <= 255 ? 1 : 2;
  return c > 255 || c <= -256 ? 2 : 1;
}

// Where a run through array a starts: the array itself, or (60%) an element, by a constant or
// (40% of those) by an index variable whose copy goes into setup.
std::string RunStart(GenCtx& g, const std::pair<std::string, int>& a, int& start, std::vector<Stmt>& setup) {
  Rng& rng = g.rng;
  std::string addr = a.first;
  if (rng.chance(60)) {
    start = rng.below(a.second);
    const std::vector<std::string> idx = FreeBytes(g, {});
    if (!idx.empty() && rng.chance(40)) {
      const std::string ix = rng.pick(idx);
      setup.push_back(Stmt{kCopy, {ix, std::to_string(start)}});
      addr = a.first + "(" + ix + ")";
    } else {
      addr = a.first + "(" + std::to_string(start) + ")";
    }
  }
  return addr;
}

// GET arr, t1, t2, ... and PUT arr, v1, v2, ...: FSR starts at an array or one of its elements
// (a constant or a variable index) and walks its bytes; the targets and values are bytes, words,
// elements and whole arrays of other arrays, constants (with "-" and "~", above 255 too), and
// texts; they never take more bytes than the array has from the start on. Now and then W is
// set just before: the list then writes it, GET reads into it (the next statement copies it to
// a byte), and elements of other arrays are indexed by it (by GET only before W is a target).
bool ProduceGetPut(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  if (g.arrays.empty()) return false;
  const auto& a = rng.pick(g.arrays);
  const bool get = rng.chance(50);
  int start = 0;
  std::string addr = a.first;
  std::vector<Stmt> setup;
  addr = RunStart(g, a, start, setup);
  const std::string root = Root(g, a.first);
  std::vector<std::pair<std::string, int>> others;
  for (const auto& o : g.arrays) {
    if (Root(g, o.first) != root) others.push_back(o);
  }
  std::vector<std::string> bytes = InPlaceBytes(g);
  int room = a.second - start;
  Stmt s{kGetPut, {get ? "GET" : "PUT", addr}};
  if (!others.empty() && rng.chance(25)) {
    // The block form: a run of another array's elements, first TO last. Either end may be
    // indexed by a variable whose copy goes into setup; then now and then the run ends before
    // it starts, which copies nothing (with both ends constant that is refused).
    const auto& o = rng.pick(others);
    const int first = rng.below(o.second);
    int last = first + rng.below(std::min(o.second - first, room));
    // The index variables differ from the address word's and lie outside the run.
    std::set<std::string> taken = {Root(g, o.first)};
    for (const Stmt& c : setup) taken.insert(Root(g, c.words[0]));
    auto pickIndex = [&]() -> std::string {
      const std::vector<std::string> idx = FreeBytes(g, taken);
      if (idx.empty() || !rng.chance(40)) return "";
      const std::string ix = rng.pick(idx);
      taken.insert(Root(g, ix));
      return ix;
    };
    const std::string firstIx = pickIndex();
    const std::string lastIx = pickIndex();
    if (first > 0 && !(firstIx.empty() && lastIx.empty()) && rng.chance(15)) last = rng.below(first);
    auto end = [&](const std::string& ix, int k) {
      if (ix.empty()) return o.first + "(" + std::to_string(k) + ")";
      setup.push_back(Stmt{kCopy, {ix, std::to_string(k)}});
      return o.first + "(" + ix + ")";
    };
    s.words.push_back(end(firstIx, first));
    s.words.push_back("TO");
    s.words.push_back(end(lastIx, last));
    out.insert(out.end(), setup.begin(), setup.end());
    out.push_back(s);
    return true;
  }
  const int want = rng.range(1, 5);
  std::string lastConstant;
  // W's value when the statement sets it first, else -1; once GET has read into W, W is
  // written and no index reads it.
  int wValue = -1;
  if (rng.chance(40)) wValue = rng.chance(60) ? rng.below(8) : static_cast<int>(BoundaryValue(rng, false) & 0xFF);
  bool intoW = false;
  for (int k = 0; k < want && room > 0; ++k) {
    std::string item;
    int size = 1;
    if ((get || wValue >= 0) && rng.chance(wValue >= 0 ? 35 : 15)) {
      std::vector<std::string> reach;
      for (const auto& o : others) {
        if (wValue >= 0 && !intoW && o.second > wValue) reach.push_back(o.first);
      }
      if (!reach.empty() && rng.chance(50)) {
        item = rng.pick(reach) + "(W)";
      } else {
        item = "W";
        if (get) intoW = true;
      }
    }
    for (int tries = 0; tries < 10 && item.empty(); ++tries) {
      switch (rng.below(get ? 5 : 8)) {
        case 0:
          if (!bytes.empty()) item = rng.pick(bytes);
          break;
        case 1:
          if (!g.words.empty() && room >= 2) { item = rng.pick(g.words); size = 2; }
          break;
        case 2:
          if (!others.empty()) {
            const auto& o = rng.pick(others);
            item = o.first + "(" + std::to_string(rng.below(o.second)) + ")";
          }
          break;
        case 3:
          if (!others.empty()) {
            const auto& o = rng.pick(others);
            if (o.second <= room) { item = o.first; size = o.second; }
          }
          break;
        case 4:
          if (!bytes.empty()) item = rng.pick(bytes);
          break;
        case 5: {
          // A constant: a literal or a named one whose value the compiler knows.
          const std::string pre = rng.chance(30) ? (rng.chance(50) ? "-" : "~") : "";
          if (!g.consts.empty() && rng.chance(30)) {
            const std::string c = rng.pick(g.consts);
            if (PlainConstant(g, c)) item = pre + c;
          } else {
            item = pre + NumberText(rng, BoundaryValue(rng, rng.chance(30)));
          }
          if (!item.empty()) size = PutValueBytes(g, item);
          if (size > room) item.clear();
          break;
        }
        case 6: {
          // The constant before again (W may hold it), or a text.
          if (!lastConstant.empty() && rng.chance(50)) {
            item = lastConstant;
          } else {
            const int n = rng.range(2, 4);
            item = "\"";
            for (int c = 0; c < n; ++c) item += static_cast<char>(rng.chance(40) && c > 0 ? item.back() : rng.range('A', 'Z'));
            item += "\"";
          }
          size = PutValueBytes(g, item);
          if (size > room) item.clear();
          break;
        }
        default:
          item = NumberText(rng, rng.below(256));
          size = 1;
          break;
      }
      if (item.empty()) size = 1;
      if (!item.empty() && size > room) { item.clear(); size = 1; }
    }
    if (item.empty()) break;
    const char first = item[0] == '-' || item[0] == '~' ? (item.size() > 1 ? item[1] : 0) : item[0];
    const bool constant = std::isdigit(static_cast<unsigned char>(first)) || first == '$' || first == '%' ||
                          std::find(g.consts.begin(), g.consts.end(), item[0] == '-' || item[0] == '~' ? item.substr(1) : item) != g.consts.end();
    lastConstant = constant && item[0] != '"' ? item : "";
    s.words.push_back(item);
    room -= size;
  }
  if (s.words.size() < 3) return false;
  out.insert(out.end(), setup.begin(), setup.end());
  if (wValue >= 0) out.push_back(Stmt{kCopy, {"W", NumberText(rng, wValue)}});
  out.push_back(s);
  if (intoW && !bytes.empty()) out.push_back(Stmt{kCopy, {rng.pick(bytes), "W"}});
  return true;
}

// READ or READINC of a table placed in the code (a GOTO jumps over it): DATA values of one or
// two bytes or WDATA words, read from the label or from an offset (a byte or a word variable
// set just before, or a constant) into bytes, words and elements, never past the table's end.
bool ProduceRead(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  if (g.routine_index >= 0 && !g.in_routine) return false;  // label routines stay short
  // CDATA: 12-bit program words, one per target of CREAD and CREADINC.
  const bool cdata = rng.chance(25);
  const bool wdata = !cdata && rng.chance(30);
  const int n = rng.range(1, 6);
  std::vector<std::string> values;
  int tableBytes = 0;
  for (int k = 0; k < n; ++k) {
    std::string v;
    if (cdata) {
      static const std::vector<long> kTwelve = {0, 1, 127, 128, 255, 256, 2748, 4095};
      // A complement stays within the word's 12 bits.
      const std::string pre = rng.chance(15) ? "~" : "";
      values.push_back(pre + NumberText(rng, rng.chance(70) ? rng.pick(kTwelve) : rng.below(4096)));
      ++tableBytes;
      continue;
    }
    // A named constant whose value the compiler knows, with a prefix now and then.
    std::string named;
    if (!g.consts.empty() && rng.chance(15)) {
      const std::string c = rng.pick(g.consts);
      // A WCON always fills two bytes of a DATA table; only CON values are drawn here.
      bool con = false;
      for (const Decl& d : g.p.decls) {
        if (Upper(d.name) == Upper(c)) con = d.kind == Decl::Kind::Con;
      }
      if (con && PlainConstant(g, c)) named = c;
    }
    if (!named.empty()) {
      // "~" only on a value 0 or above (a complement of a negative one is one DATA byte).
      const bool negative = ConstOf(g, named).value_or(0) < 0;
      v = (rng.chance(40) ? (rng.chance(50) || negative ? "-" : "~") : "") + named;
    } else if (rng.chance(20)) {
      v = "-" + std::to_string(rng.chance(50) ? rng.range(1, 255) : rng.range(256, 32768));
    } else if (rng.chance(wdata ? 20 : 10)) {
      v = "~" + NumberText(rng, wdata || rng.chance(70) ? BoundaryValue(rng, wdata) : rng.below(256));
    } else {
      v = NumberText(rng, BoundaryValue(rng, rng.chance(40)));
    }
    values.push_back(v);
    tableBytes += wdata ? 2 : PutValueBytes(g, v);
  }
  const bool inc = rng.chance(40);
  std::string offset;
  std::string offsetValue;
  int pos = 0;
  std::vector<std::string> bytes = InPlaceBytes(g);
  const int kind = rng.below(inc ? 2 : 4);  // byte, word, constant, none
  if (kind == 0 && !bytes.empty()) {
    offset = rng.pick(bytes);
  } else if (kind == 1 && !g.words.empty()) {
    offset = rng.pick(g.words);
  } else if (kind == 2) {
    pos = rng.below(tableBytes);
    offset = std::to_string(pos);
  } else if (inc) {
    return false;
  }
  if (!offset.empty() && kind < 2) {
    pos = rng.below(tableBytes);
    offsetValue = std::to_string(pos);
  }
  std::set<std::string> avoid;
  if (!offset.empty() && kind < 2) avoid.insert(Root(g, offset));
  int room = tableBytes - pos;
  std::vector<std::string> targets;
  const int want = rng.range(1, 4);
  for (int k = 0; k < want && room > 0; ++k) {
    const int pick = rng.below(3);
    if (pick == 1 && (room >= 2 || cdata) && !g.words.empty()) {
      const std::string w = rng.pick(g.words);
      if (avoid.count(Root(g, w)) != 0) continue;
      targets.push_back(w);
      room -= cdata ? 1 : 2;
    } else if (pick == 2 && !g.arrays.empty()) {
      const auto& a = rng.pick(g.arrays);
      targets.push_back(a.first + "(" + std::to_string(rng.below(a.second)) + ")");
      room -= 1;
    } else {
      std::vector<std::string> free = FreeBytes(g, avoid);
      std::vector<std::string> ok;
      for (const std::string& b : free) {
        if (std::find(bytes.begin(), bytes.end(), b) != bytes.end()) ok.push_back(b);
      }
      if (ok.empty()) continue;
      targets.push_back(rng.pick(ok));
      room -= 1;
    }
  }
  if (targets.empty()) return false;
  // CREAD label, b with one byte target is refused (a byte takes the list form only).
  if (cdata && offset.empty() && targets.size() == 1 && targets[0].find('(') == std::string::npos &&
      std::find(g.words.begin(), g.words.end(), targets[0]) == g.words.end())
    return false;
  const char* keyword = cdata ? (inc ? "CREADINC" : "CREAD") : inc ? "READINC" : "READ";
  Stmt s{kRead, {keyword, std::to_string(++g.labels), offset, offsetValue, cdata ? "CDATA" : wdata ? "WDATA" : "DATA",
                 std::to_string(n)}};
  s.words.insert(s.words.end(), values.begin(), values.end());
  s.words.insert(s.words.end(), targets.begin(), targets.end());
  out.push_back(s);
  return true;
}

// VAL array, target [, count] and HEXVAL array, target after a PUT that writes the digits
// they read: decimal digits (characters, leading blanks, or digit values 0 to 9) of any count
// within the array, or two or four hexadecimal characters; from the array or an element (a
// constant or a variable index); into a byte, a word, an element or a two-byte array.
bool ProduceVal(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  const auto& a = rng.pick(g.arrays);
  const bool hex = rng.chance(40);
  std::vector<Stmt> setup;
  int start = 0;
  std::string addr = a.first;
  addr = RunStart(g, a, start, setup);
  const int room = a.second - start;
  std::set<std::string> avoid;
  if (addr.find('(') != std::string::npos && addr.back() == ')' && !std::isdigit(static_cast<unsigned char>(addr[addr.find('(') + 1])))
    avoid.insert(Root(g, addr.substr(addr.find('(') + 1, addr.size() - addr.find('(') - 2)));
  std::string target;
  bool wide = false;
  std::vector<std::string> bytes;
  for (const std::string& b : FreeBytes(g, avoid)) {
    const std::vector<std::string> ok = InPlaceBytes(g);
    if (std::find(ok.begin(), ok.end(), b) != ok.end()) bytes.push_back(b);
  }
  for (int tries = 0; tries < 8 && target.empty(); ++tries) {
    switch (rng.below(4)) {
      case 0: if (!bytes.empty()) target = rng.pick(bytes); break;
      case 1:
        if (!g.words.empty()) {
          target = rng.pick(g.words);
          wide = true;
          if (avoid.count(Root(g, target)) != 0) target.clear();
        }
        break;
      case 2: {
        const auto& o = rng.pick(g.arrays);
        target = o.first + "(" + std::to_string(rng.below(o.second)) + ")";
        break;
      }
      default: {
        // A two-byte array takes the 16-bit value; any other array its first element (HEXVAL).
        const auto& o = rng.pick(g.arrays);
        if (o.second == 2) { target = o.first; wide = !hex; }
        else if (hex) target = o.first;
        break;
      }
    }
  }
  if (target.empty()) return false;
  std::string count;
  int n = hex ? (wide ? 4 : 2) : (wide ? 5 : 3);
  if (!hex && rng.chance(60)) {
    n = rng.range(1, std::min(room, wide ? 7 : 5));
    count = std::to_string(n);
    for (const std::string& c : g.consts) {
      std::optional<long> k = ConstOf(g, c);
      if (k && *k == n && PlainConstant(g, c) && rng.chance(50)) count = c;
    }
  }
  if (n > room) return false;
  // The digits, from a value at the boundaries (more digits than the target holds wrap it).
  long v = BoundaryValue(rng, wide || n > 3);
  if (rng.chance(30)) v = rng.below(100000);
  std::string digits;
  if (hex) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int k = n - 1; k >= 0; --k) digits += kHex[(v >> (4 * k)) & 0xF];
  } else {
    long x = v;
    for (int k = 0; k < n; ++k, x /= 10) digits.insert(digits.begin(), static_cast<char>('0' + x % 10));
    if (rng.chance(30)) {
      for (std::size_t k = 0; k + 1 < digits.size() && digits[k] == '0'; ++k) digits[k] = ' ';
    }
  }
  Stmt put{kGetPut, {"PUT", addr}};
  if (n == 1 || (!hex && rng.chance(25))) {
    // One value per digit: the character's code, or the digit's value.
    const bool values = !hex && rng.chance(50);
    for (char c : digits) {
      put.words.push_back(std::to_string(values && c != ' ' ? c - '0' : static_cast<int>(static_cast<unsigned char>(c))));
    }
  } else {
    put.words.push_back("\"" + digits + "\"");
  }
  out.insert(out.end(), setup.begin(), setup.end());
  out.push_back(put);
  out.push_back(Stmt{kStr, {hex ? "HEXVAL" : "VAL", addr, target, count}});
  return true;
}

// STR array, value [, mode] and HEXSTR array, value: the digits of a byte (3 or 2) or of a
// 16-bit value (5 or 4: a word or an array's first two bytes) from an array or one of its
// elements on, within the array; the value is no byte of that array.
bool ProduceStr(GenCtx& g, std::vector<Stmt>& out) {
  Rng& rng = g.rng;
  if (g.arrays.empty()) return false;
  if (rng.chance(50)) return ProduceVal(g, out);
  const auto& a = rng.pick(g.arrays);
  const std::string root = Root(g, a.first);
  const bool hex = rng.chance(35);
  std::string value;
  bool wide = false;
  std::vector<std::string> bytes = InPlaceBytes(g);
  for (int tries = 0; tries < 6 && value.empty(); ++tries) {
    switch (rng.below(4)) {
      case 0: if (!bytes.empty()) value = rng.pick(bytes); break;
      case 1: if (!g.words.empty()) { value = rng.pick(g.words); wide = true; } break;
      case 2: {
        const auto& o = rng.pick(g.arrays);
        if (Root(g, o.first) != root) value = o.first + "(" + std::to_string(rng.below(o.second)) + ")";
        break;
      }
      default: {
        const std::string w = WideElement(g);
        if (!w.empty() && Root(g, w) != root) { value = w; wide = true; }
        break;
      }
    }
  }
  if (value.empty()) return false;
  const int digits = hex ? (wide ? 4 : 2) : (wide ? 5 : 3);
  if (a.second < digits) return false;
  const int start = rng.below(a.second - digits + 1);
  const std::string addr = start == 0 && rng.chance(50) ? a.first : a.first + "(" + std::to_string(start) + ")";
  const std::string mode = hex || rng.chance(30) ? "" : std::to_string(rng.below(3));
  out.push_back(Stmt{kStr, {hex ? "HEXSTR" : "STR", addr, value, mode}});
  return true;
}

// Each family's producers, after its own marker:
// --- bit destinations

// A bit operand: a bit variable, a bit of a byte, of an element (its index set by a copy in
// `setup`) or, in a routine, of a local.
std::string BitOperand(GenCtx& g, std::vector<Stmt>& setup) {
  const std::string n = "." + std::to_string(g.rng.below(8));
  for (;;) {
    switch (g.rng.below(5)) {
      case 0: case 1:
        if (!g.bits.empty()) return g.rng.pick(g.bits);
        break;
      case 2:
        if (!g.byte_srcs.empty()) return g.rng.pick(g.byte_srcs) + n;
        break;
      case 3:
        if (!g.arrays.empty()) return ElementSource(g, g.rng.pick(g.arrays), setup) + n;
        break;
      default:
        if (g.in_routine && !g.locals.empty() && g.rng.chance(50)) {
          const std::string l = g.rng.pick(g.locals);
          for (const Decl& d : g.p.routines[static_cast<std::size_t>(g.routine_index)].locals) {
            if (d.name == l && d.kind == Decl::Kind::LocalBit) return l;
            if (d.name == l && d.kind == Decl::Kind::LocalByte) return l + n;
          }
        }
        if (g.in_routine && !g.local_arrays.empty()) return ElementSource(g, g.rng.pick(g.local_arrays), setup) + n;
        break;
    }
  }
}

// Whether the index variables that two setups set are apart (an index set twice could leave
// one element out of its array).
bool SetupsApart(const GenCtx& g, const std::vector<Stmt>& a, const std::vector<Stmt>& b) {
  for (const Stmt& x : a) {
    for (const Stmt& y : b) {
      if (CanonicalName(g, x.words[0]) == CanonicalName(g, y.words[0])) return false;
    }
  }
  return true;
}

// x = a, x = a op b or x = F args for a bit destination: a global bit, a bit of a byte or of an
// element, or a bit of a local (then copied into a global bit and cleared again).
bool ProduceBitAssign(GenCtx& g, std::vector<Stmt>& out) {
  std::vector<std::string> globals;
  for (const std::string& t : g.bits) {
    if (std::find(g.locals.begin(), g.locals.end(), t) == g.locals.end()) globals.push_back(t);
  }
  const std::vector<std::string> bytes = InPlaceBytes(g);
  std::vector<Stmt> setup;
  std::string x;
  std::string keep;
  const std::string n = "." + std::to_string(g.rng.below(8));
  switch (g.rng.below(4)) {
    case 0:
      if (!globals.empty()) x = g.rng.pick(globals);
      break;
    case 1:
      if (!bytes.empty()) x = g.rng.pick(bytes) + n;
      break;
    case 2:
      if (!g.arrays.empty()) x = ElementSource(g, g.rng.pick(g.arrays), setup) + n;
      break;
    default:
      if (g.in_routine && !globals.empty()) {
        for (const Decl& d : g.p.routines[static_cast<std::size_t>(g.routine_index)].locals) {
          if (d.kind == Decl::Kind::LocalBit) x = d.name;
          if (d.kind == Decl::Kind::LocalByte) x = d.name + n;
          if (d.kind == Decl::Kind::LocalArray) x = d.name + "(" + std::to_string(g.rng.below(d.size)) + ")" + n;
          if (!x.empty() && g.rng.chance(50)) break;
        }
        if (!x.empty()) keep = g.rng.pick(globals);
      }
      break;
  }
  if (x.empty()) return false;
  const int form = g.rng.below(10);
  Stmt s{kBitAssign, {"C", x, keep}};
  if (form < 4) {
    // The operators take bits only; a "~" on the second.
    std::vector<Stmt> sa, sb;
    std::string a = BitOperand(g, sa);
    std::string b;
    for (int tries = 0;; ++tries) {
      sb.clear();
      b = BitOperand(g, sb);
      if (SetupsApart(g, sa, sb) && SetupsApart(g, setup, sb)) break;
      if (tries == 5) return false;
    }
    if (!SetupsApart(g, setup, sa)) return false;
    if (g.rng.chance(30)) b = "~" + b;
    static const char* const kOps[] = {"AND", "OR", "XOR", "&", "|", "^"};
    s.words[0] = "O";
    s.words.insert(s.words.end(), {a, kOps[g.rng.below(6)], b});
    setup.insert(setup.end(), sa.begin(), sa.end());
    setup.insert(setup.end(), sb.begin(), sb.end());
  } else if (form == 4 && (g.routine_index < 0 || g.nested_calls)) {
    // The routine may change the variable that holds x's index, which is read after the call.
    if (!setup.empty()) return false;
    std::vector<int> funcs;
    for (int i = g.routine_index + 1; i < static_cast<int>(g.p.routines.size()); ++i) {
      if (g.p.routines[static_cast<std::size_t>(i)].kind == Routine::Kind::Func) funcs.push_back(i);
    }
    if (funcs.empty()) return false;
    const Routine& r = g.p.routines[static_cast<std::size_t>(g.rng.pick(funcs))];
    std::vector<Stmt> pre;
    std::vector<std::string> args = Arguments(g, r, pre);
    s.words[0] = "F";
    s.words.push_back(r.name);
    s.words.insert(s.words.end(), args.begin(), args.end());
    // The arguments are set up last: they may pass W and work registers set just before.
    out.insert(out.end(), setup.begin(), setup.end());
    out.insert(out.end(), pre.begin(), pre.end());
    out.push_back(s);
    return true;
  } else {
    std::vector<Stmt> sa;
    std::string a;
    bool wantW = false;
    switch (g.rng.below(4)) {
      case 0: a = (g.rng.chance(30) ? "~" : "") + BitOperand(g, sa); break;
      case 1: a = ConstantSource(g); break;
      case 2: wantW = g.rng.chance(25); a = wantW ? BytePrefix(g.rng) + "W" : ByteSource(g, sa); break;
      default: a = ByteSource(g, sa); break;
    }
    // A "-" before a bit is refused; before a constant, a byte, a word or an element it keeps
    // the truth of the value.
    Operand o = Parse(a);
    bool isBit = o.bit >= 0 || std::find(g.bits.begin(), g.bits.end(), o.base) != g.bits.end();
    if (g.in_routine) {
      for (const Decl& d : g.p.routines[static_cast<std::size_t>(g.routine_index)].locals) {
        isBit = isBit || (d.name == o.base && d.kind == Decl::Kind::LocalBit);
      }
    }
    if (o.prefix == '-' && isBit) a.erase(0, 1);
    if (!SetupsApart(g, setup, sa)) return false;
    setup.insert(setup.end(), sa.begin(), sa.end());
    if (wantW) setup.push_back(Stmt{kCopy, {"W", WSource(g)}});
    s.words.push_back(a);
  }
  out.insert(out.end(), setup.begin(), setup.end());
  out.push_back(s);
  return true;
}

// --- one-byte element destinations
// The kind of a local of the routine being written (LocalByte, LocalWord, LocalBit, LocalArray),
// or Byte for a name that is no local.
Decl::Kind LocalKind(const GenCtx& g, const std::string& name) {
  if (!g.in_routine || g.routine_index < 0) return Decl::Kind::Byte;
  for (const Decl& d : g.p.routines[static_cast<std::size_t>(g.routine_index)].locals) {
    if (d.name == name) return d.kind;
  }
  return Decl::Kind::Byte;
}

// x = F args into an element with a constant index (the routine may write a variable that holds
// an index): a later FUNC's result, its arguments set up just before.
bool ProduceElementFromFunction(GenCtx& g, std::vector<Stmt>& out) {
  if (g.arrays.empty() || (g.routine_index >= 0 && !g.nested_calls)) return false;
  std::vector<int> funcs;
  for (int i = g.routine_index + 1; i < static_cast<int>(g.p.routines.size()); ++i) {
    if (g.p.routines[static_cast<std::size_t>(i)].kind == Routine::Kind::Func) funcs.push_back(i);
  }
  if (funcs.empty()) return false;
  const auto& a = g.rng.pick(g.arrays);
  const Routine& r = g.p.routines[static_cast<std::size_t>(g.rng.pick(funcs))];
  std::vector<Stmt> pre;
  std::vector<std::string> args = Arguments(g, r, pre);
  Stmt s{kElementAssign, {"F", a.first + "(" + std::to_string(g.rng.below(a.second)) + ")", r.name}};
  s.words.insert(s.words.end(), args.begin(), args.end());
  out.insert(out.end(), pre.begin(), pre.end());
  out.push_back(s);
  return true;
}

// x = a, x = a op b, x = ABS a or SGN a into an array element (a constant or a variable index).
// words: "C" x a | "O" x a op b | "U" x ABS/SGN a. The index variables that the operands' set-up
// copies write are all different, so no set-up changes an index another operand reads.
bool ProduceElementAssign(GenCtx& g, std::vector<Stmt>& out) {
  if (g.arrays.empty()) return false;
  if (g.rng.chance(12) && ProduceElementFromFunction(g, out)) return true;
  std::vector<Stmt> setup;
  const std::string x = ElementSource(g, g.rng.pick(g.arrays), setup);
  // Appends an operand's set-up unless it writes a variable another set-up already wrote.
  auto take = [&](const std::vector<Stmt>& more) {
    for (const Stmt& m : more) {
      for (const Stmt& y : setup) {
        if (CanonicalName(g, m.words[0]) == CanonicalName(g, y.words[0])) return false;
      }
    }
    setup.insert(setup.end(), more.begin(), more.end());
    return true;
  };
  bool wantW = false;
  std::vector<std::string> words;
  const int form = g.rng.below(10);
  if (form < 3) {
    // The copy: every byte-valued source but a word, with its prefix.
    std::string a;
    if (g.in_routine && g.rng.chance(40)) {
      // A local byte or bit, read from the stack in RAM.
      std::vector<std::string> bytes;
      for (const std::string& l : g.locals) {
        if (LocalKind(g, l) != Decl::Kind::LocalWord) bytes.push_back(l);
      }
      if (!bytes.empty()) a = BytePrefix(g.rng) + g.rng.pick(bytes);
    }
    for (int tries = 0; tries < 6 && a.empty(); ++tries) {
      std::vector<Stmt> more;
      std::string t = g.rng.chance(12) ? std::string("W") : ByteSource(g, more);
      if (t == "W") wantW = true;
      const std::string bare = t.empty() || t[0] == '-' || t[0] == '~' ? t.substr(t.empty() ? 0 : 1) : t;
      if (std::find(g.words.begin(), g.words.end(), bare) != g.words.end()) continue;
      // A local byte or bit is read from the stack in RAM; a local word is a word.
      if (bare.find('(') == std::string::npos && g.in_routine && LocalKind(g, bare) == Decl::Kind::LocalWord) continue;
      if (take(more)) a = t;
    }
    if (a.empty()) a = NumberText(g.rng, BoundaryValue(g.rng, false));
    words = {"C", x, a};
  } else if (form < 8) {
    static const char* const kOps[] = {"+", "-", "&", "|", "^", "&~", "MIN", "MAX", "<<", ">>", "*", "/", "//"};
    const std::string op = kOps[g.rng.below(13)];
    const bool bits = op == "+" || op == "-";
    const bool shift = op == "<<" || op == ">>";
    const bool divide = op == "/" || op == "//";
    std::string a;
    if (g.rng.chance(30)) {
      a = x;  // in place
    } else {
      for (int tries = 0; tries < 6 && a.empty(); ++tries) {
        std::vector<Stmt> more;
        bool w = false;
        std::string t = OperatorOperand(g, more, bits, true, w);
        if (take(more)) { a = t; wantW = wantW || w; }
      }
      if (a.empty()) a = NumberText(g.rng, BoundaryValue(g.rng, false));
    }
    if (g.in_routine && g.rng.chance(20)) {
      // A local byte as the first operand, read from the stack in RAM.
      for (const std::string& l : g.locals) {
        if (LocalKind(g, l) == Decl::Kind::LocalByte) a = l;
      }
    }
    std::string b;
    for (int tries = 0; tries < 6 && b.empty(); ++tries) {
      std::vector<Stmt> more;
      bool w = false;
      std::string t = shift && g.rng.chance(50) ? std::to_string(g.rng.below(10))
                                                : OperatorOperand(g, more, bits, !shift && !divide, w);
      if (take(more)) { b = t; wantW = wantW || w; }
    }
    if (b.empty()) b = std::to_string(g.rng.below(9) + 1);
    if (bits && g.rng.chance(30) && std::find(g.bits.begin(), g.bits.end(), b) != g.bits.end()) b = "~" + b;
    if (b.find('(') != std::string::npos && b.find('.') == std::string::npos && g.rng.chance(15)) {
      b = (g.rng.chance(50) ? "-" : "~") + b;  // an element's prefix, applied by its load
    }
    if (!shift && !divide && g.rng.chance(10)) {
      b = (g.rng.chance(50) ? "-" : "~") + NumberText(g.rng, BoundaryValue(g.rng, false));
    }
    words = {"O", x, a, op, b};
  } else {
    std::string a;
    for (int tries = 0; tries < 6 && a.empty(); ++tries) {
      std::vector<Stmt> more;
      bool w = false;
      std::string t = g.rng.chance(20) ? x : OperatorOperand(g, more, false, false, w);
      if (take(more)) { a = t; wantW = wantW || w; }
    }
    if (a.empty()) a = x;
    words = {"U", x, g.rng.chance(50) ? "ABS" : "SGN", a};
  }
  out.insert(out.end(), setup.begin(), setup.end());
  if (wantW) out.push_back(Stmt{kCopy, {"W", WSource(g)}});
  out.push_back(Stmt{kElementAssign, words});
  return true;
}
// --- words held in arrays
// An assignment to an array's first two bytes (name()), drawn as a word assignment whose
// destination is the array: its operands include the array itself as a word. A one-byte
// element under ABS or SGN is a signed byte there (an unsigned one for a word variable), so it
// is left to the execution tests.
bool ProduceArrayWordAssign(GenCtx& g, std::vector<Stmt>& out) {
  std::vector<std::string> pairs;
  for (const auto& a : g.arrays) {
    if (a.second >= 2) pairs.push_back(a.first + "()");
  }
  if (pairs.empty()) return false;
  const std::string dst = g.rng.pick(pairs);
  const std::vector<std::string> words = g.words;
  g.words.push_back(dst);
  bool made = false;
  for (int tries = 0; tries < 20 && !made; ++tries) {
    std::vector<Stmt> drawn;
    if (!ProduceWordAssign(g, drawn) || drawn.empty() || drawn.back().words[0] != dst) continue;
    const Stmt& s = drawn.back();
    if (s.words.size() == 3 && s.words[2].find('(') != std::string::npos && s.words[2].find("()") == std::string::npos)
      continue;
    drawn.back().kind = kArrayWordAssign;
    // W, set just before, as the value of a copy (with a prefix) or as an operand of a
    // binary form (not under ABS or SGN, whose byte reads are left to the execution tests).
    std::vector<std::string>& w = drawn.back().words;
    if (g.rng.chance(25) && w.size() != 3) {
      int at = w.size() == 2 ? 1 : 0;
      if (w.size() == 4) at = g.rng.chance(50) ? 3 : 1;
      if (at == 1 && w.size() == 2) w[1] = BytePrefix(g.rng) + "W";
      else if (at != 0) w[static_cast<std::size_t>(at)] = "W";
      if (at != 0) drawn.insert(drawn.end() - 1, Stmt{kCopy, {"W", WSource(g)}});
    }
    out.insert(out.end(), drawn.begin(), drawn.end());
    made = true;
  }
  g.words = words;
  return made;
}
// --- PULSIN, PULSOUT, PWM, COUNT, RCTIME, ANALOGIN
// A pin is given a level (HIGH or LOW) on the line before, then measured as an input with no
// stimulus: it reads its own latch, so PULSIN, COUNT and RCTIME see no pulse, no change and a
// state that ends at once or counts round to 0, and ANALOGIN reads the level on every pass.
// Durations stay short (PULSIN and RCTIME units of the resolution 1, PWM and COUNT of 0 to 2 ms).
bool ProducePulses(GenCtx& g, std::vector<Stmt>& out) {
  if (g.routine_index >= 0) return false;
  const std::string ports = Ports(g.p);
  auto pickPin = [&]() { return PinName(g, ports[static_cast<std::size_t>(g.rng.below(static_cast<int>(ports.size())))]); };
  const std::string pin = pickPin();
  const int level = g.rng.below(2);
  const std::string setup = std::string(level != 0 ? "HIGH " : "LOW ") + pin;
  const std::vector<std::string> bytes = InPlaceBytes(g);
  const bool word = !g.words.empty() && g.rng.chance(40);
  if (!word && bytes.empty()) return false;
  const std::string dst = word ? g.rng.pick(g.words) : g.rng.pick(bytes);
  const std::string size = word ? "W" : "B";
  auto byteSource = [&]() { return bytes.empty() || g.rng.chance(50) ? std::to_string(g.rng.below(256)) : g.rng.pick(bytes); };
  switch (g.rng.below(6)) {
    case 0:
      if (word) return false;
      out.push_back(Stmt{kPulses, {setup, "PULSIN " + pin + ", " + std::to_string(g.rng.below(2)) + ", " + dst +
                                              (g.rng.chance(30) ? ", 1" : ""), dst, size, "0"}});
      return true;
    case 1: {
      std::string count = g.rng.chance(50) ? std::to_string(g.rng.pick(std::vector<int>{0, 1, 2, 20, 255})) : byteSource();
      out.push_back(Stmt{kPulses, {"", "PULSOUT " + pin + ", " + count, "", "", ""}});
      return true;
    }
    case 2:
      out.push_back(Stmt{kPulses, {"", "PWM " + pin + ", " + byteSource() + ", " + std::to_string(g.rng.range(1, 2)), "", "", ""}});
      return true;
    case 3:
      out.push_back(Stmt{kPulses, {setup, "COUNT " + pin + ", " + std::to_string(g.rng.below(3)) + ", " + dst, dst, size, "0"}});
      return true;
    case 4: {
      // A word counts 65536 passes in the state: only a state the pin is not in.
      const int state = word ? 1 - level : g.rng.below(2);
      out.push_back(Stmt{kPulses, {setup, "RCTIME " + pin + ", " + std::to_string(state) + ", " + dst, dst, size, "0"}});
      return true;
    }
    default: {
      std::string outPin = pickPin();
      while (outPin == pin) outPin = pickPin();
      const std::string samples = g.rng.chance(50) ? "" : ", " + std::to_string(g.rng.below(3));
      out.push_back(Stmt{kPulses, {setup, "ANALOGIN " + pin + ", " + outPin + ", " + dst + samples, dst, size,
                                   level != 0 ? "255" : "0"}});
      return true;
    }
  }
}
// --- SEROUT, SERIN, FREQOUT, SOUND
// In the main body only, and short (the checker's run has a cycle limit): SEROUT of a byte in
// every mode; SERIN with a time-out of 0 or 1 ms, which runs out, since nothing sends (a
// released pin reads its latch, which stays put); FREQOUT for 0 to 2 ms; SOUND for 0 units or,
// now and then, one (256 steps of 40 microseconds). Their lengths are proved in tests/sim.
bool ProduceSerialTones(GenCtx& g, std::vector<Stmt>& out) {
  if (g.routine_index >= 0 || g.byte_dsts.empty()) return false;
  const std::string ports = Ports(g.p);
  const char port = ports[static_cast<std::size_t>(g.rng.below(static_cast<int>(ports.size())))];
  const std::string pin = PinName(g, port);
  // A count in a byte variable, set just before to a value the statement keeps short.
  const std::vector<std::string> counters = InPlaceBytes(g);
  auto count = [&](int most) {
    const std::string x = g.rng.pick(counters.empty() ? g.byte_dsts : counters);
    out.push_back(Stmt{kCopy, {x, std::to_string(g.rng.range(0, most))}});
    return x;
  };
  // A value: a byte constant, a byte or a word variable (its low byte).
  auto value = [&]() -> std::string {
    if (!counters.empty() && g.rng.chance(40)) return g.rng.pick(counters);
    if (!g.words.empty() && g.rng.chance(20)) return g.rng.pick(g.words);
    return std::to_string(BoundaryValue(g.rng, false));
  };
  static const std::vector<std::string> kBauds = {"9600", "19200", "38400", "57600", "115200"};
  static const std::vector<std::string> kModes = {"T", "N", "OT", "ON"};
  switch (g.rng.below(4)) {
    case 0:
      out.push_back(Stmt{kSerialTones, {"SEROUT", pin, g.rng.pick(kModes) + g.rng.pick(kBauds), value()}});
      return true;
    case 1: {
      static const std::vector<std::string> kTargets = {"T", "N", "OT"};
      const std::vector<std::string> bytes = InPlaceBytes(g);
      if (bytes.empty()) return false;
      const std::string target = g.rng.chance(25) && !g.words.empty() ? g.rng.pick(g.words) : g.rng.pick(bytes);
      std::string timeout = g.rng.chance(50) ? std::to_string(g.rng.below(2)) : count(1);
      out.push_back(Stmt{kSerialTones, {"SERIN", pin, g.rng.pick(kTargets) + g.rng.pick(kBauds), target, timeout}});
      return true;
    }
    case 2: {
      static const std::vector<std::string> kHz = {"100", "750", "1000", "5000", "30000"};
      std::string ms = g.rng.chance(50) ? std::to_string(g.rng.range(1, 2)) : count(2);
      out.push_back(Stmt{kSerialTones, {"FREQOUT", pin, ms, g.rng.pick(kHz)}});
      return true;
    }
    default: {
      std::string units = g.rng.chance(10) ? "1" : g.rng.chance(50) ? "0" : count(0);
      out.push_back(Stmt{kSerialTones, {"SOUND", pin, value(), units}});
      return true;
    }
  }
}
// --- SHIFTOUT, SHIFTIN, I2C, 1-Wire
// The bus statements with nothing attached to their pins, on RA.0 to RA.2 and RB.0 to RB.3,
// which every chip has. An input with nothing on it reads its own latch, so a statement that
// reads a line reads what was last latched there: SHIFTIN follows a HIGH or LOW of its data pin
// (one statement of two lines, so that shrinking keeps them together); the 1-Wire reads follow
// their own pull low and read 0; I2CSTART and I2CSTOP follow a HIGH of SCL, which they release
// and wait for. I2CSEND and I2CRECV drive SCL low before they release it, and with no slave to
// pull it up they would wait forever: they run against scripted slaves in tests/sim. Only the
// main body draws these statements (their waits are long).
namespace {

std::vector<std::string> BusBytes(const GenCtx& g) {
  std::vector<std::string> out;
  for (const std::string& b : g.byte_dsts) {
    if (Upper(b) != "W") out.push_back(b);
  }
  return out;
}

std::string BusValue(GenCtx& g, bool wide) {
  std::vector<std::string> bytes = BusBytes(g);
  switch (g.rng.below(4)) {
    case 0:
      if (!bytes.empty()) return g.rng.pick(bytes);
      break;
    case 1:
      if (wide && !g.words.empty()) return g.rng.pick(g.words);
      break;
    case 2:
      if (!g.consts.empty()) return g.rng.pick(g.consts);
      break;
    default:
      break;
  }
  return std::to_string(g.rng.pick(std::vector<int>{0, 1, 127, 128, 255, 256, 0xC5, 32767, 32768, 65535}));
}

}  // namespace

bool ProduceBuses(GenCtx& g, std::vector<Stmt>& out) {
  if (g.routine_index >= 0) return false;
  static const std::vector<std::string> kOwPins = {"RA.2", "RB.0", "RB.3"};
  const std::vector<std::string> bytes = BusBytes(g);
  const std::string bits = g.rng.chance(50) ? "" : std::to_string(g.rng.range(1, 16));
  const std::string speed = g.rng.chance(70) ? "" : std::to_string(g.rng.range(1, 3));
  switch (g.rng.below(7)) {
    case 0:
      out.push_back(Stmt{kBuses, {"SHIFTOUT", "RA.0", g.rng.chance(50) ? "RA.1" : "RB.2",
                                  g.rng.chance(50) ? "MSBFIRST" : "LSBFIRST", BusValue(g, true), bits, speed}});
      return true;
    case 1: {
      static const std::vector<std::string> kModes = {"MSBPRE", "LSBPRE", "MSBPOST", "LSBPOST"};
      std::vector<std::string> dsts = bytes;
      dsts.insert(dsts.end(), g.words.begin(), g.words.end());
      if (dsts.empty()) return false;
      out.push_back(Stmt{kBuses, {"SHIFTIN", g.rng.chance(50) ? "RB.1" : "RA.0", g.rng.chance(50) ? "RA.1" : "RB.2",
                                  g.rng.pick(kModes), g.rng.pick(dsts), bits, speed, g.rng.chance(50) ? "HIGH" : "LOW"}});
      return true;
    }
    case 2: {
      std::vector<std::string> dsts = bytes;
      dsts.insert(dsts.end(), g.words.begin(), g.words.end());
      if (dsts.empty() || g.rng.chance(30)) {
        out.push_back(Stmt{kBuses, {"OWRESET", g.rng.pick(kOwPins)}});
      } else {
        out.push_back(Stmt{kBuses, {"OWRESET", g.rng.pick(kOwPins), g.rng.pick(dsts)}});
      }
      return true;
    }
    case 3: {
      std::vector<std::string> dsts = bytes;
      dsts.insert(dsts.end(), g.words.begin(), g.words.end());
      if (!g.bits.empty() && (dsts.empty() || g.rng.chance(50))) {
        out.push_back(Stmt{kBuses, {"OWRDBIT", g.rng.pick(kOwPins), g.rng.pick(g.bits)}});
        return true;
      }
      if (dsts.empty()) return false;
      out.push_back(Stmt{kBuses, {"OWRDBYTE", g.rng.pick(kOwPins), g.rng.pick(dsts)}});
      return true;
    }
    case 4:
      if (g.rng.chance(50)) {
        out.push_back(Stmt{kBuses, {"OWWRBYTE", g.rng.pick(kOwPins), BusValue(g, true)}});
      } else {
        std::string bit = g.rng.chance(50) ? "1" : "0";
        if (!g.bits.empty() && g.rng.chance(60)) bit = g.rng.pick(g.bits);
        out.push_back(Stmt{kBuses, {"OWWRBIT", g.rng.pick(kOwPins), bit}});
      }
      return true;
    case 5:
      out.push_back(Stmt{kBuses, {g.rng.chance(50) ? "I2CSTART" : "I2CSTOP", g.rng.chance(50) ? "RA.0" : "RB.2"}});
      return true;
    default:
      out.push_back(Stmt{kBuses, {"I2CSPEED", g.rng.pick(std::vector<std::string>{"1", "2", "4", "0 . 5"})}});
      return true;
  }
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
      {"if", 10, ProduceIf, EvalIf, RenderIf},
      {"do loop", 6, ProduceDo, EvalDo, RenderDo},
      {"random", 4, ProduceRandom, EvalRandom, RenderRandom},
      {"lookup", 4, ProduceLookupByte, EvalLookup, RenderLookup},
      {"lookdown", 4, ProduceLookdownByte, EvalLookdown, RenderLookdown},
      {"pin", 6, ProducePin, EvalPin, RenderWords},
      {"pause", 2, ProducePause, EvalPause, RenderWords},
      {"port mode", 4, ProducePortMode, EvalPortMode, RenderWords},
      {"compare", 2, ProduceCompare, EvalCompare, RenderWords},
      {"timer", 3, ProduceTimer, EvalTimer, RenderWords},
      {"word assignment", 24, ProduceWordAssign, EvalWordAssign, RenderWordAssign},
      {"for", 6, ProduceFor, EvalFor, RenderFor},
      {"branch", 5, ProduceBranch, EvalBranch, RenderBranch},
      {"putbit", 4, ProducePutBit, EvalPutBit, RenderPutBit},
      {"swap", 4, ProduceSwap, EvalSwap, RenderSwap},
      {"getbit", 4, ProduceGetBit, EvalGetBit, RenderGetBit},
      {"byte operator", 20, ProduceByteOperator, EvalByteOperator, RenderByteOperator},
      {"byte unary", 5, ProduceByteUnary, EvalByteUnary, RenderByteUnary},
      {"inc dec", 6, ProduceStep, EvalStep, RenderStep},
      // bit destinations
      {"bit assign", 10, ProduceBitAssign, EvalBitAssign, RenderBitAssign},
      // one-byte element destinations
      {"element assign", 16, ProduceElementAssign, EvalElementAssign, RenderElementAssign},
      // words held in arrays
      {"array word assign", 8, ProduceArrayWordAssign, EvalArrayWordAssign, RenderWordAssign},
      // PULSIN, PULSOUT, PWM, COUNT, RCTIME, ANALOGIN
      {"pulses", 3, ProducePulses, EvalPulses, RenderPulses},
      // SEROUT, SERIN, FREQOUT, SOUND
      {"serial and tones", 3, ProduceSerialTones, EvalSerialTones, RenderWords},
      // SHIFTOUT, SHIFTIN, I2C, 1-Wire
      {"buses", 3, ProduceBuses, EvalBuses, RenderBuses},
      // rows added after these go here
      {"djnz", 4, ProduceDjnz, EvalDjnz, RenderDjnz},
      {"get put", 6, ProduceGetPut, EvalGetPut, RenderGetPut},
      {"read", 5, ProduceRead, EvalRead, RenderRead},
      {"str", 8, ProduceStr, EvalStr, RenderStr},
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
    } else if (i != kCapture) {
      g.params_known = 0;
      g.cnt_known = false;
    }
    --count;
  }
}


// ---- RAM -----------------------------------------------------------------------------------
// The RAM each device gives its variables, and the way it is handed out (first fit, in the order
// the lines declare it), so that a program never declares more than its chip holds: the scalar
// bytes below $20, and the banked runs the arrays and the stack take. An array over 16 bytes on a
// small chip runs on from the tail of one run through the following runs that are still whole.
class RamModel {
 public:
  explicit RamModel(const std::string& device) : small_(device != "SX48" && device != "SX52") {
    const int low = device == "SX18" || device == "SX20" ? 0x0C : device == "SX28" ? 0x0D : 0x0F;
    for (int a = low; a <= 0x1F; ++a) free_[static_cast<std::size_t>(a)] = true;
    if (small_) {
      for (int b = 0x30; b <= 0xD0; b += 0x20) chunks_.push_back({b, 16});
      chunks_.push_back({0xF0, device == "SX28" ? 7 : 8});
    } else {
      chunks_.push_back({0x20, 217});
    }
  }
  bool Byte() {
    for (int a = 0; a < 256; ++a) {
      if (free_[static_cast<std::size_t>(a)]) {
        free_[static_cast<std::size_t>(a)] = false;
        Mark(a, 1);
        return true;
      }
    }
    return false;
  }
  bool Word() {
    for (int a = 0; a < 255; ++a) {
      if (free_[static_cast<std::size_t>(a)] && free_[static_cast<std::size_t>(a + 1)]) {
        free_[static_cast<std::size_t>(a)] = free_[static_cast<std::size_t>(a + 1)] = false;
        Mark(a, 2);
        return true;
      }
    }
    return false;
  }
  // An array with its options (" BANK", " SPAN", " ALIGN", " ALIGN SPAN" or none).
  bool Array(int n, const std::string& options) {
    const bool bank = options == " BANK";
    const bool align = options.find("ALIGN") != std::string::npos;
    const bool span = small_ && options.find("SPAN") != std::string::npos;
    if (bank) return Bank(n);
    if (align && span) return Run(n, true) || Search(n, 16, false);
    if (align) return Align(n);
    if (span) return Run(n, false) || Search(n, 16, false);
    return Default(n);
  }
  bool Used(int address) const { return used_[static_cast<std::size_t>(address & 0xFF)]; }
  bool Default(int n) {
    if (small_ && n > 16) return Run(n, false);
    for (Chunk& c : chunks_) {
      if (c.size >= n) return Take(c, n);
    }
    return Search(n, 0, false);
  }

 private:
  struct Chunk { int start, size; };
  bool Search(int n, int first, bool oneWindow) {
    for (int s = first; s <= 255 - n; ++s) {
      if (oneWindow && s / 16 != (s + n - 1) / 16) continue;
      bool ok = true;
      for (int a = s; a < s + n && ok; ++a) ok = free_[static_cast<std::size_t>(a)];
      if (ok) {
        for (int a = s; a < s + n; ++a) free_[static_cast<std::size_t>(a)] = false;
        Mark(s, n);
        return true;
      }
    }
    return false;
  }
  bool Run(int n, bool alignedFirst) {
    for (std::size_t i = 0; i + 1 < chunks_.size(); ++i) {
      if (chunks_[i].size == 0 || (alignedFirst && chunks_[i].start % 16 != 0)) continue;
      int r = n - chunks_[i].size;
      for (std::size_t j = i + 1; r > 0 && j < chunks_.size() && chunks_[j].start % 16 == 0 && chunks_[j].size > 0; ++j) {
        r -= chunks_[j].size;
      }
      if (r > 0) continue;
      for (std::size_t k = i; n > 0 && k < chunks_.size(); ++k) {
        const int take = std::min(n, chunks_[k].size);
        Take(chunks_[k], take);
        n -= take;
      }
      return true;
    }
    return false;
  }
  bool Bank(int n) {
    std::size_t found = chunks_.size();
    for (std::size_t i = 0; i < chunks_.size() && found == chunks_.size(); ++i) {
      if (chunks_[i].size >= n) found = i;
    }
    if (n <= 16 && found < chunks_.size()) {
      Chunk& c = chunks_[found];
      if (small_ || c.start / 16 == (c.start + n - 1) / 16) return Take(c, n);
      const int d = 16 - c.start % 16;
      if (c.size >= d + n) {
        const Chunk rest{c.start + d + n, c.size - d - n};
        Mark(c.start + d, n);
        c.size = d;
        chunks_.push_back(rest);
        return true;
      }
      return false;
    }
    return Search(n, 0, true);
  }
  bool Align(int n) {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      Chunk& c = chunks_[i];
      const int d = 16 - c.start % 16;
      if (c.start % 16 == 0 && c.size >= n) return Take(c, n);
      if (d + n < c.size) {
        const Chunk rest{c.start + d + n, c.size - d - n};
        Mark(c.start + d, n);
        c.size = d;
        chunks_.push_back(rest);
        return true;
      }
      if (d + n == c.size) {
        Mark(c.start + d, n);
        c.size = d;
        return true;
      }
    }
    bool ok = true;
    for (int a = 16; ok && a < 16 + n; ++a) ok = free_[static_cast<std::size_t>(a)];
    if (!ok) return false;
    for (int a = 16; a < 16 + n; ++a) free_[static_cast<std::size_t>(a)] = false;
    Mark(16, n);
    return true;
  }
  bool Take(Chunk& c, int n) {
    Mark(c.start, n);
    c.start += n;
    c.size -= n;
    return true;
  }
  void Mark(int start, int n) {
    for (int a = start; a < start + n && a < 256; ++a) used_[static_cast<std::size_t>(a)] = true;
  }

  bool small_;
  std::array<bool, 256> free_{};
  std::array<bool, 256> used_{};  // what the arrays and the stack took
  std::vector<Chunk> chunks_;
};

// Whether the program's STACK and declarations, in the order its text gives them, fit its RAM,
// clear of the pair placed with @ (its second byte in the next bank window on a small chip), which
// the allocator does not know.
bool DeclarationsFit(const Program& p) {
  RamModel ram(p.device);
  if (p.stack > 0 && !(ram.Default(p.stack) && ram.Byte())) return false;
  int bits = 0;
  std::vector<int> placed;
  for (const Decl& d : p.decls) {
    if (d.kind == Decl::Kind::PlacedPair) placed.insert(placed.end(), {d.address, p.big() ? d.address + 1 : (d.address + 1) | 0x10});
    bool ok = true;
    switch (d.kind) {
      case Decl::Kind::Byte: ok = ram.Byte(); break;
      case Decl::Kind::Word: ok = ram.Word(); break;
      case Decl::Kind::Bit:
        if (bits == 0) ok = ram.Byte();
        bits = (bits + 1) % 8;
        break;
      case Decl::Kind::Array: ok = ram.Array(d.size, d.options); break;
      default: break;
    }
    if (!ok) return false;
  }
  for (int a : placed) {
    if (ram.Used(a)) return false;
  }
  return true;
}

}  // namespace detail

using namespace detail;

bool fits_ram(const Program& p) { return DeclarationsFit(p); }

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

  // Routines: declared first, so that the RAM their locals' stack takes is known to the
  // declarations; their bodies are drawn below (each may call only those after it).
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

  int arrays_bytes = 0;
  bool has_pair = false;
  // Whether one more declaration still fits the chip's RAM.
  auto fits = [&](Decl::Kind kind, int size = 0, const std::string& options = "") {
    Decl d;
    d.kind = kind;
    d.size = size;
    d.options = options;
    p.decls.push_back(d);
    const bool ok = DeclarationsFit(p);
    p.decls.pop_back();
    return ok;
  };
  bool placed_in_banks = false;  // an array with BANK or ALIGN, which may leave banks part empty
  int decls = rng.range(3, 12);
  for (int i = 0; i < decls; ++i) {
    int k = rng.below(100);
    Decl dcl;
    if (k < 25 && scalar_bytes < budget && fits(Decl::Kind::Byte)) {
      dcl.kind = Decl::Kind::Byte;
      dcl.name = name("vb");
      ++scalar_bytes;
      g.byte_dsts.push_back(dcl.name);
      g.byte_srcs.push_back(dcl.name);
    } else if (k < 37 && scalar_bytes + 2 <= budget && fits(Decl::Kind::Word)) {
      dcl.kind = Decl::Kind::Word;
      dcl.name = name("vw");
      scalar_bytes += 2;
      g.words.push_back(dcl.name);
      g.byte_dsts.push_back(dcl.name + "_LSB");
      g.byte_dsts.push_back(dcl.name + "_MSB");
      g.byte_srcs.push_back(dcl.name + "_MSB");
    } else if (k < 47 && (bits_in_byte > 0 || (scalar_bytes < budget && fits(Decl::Kind::Byte)))) {
      dcl.kind = Decl::Kind::Bit;
      dcl.name = name("vf");
      if (bits_in_byte == 0) ++scalar_bytes;
      bits_in_byte = (bits_in_byte + 1) % 8;
      g.bits.push_back(dcl.name);
    } else if (k < 62 && arrays_bytes < (has_pair ? 24 : p.big() ? 200 : 80)) {
      // The allocator does not know the placed pair's address: the RAM model keeps the arrays
      // clear of it, and with a pair they stay few and unaligned. Without one they may fill
      // most banks, as far as the chip's RAM goes.
      static const std::vector<int> kSizes = {1, 2, 3, 4, 8, 16, 17, 20, 31, 40};
      dcl.kind = Decl::Kind::Array;
      dcl.name = name("va");
      dcl.size = rng.pick(kSizes);
      if (arrays_bytes + dcl.size > (has_pair ? 24 : p.big() ? 200 : 80)) continue;
      // The placement options: all the same to the program's meaning.
      static const std::vector<std::string> kOptions = {"", "", "", " BANK", " SPAN", " ALIGN", " ALIGN SPAN"};
      dcl.options = rng.pick(kOptions);
      // BANK and ALIGN keep the array within one bank: no more than 16 bytes.
      if (dcl.size > 16 && dcl.options != " SPAN" && dcl.options != " ALIGN SPAN") dcl.options = "";
      if (has_pair && dcl.options != " SPAN") dcl.options = "";
      if (!fits(Decl::Kind::Array, dcl.size, dcl.options)) continue;
      if (dcl.options != "" && dcl.options != " SPAN") placed_in_banks = true;
      arrays_bytes += dcl.size;
      g.arrays.push_back({dcl.name, dcl.size});
    } else if (k < 66 && !has_pair && arrays_bytes <= 24 && !placed_in_banks) {
      // A pair placed at the end of a bank window: its second byte is in the next one.
      dcl.kind = Decl::Kind::PlacedPair;
      dcl.name = name("vp");
      dcl.size = 2;
      dcl.address = p.big() ? 0xBF : 0xDF;
      p.decls.push_back(dcl);
      const bool clear = DeclarationsFit(p);
      p.decls.pop_back();
      if (!clear) continue;
      has_pair = true;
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
      else if (g.params_known > 0 && rng.chance(40)) value = "__PARAM" + std::to_string(rng.range(1, g.params_known));
      else if (!g.arrays.empty() && rng.chance(30)) {
        // An element indexed by W, set by the statement before.
        const auto& a = rng.pick(g.arrays);
        r.body.push_back(Stmt{kCopy, {"W", std::to_string(rng.below(a.second))}});
        value = a.first + "(W)";
      } else value = std::to_string(rng.below(256));
      r.returns.push_back(value);
      // A SUB may give more values, words among them, in the work registers that follow.
      // At most four bytes in all (a local may be a word: it comes alone).
      int more = r.kind == Routine::Kind::Sub && v != 2 ? rng.range(0, 2) : 0;
      // W, where the statement before set it for an element's index, may be given too.
      const bool wSet = value.size() > 3 && value.compare(value.size() - 3, 3, "(W)") == 0;
      for (int j = 0; j < more; ++j) {
        // Work registers too, in any order, "-" and "~" among them: each value is the one it
        // had before RETURN.
        std::string extra = g.params_known > 0 && rng.chance(40)
                                ? BytePrefix(rng) + "__PARAM" + std::to_string(rng.range(1, g.params_known))
                            : wSet && rng.chance(40) ? BytePrefix(rng) + "W"
                            : !g.words.empty() && rng.chance(50) ? rng.pick(g.words)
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
  if (scalar_bytes + 2 <= budget && rng.chance(25) && fits(Decl::Kind::Word)) {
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
      dcl.size = rng.range(1, has_pair ? 8 : 17);
      p.decls.push_back(dcl);
      isr_array = dcl.name;
      if (!DeclarationsFit(p)) {
        p.decls.pop_back();
        isr_array.clear();
      }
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
  // CALL reaches only the first 256 words of a page, and the routine bodies before a label could
  // push it past them: each label routine's entry is a jump placed first, as its body may stand
  // anywhere.
  for (const Routine& r : routines) {
    if (r.kind == Routine::Kind::Label) t += r.name + ":\n  GOTO " + r.name + "_Body\n";
  }
  std::vector<const Routine*> order;
  for (const Routine& r : routines) {
    if (r.kind == Routine::Kind::Label) order.push_back(&r);
  }
  for (const Routine& r : routines) {
    if (r.kind != Routine::Kind::Label) order.push_back(&r);
  }
  for (const Routine* rp : order) {
    const Routine& r = *rp;
    const bool func = r.kind == Routine::Kind::Func;
    if (r.kind == Routine::Kind::Label) {
      t += r.name + "_Body:\n";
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

}  // namespace vgen
