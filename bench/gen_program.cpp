// Writes a valid program of exactly LINES lines for the throughput benchmark:
//
//   vortel_bench_gen LINES [SEED] > PROG.bas
//
// An SX52 program with a few hundred declarations (bytes, bits, arrays, aliases of bytes and of
// array elements, constants) and five routines, then a body that is half byte copies and for the
// rest assembler lines, routine calls with arguments, labels, comments and GOTOs, and the routine
// bodies at the end. Only statements the compiler builds appear, so a compile gives no errors.
// The same LINES and SEED give the same bytes on every platform: the generator has its own random
// number source rather than the standard library's distributions, and draws its numbers in
// statements of their own, never two in one expression, whose order of evaluation is open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  std::uint64_t state_;
};

// The declared names. Plain bytes and bits share the 17 bytes of unbanked RAM the SX52 gives
// single variables; the arrays fill banks from $20.
constexpr unsigned kBytes = 14;
constexpr unsigned kBits = 16;
constexpr unsigned kArrays = 12;
constexpr unsigned kArrayLength = 16;
constexpr unsigned kElementAliases = kArrays * kArrayLength;
constexpr unsigned kByteAliases = 40;
constexpr unsigned kConstants = 40;

struct Routine {
  const char* declaration;  // after the name
  unsigned leastArgs;
  unsigned mostArgs;
};
constexpr Routine kRoutines[] = {
    {"SUB", 0, 0}, {"SUB 1", 1, 1}, {"SUB 2", 2, 2}, {"SUB 1, 3", 1, 3}, {"SUB 0, 2", 0, 2}};
constexpr unsigned kRoutineCount = sizeof kRoutines / sizeof kRoutines[0];

