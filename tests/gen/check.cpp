// The checker (compile, repeat, assemble, run, compare), the kept programs' runner and the
// shrinker.
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "bench.hpp"
#include "gen_internal.hpp"

namespace vgen {

using detail::Upper;

// =============================================================================================
// Checker
// =============================================================================================

namespace {

// One entry of the map. Readers test bit first, then word; an entry with neither is a plain byte.
// For a word, address is the low byte only, and the high byte has an entry of its own named with
// _MSB.
struct Place {
  int address = -1;
  int bit = -1;   // a bit entry [bN]
  bool word = false;
};

// The memory map at the end of the .SRC: every name with its address.
std::map<std::string, Place> MemoryMap(const std::string& src, std::vector<int>& ram) {
  // Stays empty when the map heading is missing, so callers then report their names as not in the
  // memory map instead of failing here.
  std::map<std::string, Place> out;
  std::size_t at = src.find("; VORTEL VARIABLE MEMORY MAP");
  if (at == std::string::npos) return out;
  std::istringstream in(src.substr(at));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("; $", 0) != 0) continue;
    // The two hex digits after "; $" are the address: a line starting "; $1F = " gives 31.
    int address = std::stoi(line.substr(3, 2), nullptr, 16);
    std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::istringstream entries(line.substr(eq + 3));
    // One address can carry several names separated by commas, such as bits that share a byte, and
    // each becomes its own entry with the same address.
    for (std::string e; std::getline(entries, e, ',');) {
      e.erase(0, e.find_first_not_of(' '));
      while (!e.empty() && e.back() == ' ') e.pop_back();
      // These entries name no variable; their addresses go to the caller, which may fill them with
      // garbage before the run.
      if (e.rfind("__RAM(", 0) == 0) {
        ram.push_back(address);
        continue;
      }
      Place pl;
      pl.address = address;
      std::size_t b = e.find('[');
      if (b != std::string::npos) {
        // For "flag[b3]" the tag is "[b3]", so bit becomes 3 and the key is "FLAG". The key must
        // be upper case, because evaluate() reports its names that way.
        std::string tag = e.substr(b);
        std::string nm = Upper(e.substr(0, b));
        if (tag == "[W]") pl.word = true;
        else if (tag.size() == 4 && tag[1] == 'b') pl.bit = tag[2] - '0';
        out[nm] = pl;
      } else if (e.find('(') != std::string::npos) {
        // Array elements keep their index in the key, as in "A(0)", which is the form evaluate()
        // gives them. An entry with neither bracket nor parenthesis is skipped.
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

// Stops at the first stage that fails and names that stage in the result. The stage names matter
// beyond the report: shrink() compares them to tell whether a smaller program still shows the same
// failure.
CheckResult check(const Program& p) {
  CheckResult r;
  auto fail = [&](const std::string& stage, const std::string& detail) {
    r.ok = false;
    r.stage = stage;
    r.detail = detail;
    return r;
  };
  // The meaning comes first, since a program with an undefined result gives nothing to compare the
  // run with.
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
  // An exit code of 0 is not enough: the output must also have been written, and the error text
  // must not contain "Error".
  if (c1.exit_code != 0 || !c1.src_written || c1.err.find("Error") != std::string::npos) {
    return fail("compile", "exit code " + std::to_string(c1.exit_code) + "\n" + c1.err);
  }
  // Each compile runs in a folder of its own, whose name the error file's lines begin with.
  if (c2.src != c1.src || WithoutFolder(c2.err) != WithoutFolder(c1.err)) {
    return fail("repeat", "a second compile wrote other bytes");
  }

  // Seeded from the program, so a repeated check of it fills the RAM with the same bytes. The
  // exclusive or gives a different seed from the one evaluate() draws the start values with.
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
      // Garbage goes in before the start-up code runs; over RAM that already held 0, the clear
      // test below would prove nothing.
      if (a >= (p.big() ? 0x0A : 0x08)) b.core().set_reg(a, static_cast<uint8_t>(fill.below(256)));
    }
    b.run_until("Start");
    // The start-up code cleared the RAM.
    for (const auto& [name, v] : m.start) {
      // The handler's variables are left out, as their value here can depend on whether an
      // interrupt has already run.
      if (isr_names.count(name) != 0) continue;
      const Place* pl = place(name);
      if (pl == nullptr) return fail("values", name + " is not in the memory map");
      int got = pl->bit >= 0 ? (b.core().reg(pl->address) >> pl->bit) & 1 : b.core().reg(pl->address);
      if (got != 0) return fail("clear", name + " is " + std::to_string(got) + " at the start, not 0");
    }
    // The start values go in only now, after the start-up code has cleared the RAM; written any
    // earlier they would be lost.
    for (const auto& [name, v] : m.start) {
      const Place* pl = place(name);
      if (pl == nullptr) return fail("values", name + " is not in the memory map");
      if (pl->bit >= 0) {
        int old = b.core().reg(pl->address);
        // Only the one bit changes, as other variables may live in the same byte: with old = 5,
        // setting bit 1 gives 7 and clearing bit 0 gives 4.
        b.core().set_reg(pl->address, static_cast<uint8_t>(v ? old | (1 << pl->bit) : old & ~(1 << pl->bit)));
      } else if (pl->word) {
        // The high byte is looked up by name, not assumed to follow the low one. A value of $1234
        // puts $34 at the word's address and $12 at the _MSB address.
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
    // A bench error in the start-up or in the body gets a stage of its own, so shrinking does not
    // confuse it with wrong values.
    return fail("run", e.what());
  }
  std::string wrong;
  // Gives false, leaving got alone, when the name or a word's _MSB half has no entry.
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
  // Mismatches are gathered rather than returned one by one, so a single report shows every wrong
  // variable.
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
    // evaluate() runs the handler once from the start values, but here it may not have run before
    // Done, so both outcomes pass.
    if (got != v && got != start) {
      wrong += name + " = " + std::to_string(got) + ", expected " + std::to_string(v) + " (or its start value " +
               std::to_string(start) + ")\n";
    }
  }
  // The key is the port number, 0 for port A, with the MODE value that selects the register.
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

// Runs a kept program against the values written in its own comment lines, without the evaluator.
// An empty result means it passed; otherwise the text says what went wrong. The program needs the
// Start and Done labels.
std::string run_regression(const std::string& text) {
  std::vector<std::pair<std::string, int>> sets, expects;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (auto [tag, list] : {std::pair{"' @set ", &sets}, std::pair{"' @expect ", &expects}}) {
      if (line.rfind(tag, 0) != 0) continue;
      // "' @set A(0) = 7" becomes the pair "A(0)" and 7. The blanks around the equals sign are
      // part of the format.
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
        // A missing _MSB entry makes at() throw, and the handler at the end turns that into the
        // returned message.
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

namespace {

// Whether a line of the program names `name` (a declared name, a word's half, a routine): a
// declaration that a remaining line uses is kept, as dropping it would fail as an unknown name
// and hide the failure being shrunk.
bool Names(const std::string& text, const std::string& name) {
  const std::string n = Upper(name);
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  // Compares whole runs of letters, digits and underscores, so A1 is not found inside A10.
  for (std::size_t i = 0; i < text.size();) {
    if (!word(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && word(text[j])) ++j;
    const std::string t = Upper(text.substr(i, j - i));
    // A word's halves count as uses of the word: while w1_MSB is still used, the declaration of w1
    // has to stay.
    if (t == n || t == n + "_LSB" || t == n + "_MSB") return true;
    i = j;
  }
  return false;
}

}  // namespace

// Builds the test for "the same failure" and leaves the search to the overload below. A failure of
// the "meaning" stage comes back unshrunk, because the test rejects programs without a defined
// meaning.
Program shrink(const Program& start, const CheckResult& failure) {
  // A compile failure must stay the same error, not become another that a drop caused.
  auto firstError = [](const std::string& detail) {
    std::size_t at = detail.find(", Error ");
    // For a detail holding ", Error 12, text" this gives ", Error 12"; the search starts at + 2 to
    // step over the leading comma.
    return at == std::string::npos ? std::string() : detail.substr(at, detail.find(',', at + 2) - at);
  };
  // An assembly failure must stay the same complaint: a drop that removes a label a CALL names
  // fails too, but as an unknown symbol, which would hide the real error. Line numbers and
  // addresses move as pieces go, so the complaint is compared without its digits.
  auto firstComplaint = [](const std::string& detail) {
    std::size_t at = detail.find("\n  line ");
    // Without a line entry the whole detail is compared.
    if (at == std::string::npos) return detail;
    at = detail.find(": ", at);
    std::size_t end = detail.find("  |", at);
    const std::string text = detail.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= '0' && text[i] <= '9') continue;
      out += text[i];
      // After a "$" the hex digits go too, since the letters A to F would pass the digit filter:
      // "$1F" and "$2A" both shrink to "$".
      if (text[i] != '$') continue;
      while (i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0) ++i;
    }
    return out;
  };
  auto stillFails = [&](const Program& q) {
    Meaning m = evaluate(q);
    if (!m.defined) return false;
    CheckResult r = check(q);
    return !r.ok && r.stage == failure.stage &&
           (r.stage != "compile" || firstError(r.detail) == firstError(failure.detail)) &&
           (r.stage != "assemble" || firstComplaint(r.detail) == firstComplaint(failure.detail));
  };
  return shrink(start, stillFails);
}

// A greedy search that assumes start itself fails. Each accepted drop makes the program smaller,
// so the loop ends, and it ends when no single drop keeps the failure.
Program shrink(const Program& start, const std::function<bool(const Program&)>& stillFails) {
  Program best = start;
  bool progress = true;
  while (progress) {
    progress = false;
    // Each candidate drops one piece; the first that still fails is kept.
    std::vector<std::function<bool(Program&)>> drops;
    for (std::size_t i = 0; i < best.body.size(); ++i) {
      // The index is captured by value and applied to a fresh copy of best, so it is valid only
      // until best changes; the list is rebuilt after each success.
      drops.push_back([i](Program& q) { q.body.erase(q.body.begin() + static_cast<long>(i)); return true; });
    }
    if (best.has_isr) drops.push_back([](Program& q) { q.has_isr = false; q.isr.clear(); return true; });
    for (std::size_t i = 0; i < best.isr.size(); ++i) {
      drops.push_back([i](Program& q) { q.isr.erase(q.isr.begin() + static_cast<long>(i)); return true; });
    }
    for (std::size_t r = 0; r < best.routines.size(); ++r) {
      drops.push_back([r](Program& q) {
        const std::string name = q.routines[r].name;
        q.routines.erase(q.routines.begin() + static_cast<long>(r));
        // Returning false refuses the candidate. The text is searched after the erase, so that the
        // routine's own definition does not count as a use.
        return !Names(q.text(), name);
      });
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
          const std::string name = l[i].name;
          l.erase(l.begin() + static_cast<long>(i));
          return !Names(q.text(), name);
        });
      }
      // A Func keeps its RETURN values, as an assignment from a function without a result has no
      // defined meaning.
      if (!best.routines[r].returns.empty() && best.routines[r].kind != Routine::Kind::Func) {
        drops.push_back([r](Program& q) { q.routines[r].returns.clear(); return true; });
      }
    }
    for (std::size_t i = 0; i < best.decls.size(); ++i) {
      drops.push_back([i](Program& q) {
        const std::string name = q.decls[i].name;
        q.decls.erase(q.decls.begin() + static_cast<long>(i));
        return !Names(q.text(), name);
      });
    }
    // STACK goes only with the last local (a routine's locals need it).
    if (best.stack > 0) {
      drops.push_back([](Program& q) {
        q.stack = 0;
        for (const Routine& r : q.routines) {
          if (!r.locals.empty()) return false;
        }
        return true;
      });
    }
    // Goes from the last entry to the first, so STACK, declarations and whole routines are tried
    // before the main body's statements.
    for (auto it = drops.rbegin(); it != drops.rend(); ++it) {
      Program q = best;
      // The drop runs first, so a refused candidate costs no compile and run.
      if ((*it)(q) && stillFails(q)) {
        best = q;
        progress = true;
        break;
      }
    }
  }
  return best;
}

// Writes the format that run_regression() reads back. The interrupt handler's variables get a
// start value but no expected one, as their result depends on timing, and mode registers are not
// recorded. A program without a defined meaning gets no @expect lines.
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