const char* const kCommentWords[] = {"count", "the", "next", "value", "reset", "wait", "for",
                                     "sensor", "flag", "loop", "store", "read", "bank", "step"};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rnd_(seed) {}

  // Lines before the body and after it; the body fills the rest.
  static unsigned FixedLines() {
    unsigned declarations = kBytes + kBits + kArrays + kElementAliases + kByteAliases + kConstants;
    return 3 + declarations + kRoutineCount + 2 /* PROGRAM, Start: */ + 1 /* END */ +
           3 * kRoutineCount;
  }

  void Write(unsigned lines, std::uint64_t seed) {
    Out("' Generated for the throughput benchmark: " + std::to_string(lines) + " lines, seed " +
        std::to_string(seed) + ".");
    Out("DEVICE SX52, OSC4MHZ");
    Out("FREQ 4_000_000");
    for (unsigned i = 0; i < kBytes; ++i) Out("vb" + std::to_string(i) + " VAR BYTE");
    for (unsigned i = 0; i < kBits; ++i) Out("vf" + std::to_string(i) + " VAR BIT");
    for (unsigned i = 0; i < kArrays; ++i) {
      Out("arr" + std::to_string(i) + " VAR BYTE(" + std::to_string(kArrayLength) + ")");
    }
    for (unsigned i = 0; i < kElementAliases; ++i) {
      Out("el" + std::to_string(i) + " VAR arr" + std::to_string(i / kArrayLength) + "(" +
          std::to_string(i % kArrayLength) + ")");
    }
    for (unsigned i = 0; i < kByteAliases; ++i) {
      Out("al" + std::to_string(i) + " VAR vb" + std::to_string(i % kBytes));
    }
    for (unsigned i = 0; i < kConstants; ++i) {
      static const char* const forms[] = {"", "$", "%"};
      unsigned value = rnd_.Below(256);
      const char* form = forms[i % 3];
      Out("kc" + std::to_string(i) + " CON " + form + Number(value, form));
    }
    for (unsigned i = 0; i < kRoutineCount; ++i) {
      Out("Sub" + std::to_string(i) + " " + kRoutines[i].declaration);
    }
    Out("PROGRAM Start");
    Out("Start:");
    unsigned body = lines - FixedLines();
    // The last body line is a label, so a GOTO to the next label always has a target.
    for (unsigned i = 0; i + 1 < body; ++i) BodyLine();
    Out("Lbl" + std::to_string(labels_) + ":");
    Out("  END");
    for (unsigned i = 0; i < kRoutineCount; ++i) {
      Out("SUB Sub" + std::to_string(i));
      Out(i == 0 ? "  \\ NOP" : "  \\ MOV W,__PARAM1");
      Out("ENDSUB");
    }
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
  }

 private:
  static std::string Number(unsigned value, const std::string& form) {
    if (form == "$") {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", value);
      return hex;
    }
    if (form == "%") {
      std::string bits;
      for (int b = 7; b >= 0; --b) bits += ((value >> b) & 1) != 0 ? '1' : '0';
      return bits;
    }
    return std::to_string(value);
  }

  void Out(const std::string& line) {
    buffer_ += line;
    buffer_ += '\n';
    if (buffer_.size() >= (1u << 20)) {
      std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
      buffer_.clear();
    }
  }

  // A byte that may be written: a plain byte or an alias of one.
  std::string ByteName() {
    if (rnd_.Below(4) == 0) return "al" + std::to_string(rnd_.Below(kByteAliases));
    return "vb" + std::to_string(rnd_.Below(kBytes));
  }

  std::string Source(bool allowW) {
    switch (rnd_.Below(allowW ? 10 : 9)) {
      case 0:
      case 1:
        return ByteName();
      case 2:
        return "el" + std::to_string(rnd_.Below(kElementAliases));
      case 3:
        return std::to_string(rnd_.Below(256));
      case 4:
        return "kc" + std::to_string(rnd_.Below(kConstants));
      case 5:
        return "vf" + std::to_string(rnd_.Below(kBits));
      case 6: {
        unsigned array = rnd_.Below(kArrays);
        unsigned element = rnd_.Below(kArrayLength);
        return "arr" + std::to_string(array) + "(" + std::to_string(element) + ")";
      }
      case 7: {
        std::string prefixed(1, rnd_.Below(2) == 0 ? '-' : '~');
        return prefixed += ByteName();
      }
      case 8:
        return ByteName();
      default:
        return "W";
    }
  }

  std::string TrailingComment() {
    if (rnd_.Below(10) != 0) return "";
    return "   ' " + Words(1 + rnd_.Below(4));
  }

  std::string Words(unsigned n) {
    std::string text;
    for (unsigned i = 0; i < n; ++i) {
      if (i > 0) text += ' ';
      text += kCommentWords[rnd_.Below(sizeof kCommentWords / sizeof kCommentWords[0])];
    }
    return text;
  }

  std::string AsmLine() {
    std::string b = ByteName();
    switch (rnd_.Below(7)) {
      case 0:
        return "\\ MOV W," + b;
      case 1:
        return "\\ ADD " + b + ",W";
      case 2:
        return "\\ INC " + b;
      case 3:
        return "\\ CLR " + b;
      case 4:
        return "\\ MOV " + b + ",#" + std::to_string(rnd_.Below(256));
      case 5:
        return "\\ SETB vf" + std::to_string(rnd_.Below(kBits));
      default:
        return "\\ NOP";
    }
  }

  std::string Call() {
    unsigned r = rnd_.Below(kRoutineCount);
    const Routine& routine = kRoutines[r];
    unsigned args = routine.leastArgs + rnd_.Below(routine.mostArgs - routine.leastArgs + 1);
    bool gosub = rnd_.Below(3) == 0;
    std::string line = gosub ? "GOSUB Sub" + std::to_string(r) : "Sub" + std::to_string(r);
    for (unsigned a = 0; a < args; ++a) {
      line += (a == 0 && !gosub) ? " " : ", ";
      line += Source(false);
    }
    return line;
  }

  void BodyLine() {
    unsigned pick = rnd_.Below(100);
    if (pick < 50) {
      bool toW = rnd_.Below(10) == 0;
      std::string dest = toW ? "W" : ByteName();
      std::string source = Source(!toW);
      Out("  " + dest + " = " + source + TrailingComment());
    } else if (pick < 62) {
      std::string line = AsmLine();
      Out("  " + line + TrailingComment());
    } else if (pick < 74) {
      std::string line = Call();
      Out("  " + line + TrailingComment());
    } else if (pick < 82) {
      Out("Lbl" + std::to_string(labels_++) + ":");
    } else if (pick < 90) {
      std::string line = rnd_.Below(2) == 0 ? "  ' " : "' ";
      Out(line + Words(2 + rnd_.Below(6)));
    } else if (pick < 92) {
      Out("");
    } else {
      // Back to one of the last labels, or on to the next one.
      unsigned target = labels_;
      if (labels_ > 0 && rnd_.Below(2) == 0) {
        unsigned reach = labels_ < 20 ? labels_ : 20;
        target = labels_ - 1 - rnd_.Below(reach);
      }
      Out("  GOTO Lbl" + std::to_string(target) + TrailingComment());
    }
  }

  Random rnd_;
  unsigned labels_ = 0;
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s LINES [SEED] > PROG.bas\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  unsigned long lines = std::strtoul(argv[1], &end, 10);
  unsigned long long seed = 1;
  if (*end == '\0' && argc == 3) seed = std::strtoull(argv[2], &end, 10);
  unsigned minimum = Generator::FixedLines() + 1;
  if (*end != '\0' || lines < minimum || lines > 100'000'000UL) {
    std::fprintf(stderr, "%s: LINES must be a number from %u to 100000000, SEED a number\n",
                 argv[0], minimum);
    return 2;
  }
  Generator(seed).Write(static_cast<unsigned>(lines), seed);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
