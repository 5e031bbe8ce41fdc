// Program-memory tables: DATA, WDATA and CDATA place values in program words, READ and READINC
// fetch bytes from them, CREAD and CREADINC whole 12-bit words, all through IREAD (address in
// M:W, the low eight bits back in W and the high four in M).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/text.hpp"
#include "core/constant_bytes.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

// --- DATA, WDATA, CDATA ---------------------------------------------------------------------

enum class Table { kData, kWdata, kCdata };

// The four byte texts of a fractional constant, most significant first: "-" turns the sign
// (" ^ $80" on the first byte), "~" complements every bit.
std::string FractionBytes(const Operand& op, const std::string& prefix) {
  std::uint32_t bits = static_cast<std::uint32_t>(op.OperandValue());
  if (prefix == "~") bits = ~bits;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(bits));
  std::string out = std::string("$") + digits[0] + digits[1];
  if (prefix == "-") out += " ^ $80";
  for (int b = 1; b < 4; ++b) out += std::string(",$") + digits[2 * b] + digits[2 * b + 1];
  return out;
}

// An integer item's text with its unary prefix applied: "-" negates, "~" complements within the
// width the table stores (8 bits for a one-word DATA byte, 12 for CDATA, else 16).
std::string Signed(const std::string& t, const std::string& prefix, int bits) {
  if (prefix == "-") return "-" + t;
  if (prefix == "~") {
    const char* mask = bits == 8 ? "255" : bits == 12 ? "$FFF" : "$FFFF";
    return "(" + t + " ^ " + mask + ")";
  }
  return t;
}

// The piece item word i adds to the DW line, or false after reporting an error.
bool ItemText(LineCode& c, Table table, int i, std::string& out) {
  const std::uint8_t kind = c.Kind(i);
  const std::string t = c.Written(i);
  const std::string prefix = c.Prefix(i);
  const std::int32_t v = c.Address(i);
  // A known value beyond 16 bits is taken, as its Address is, modulo 65536: the one word that
  // holds it holds its low bits, which the assembler would not fit in 12 bits.
  const bool beyond = kind == kConstant && IsValueKnown(*c.Op(i)) && c.Op(i)->OperandValue() != v;
  if (table == Table::kCdata) {
    if (kind != kConstant && kind != kOtherWord) {
      c.Error(Err::kConstantExpected, i);
      return false;
    }
    if (v >= 4096) {
      c.Error(Err::kInvalidParameter, i);
      return false;
    }
    out = (prefix.empty() ? t : Signed(t, prefix, 12)) + (beyond ? " & $FFF" : "");
    return true;
  }
  if (kind == kFloatConstant) {
    out = FractionBytes(*c.Op(i), prefix);
    return true;
  }
  if (kind == kOtherWord) {
    // Such a name is a label (or a name of the assembler lines): a program address, whose high
    // byte never exceeds 15. One beyond 16 bits is refused by the assembler, not stored wrong.
    out = "(" + t + " & 255),(" + t + " >> 8)";
    return true;
  }
  if (kind != kConstant) {
    c.Error(Err::kConstantExpected, i);
    return false;
  }
  const std::string sep = table == Table::kData ? ", " : ",";
  if (table == Table::kData) {
    // One byte when the value fits one; a negative constant below -255 keeps its high byte.
    const bool small = v < 256 && v > -256 && c.Elements(i) < 2;
    if (small) {
      out = (prefix.empty() ? t : Signed(t, prefix, 8)) + (beyond ? " & 255" : "");
      return true;
    }
  } else if (v >= 0 && v < 256 && prefix.empty()) {
    // WDATA: two bytes always; a negative value (a CON below 0, or "-") gets its high byte
    // from the assembler, not a 0.
    out = t + (beyond ? " & 255" : "") + ",0";
    return true;
  }
  // A value beyond 16 bits, or one only the assembler knows, has its high byte masked: the word
  // then holds the byte that READ and CREAD give alike.
  std::int64_t value = c.Op(i)->OperandValue();
  if (prefix == "-") value = -value;
  if (prefix == "~") value ^= 0xFFFF;
  const std::string mask = HighByteNeedsMask(IsValueKnown(*c.Op(i)), value) ? " & 255" : "";
  if (prefix.empty()) {
    out = t + " & 255" + sep + t + " >> 8" + mask;
  } else {
    const std::string s = Signed(t, prefix, 16);
    const std::string p = prefix == "-" ? "(" + s + ")" : s;
    out = p + " & 255" + sep + p + " >> 8" + mask;
  }
  return true;
}

bool CompileTable(CompilerState& st, Table table) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() == 1) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  if (c.Count() % 2 != 0) c.Error(Err::kInvalidParameterCount, 0);
  std::string line;
  for (int k = 1; k <= c.Count() / 2; ++k) {
    const int i = 2 * k;
    if (k > 1 && c.Written(i - 1) == ".") {
      // 1.5 is three words, and a "." between them would make the assembler read a bit
      // address: a fraction is written #1.5, and values stand between commas.
      c.Error(Err::kCommaExpected, i - 1);
      continue;
    }
    std::string piece;
    if (!ItemText(c, table, i, piece)) continue;
    line += (k == 1 ? std::string("  DW ") : c.Written(i - 1)) + piece;
  }
  c.Line(line);
  return true;
}

// --- READ and READINC -----------------------------------------------------------------------

// Where an IREAD takes its address from and how the address moves on: hi and lo are the two
// registers (or variables) that hold it.
struct Address {
  std::string hi, lo;
  void Fetch(LineCode& c) const {
    c.Line("  MOV M," + hi);
    c.Line("  MOV W," + lo);
    c.Line("  IREAD");
  }
  void Step(LineCode& c) const {
    c.Line("  INC " + lo);
    c.Line("  ADDB " + hi + ",Z");
  }
};

// The second byte of a table at hi:lo, without moving hi:lo: W at hi:lo + 1 and IREAD.
void FetchNextKeeping(LineCode& c, const std::string& hi, const std::string& lo) {
  c.Line("  MOV W,++" + hi);
  c.Line("  INCSZ " + lo);
  c.Line("  MOV W," + hi);
  c.Line("  MOV M,W");
  c.Line("  MOV W," + lo);
  c.Line("  DEC " + lo);
  c.Line("  IREAD");
}

// One target of a list form: its bytes from the table, the address left on the last byte read.
// Returns the bytes read, or -1 when the target is refused. oneByte: every array operand takes
// one byte (the pair form).
int ListTarget(LineCode& c, int k, const Address& a, bool oneByte) {
  const std::string t = c.Text(k);
  switch (c.Kind(k)) {
    case kWordVar:
      a.Fetch(c);
      c.Line("  MOV " + t + "_LSB,W");
      a.Step(c);
      a.Fetch(c);
      c.Line("  MOV " + t + "_MSB,W");
      return 2;
    case kByteVar:
      a.Fetch(c);
      c.Line("  MOV " + t + ",W");
      return 1;
    case kArray: {
      c.PointAt(k);
      a.Fetch(c);
      c.Line("  MOV IND,W");
      int bytes = 1;
      if (c.Elements(k) > 1 && !oneByte) {
        c.NextByte(k);
        a.Step(c);
        a.Fetch(c);
        c.Line("  MOV IND,W");
        bytes = 2;
      }
      c.Restore();
      return bytes;
    }
    case kConstant: {
      const std::int32_t n = c.Elements(k);
      if (n < 1) {
        // Not a block of RAM with a size: a count of 0 would fill 256 bytes.
        c.Error(Err::kInvalidParameter, k);
        return -1;
      }
      c.PointAt(k);
      c.Line("  MOV __PARAM3,#" + IntText(n));
      a.Fetch(c);
      c.Line("  MOV IND,W");
      c.NextByte(k);
      c.Line("  DEC __PARAM3");
      c.Line("  JZ @$+8");
      a.Step(c);
      c.Line(c.Spread(k) ? "  JMP @$-14" : "  JMP @$-13");
      c.Restore();
      return n;
    }
    default:
      c.Error(Err::kByteVariableExpected, k);
      return -1;
  }
}

// The targets k = first, first + 2, ... of a list form, each after a ",", with a step between
// them (and after the last when stepLast). Returns the bytes read.
// A word after the last target (a trailing comma, or two targets without one between them)
// would be left unread: error 10, and the targets are compiled as usual.
void CheckTrailingWord(LineCode& c, int first) {
  if (c.Count() >= first && (c.Count() - first) % 2 != 0) c.Error(Err::kInvalidParameterCount, 0);
}

int ListTargets(LineCode& c, int first, const Address& a, bool oneByte, bool stepLast) {
  CheckTrailingWord(c, first);
  int total = 0;
  for (int k = first; k <= c.Count(); k += 2) {
    if (!c.IsComma(k - 1)) c.Error(Err::kSyntaxError, k - 1);
    const int bytes = ListTarget(c, k, a, oneByte);
    if (bytes > 0) total += bytes;
    if (k + 2 <= c.Count() || stepLast) a.Step(c);
  }
  return total;
}

// The element pointer of word 2 moved on by n.
void AdvanceElement(LineCode& c, int n) {
  c.PointAt(2);
  c.Line("  ADD IND,#" + IntText(n));
  c.NextByte(2);
  c.Line("  ADDB IND,C");
  c.Restore();
}

void ReadSinglePointer(LineCode& c, bool inc) {
  const std::string p = c.Text(2);
  const bool element = c.Kind(2) == kArray;
  if (element) {
    c.WordLoad(2);
    c.Line("  MOV M,__PARAM2");
    c.Line("  MOV W,__PARAM1");
  } else {
    c.Line("  MOV M," + p + "_MSB");
    c.Line("  MOV W," + p + "_LSB");
  }
  c.Line("  IREAD");
  // The second byte, into `into`; with INC the pointer moves on by two in all.
  auto second = [&](const std::string& into) {
    if (element) {
      c.Line("  INC __PARAM1");
      c.Line("  ADDB __PARAM2,Z");
      c.Line("  MOV M,__PARAM2");
      c.Line("  MOV W,__PARAM1");
      c.Line("  IREAD");
      c.Line("  MOV " + into + ",W");
    } else if (!inc) {
      FetchNextKeeping(c, p + "_MSB", p + "_LSB");
      c.Line("  MOV " + into + ",W");
    } else {
      c.Line("  INC " + p + "_LSB");
      c.Line("  ADDB " + p + "_MSB,Z");
      c.Line("  MOV M," + p + "_MSB");
      c.Line("  MOV W," + p + "_LSB");
      c.Line("  IREAD");
      c.Line("  MOV " + into + ",W");
      c.Line("  INC " + p + "_LSB");
      c.Line("  ADDB " + p + "_MSB,Z");
    }
    if (inc && element) AdvanceElement(c, 2);
  };
  auto advanceOne = [&] {
    if (!inc) return;
    if (element) {
      AdvanceElement(c, 1);
    } else {
      c.Line("  INC " + p + "_LSB");
      c.Line("  ADDB " + p + "_MSB,Z");
    }
  };
  const std::string t = c.Text(4);
  switch (c.Kind(4)) {
    case kWordVar:
      c.Line("  MOV " + t + "_LSB,W");
      second(t + "_MSB");
      break;
    case kByteVar:
      c.Line("  MOV " + t + ",W");
      advanceOne();
      break;
    case kArray:
      if (c.Elements(4) == 1) {
        c.Line("  MOV __PARAM1,W");
        c.StoreRestore(4, 1);
        advanceOne();
      } else {
        c.Line("  MOV __PARAM3,W");
        second("__PARAM4");
        c.StoreOnly(4, 3);
        c.NextByte(4);
        c.Line("  MOV IND,__PARAM4");
        c.Restore();
      }
      break;
    default:
      c.Error(Err::kByteVariableExpected, 4);
      break;
  }
}

// Returns false when the line stays unhandled.
bool ReadPointerList(LineCode& c, bool inc) {
  if (c.Count() <= 5) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::string p = c.Text(2);
  const bool element = c.Kind(2) == kArray;
  if (element) {
    c.WordLoad(2);
  } else {
    c.Line("  MOV __PARAM1," + p + "_LSB");
    c.Line("  MOV __PARAM2," + p + "_MSB");
  }
  ListTargets(c, 4, Address{"__PARAM2", "__PARAM1"}, false, inc);
  if (inc) {
    if (element) {
      c.StoreOnly(2, 1);
      c.NextByte(2);
      c.Line("  MOV IND,__PARAM2");
      c.Restore();
    } else {
      c.Line("  MOV " + p + "_LSB,__PARAM1");
      c.Line("  MOV " + p + "_MSB,__PARAM2");
    }
  }
  return true;
}

bool ReadSinglePair(LineCode& c, bool inc) {
  if (c.Written(3) != "+") {
    c.Error(Err::kSyntaxError, 3);
    return false;
  }
  if (!c.IsComma(5)) c.Error(Err::kSyntaxError, 5);
  const std::string hi = c.Text(2);
  const std::string lo = c.Text(4);
  const Address a{hi, lo};
  const std::string t = c.Text(6);
  switch (c.Kind(6)) {
    case kWordVar:
      a.Fetch(c);
      c.Line("  MOV " + t + "_LSB,W");
      if (inc) {
        a.Step(c);
        a.Fetch(c);
        c.Line("  MOV " + t + "_MSB,W");
        a.Step(c);
      } else {
        FetchNextKeeping(c, hi, lo);
        c.Line("  MOV " + t + "_MSB,W");
      }
      break;
    case kByteVar:
      a.Fetch(c);
      c.Line("  MOV " + t + ",W");
      if (inc) a.Step(c);
      break;
    case kArray:
      a.Fetch(c);
      c.Line("  MOV __PARAM1,W");
      c.StoreRestore(6, 1);
      if (inc) a.Step(c);
      if (c.Elements(6) > 1) {
        if (inc) {
          a.Fetch(c);
        } else {
          FetchNextKeeping(c, hi, lo);
        }
        c.Line("  MOV __PARAM1,W");
        c.PointAt(6);
        c.NextByte(6);
        c.Line("  MOV IND,__PARAM1");
        c.Restore();
        if (inc) a.Step(c);
      }
      break;
    default:
      c.Error(Err::kByteVariableExpected, 6);
      break;
  }
  return true;
}

// One byte of the pair (word i) into register n, or register n back into it.
void PairByteIn(LineCode& c, int i, int n) {
  if (c.Kind(i) == kArray) {
    LoadElementByte(c.st(), c.sink(), i, n, false, true);
  } else {
    c.Line("  MOV __PARAM" + IntText(n) + "," + c.Text(i));
  }
}
void PairByteOut(LineCode& c, int i, int n) {
  if (c.Kind(i) == kArray) {
    c.StoreRestore(i, n);
  } else {
    c.Line("  MOV " + c.Text(i) + ",__PARAM" + IntText(n));
  }
}

void ReadPairList(LineCode& c, bool inc) {
  PairByteIn(c, 2, 1);
  PairByteIn(c, 4, 2);
  ListTargets(c, 6, Address{"__PARAM1", "__PARAM2"}, true, inc);
  if (inc) {
    PairByteOut(c, 2, 1);
    PairByteOut(c, 4, 2);
  }
}

// Returns false when the line stays unhandled.
bool ReadSingleLabel(LineCode& c, bool inc) {
  if (!c.IsComma(3)) c.Error(Err::kSyntaxError, 3);
  const std::string L = c.Text(2);
  const std::string t = c.Text(4);
  const std::uint8_t kind = c.Kind(4);
  if (kind != kWordVar && kind != kByteVar && kind != kArray) {
    c.Error(Err::kInvalidParameter, 4);
    return false;
  }
  if (inc) c.Error(Err::kSyntaxError, 2);
  if (kind == kArray) c.PointAt(4);
  c.Line("  MOV M,#" + L + " >> 8");
  c.Line("  MOV W,#" + L + " & 255");
  c.Line("  IREAD");
  switch (kind) {
    case kWordVar:
      c.Line("  MOV " + t + "_LSB,W");
      c.Line("  MOV M,#(" + L + " + 1) >> 8");
      c.Line("  MOV W,#(" + L + " + 1) & 255");
      c.Line("  IREAD");
      c.Line("  MOV " + t + "_MSB,W");
      break;
    case kByteVar:
      c.Line("  MOV " + t + ",W");
      break;
    default:
      c.Line("  MOV IND,W");
      if (c.Elements(4) > 1) {
        c.NextByte(4);
        c.Line("  MOV M,#(" + L + " + 1 ) >> 8");
        c.Line("  MOV W,#(" + L + " + 1 ) & 255");
        c.Line("  IREAD");
        c.Line("  MOV IND,W");
      }
      c.Restore();
      break;
  }
  return true;
}

// The label's address into __PARAM1 (low) and __PARAM2 (high), plus the offset after a "+".
// Returns the first target's word.
int LabelAddress(LineCode& c) {
  const std::string L = c.Text(2);
  c.Line("  MOV __PARAM1,#" + L + " & 255");
  c.Line("  MOV __PARAM2,#" + L + " >> 8");
  if (c.Written(3) != "+") return 4;
  const std::string o = c.Text(4);
  switch (c.Kind(4)) {
    case kWordVar:
      c.Line("  ADD __PARAM1," + o + "_LSB");
      c.Line("  ADDB __PARAM2,C");
      c.Line("  ADD __PARAM2," + o + "_MSB");
      break;
    case kByteVar:
      c.Line("  ADD __PARAM1," + o);
      c.Line("  ADDB __PARAM2,C");
      break;
    case kArray:
      c.PointAt(4);
      c.Line("  ADD __PARAM1,IND");
      c.Line("  ADDB __PARAM2,C");
      if (c.Elements(4) > 1) {
        c.NextByte(4);
        c.Line("  ADD __PARAM2,IND");
      }
      c.Restore();
      break;
    case kConstant:
      c.Line("  ADD __PARAM1,#" + o + " & 255");
      c.Line("  ADDB __PARAM2,C");
      // A negative offset has a high byte too: tbl + -1 is tbl - 1, not tbl + 255.
      if (c.Address(4) > 255 || c.Address(4) < 0) {
        const bool mask = HighByteNeedsMask(IsValueKnown(*c.Op(4)), c.Op(4)->OperandValue());
        c.Line("  ADD __PARAM2,#" + o + " >> 8" + (mask ? " & 255" : ""));
      }
      break;
    default:
      c.Error(Err::kByteParameterExpected, 4);
      break;
  }
  return 6;
}

// READINC and CREADINC: the offset variable moved on by n (a byte or a word variable, or an
// element); oneByOne writes a step of one as an increment.
void AdvanceOffset(LineCode& c, int n, bool oneByOne) {
  if (n <= 0) return;
  const std::string o = c.Text(4);
  switch (c.Kind(4)) {
    case kWordVar:
      if (oneByOne && n == 1) {
        c.Line("  INC " + o + "_LSB");
        c.Line("  ADDB " + o + "_MSB,Z");
      } else {
        c.Line("  ADD " + o + "_LSB,#" + IntText(n));
        c.Line("  ADDB " + o + "_MSB,C");
      }
      break;
    case kByteVar:
      if (oneByOne && n == 1) {
        c.Line("  INC " + o);
      } else {
        c.Line("  ADD " + o + ",#" + IntText(n));
      }
      break;
    case kArray:
      c.PointAt(4);
      c.Line("  ADD IND,#" + IntText(n));
      if (c.Elements(4) > 1) {
        c.NextByte(4);
        c.Line("  ADDB IND,C");
      }
      c.Restore();
      break;
    default:
      break;
  }
}

void ReadLabelList(LineCode& c, bool inc) {
  const int first = LabelAddress(c);
  if (first == 4 && inc) c.Error(Err::kSyntaxError, 2);
  const int bytes = ListTargets(c, first, Address{"__PARAM2", "__PARAM1"}, false, false);
  if (inc && first == 6) AdvanceOffset(c, bytes, false);
}

bool CompileRead(CompilerState& st, bool inc) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() <= 3) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t kind = c.Kind(2);
  if (kind == kWordVar || (kind == kArray && c.Elements(2) != 1)) {
    if (c.Count() == 4 && c.Kind(4) != kConstant) {
      ReadSinglePointer(c, inc);
    } else if (!ReadPointerList(c, inc)) {
      return false;
    }
  } else if (kind == kByteVar || kind == kArray) {
    if (!c.IsWcon(6) && c.Count() <= 6 && kind == kByteVar && c.Kind(4) == kByteVar) {
      if (!ReadSinglePair(c, inc)) return false;
    } else {
      ReadPairList(c, inc);
    }
  } else if (c.Count() == 4 && !c.IsWcon(4)) {
    if (!ReadSingleLabel(c, inc)) return false;
  } else {
    ReadLabelList(c, inc);
  }
  return true;
}

// --- CREAD and CREADINC ---------------------------------------------------------------------

// A target's twelve bits from the program word just read (W low, M high): a word variable or an
// array operand (two bytes when it has more than one element).
void CreadInto(LineCode& c, int k, const std::string& t) {
  if (c.Kind(k) == kWordVar) {
    c.Line("  MOV " + t + "_LSB,W");
    c.Line("  MOV W,M");
    c.Line("  MOV " + t + "_MSB,W");
    return;
  }
  c.Line("  MOV IND,W");
  if (c.Elements(k) > 1) {
    c.NextByte(k);
    c.Line("  MOV W,M");
    c.Line("  MOV IND,W");
  }
  c.Restore();
}

// Returns false when the line stays unhandled.
bool CreadPointer(LineCode& c, bool inc) {
  if (c.Count() != 4 || c.Kind(4) == kConstant) return false;
  const std::string p = c.Text(2);
  const bool element = c.Kind(2) == kArray;
  if (element) {
    c.WordLoad(2);
    c.Line("  MOV M,__PARAM2");
    c.Line("  MOV W,__PARAM1");
  } else {
    c.Line("  MOV M," + p + "_MSB");
    c.Line("  MOV W," + p + "_LSB");
  }
  c.Line("  IREAD");
  auto advance = [&] {
    if (!inc) return;
    if (element) {
      AdvanceElement(c, 1);
    } else {
      c.Line("  INC " + p + "_LSB");
      c.Line("  ADDB " + p + "_MSB,Z");
    }
  };
  const std::string t = c.Text(4);
  if (c.Kind(4) == kWordVar) {
    CreadInto(c, 4, t);
    advance();
  } else if (c.Kind(4) == kArray && c.Elements(4) == 1) {
    c.Line("  MOV __PARAM1,W");
    c.StoreRestore(4, 1);
    advance();
  } else if (c.Kind(4) == kArray) {
    c.Line("  MOV __PARAM3,W");
    c.Line("  MOV W,M");
    c.Line("  MOV __PARAM4,W");
    advance();
    c.StoreOnly(4, 3);
    c.NextByte(4);
    c.Line("  MOV IND,__PARAM4");
    c.Restore();
  } else {
    c.Error(Err::kByteVariableExpected, 4);
  }
  return true;
}

bool CreadSingleLabel(LineCode& c, bool inc) {
  if (!c.IsComma(3)) c.Error(Err::kSyntaxError, 3);
  const std::uint8_t kind = c.Kind(4);
  if (kind != kWordVar && kind != kArray) {
    c.Error(Err::kInvalidParameter, 4);
    return false;
  }
  if (inc) c.Error(Err::kSyntaxError, 2);
  const std::string L = c.Text(2);
  if (kind == kArray) c.PointAt(4);
  c.Line("  MOV M,#" + L + " >> 8");
  c.Line("  MOV W,#" + L + " & 255");
  c.Line("  IREAD");
  CreadInto(c, 4, c.Text(4));
  return true;
}

void CreadLabelList(LineCode& c, bool inc) {
  const int first = LabelAddress(c);
  if (first == 4 && inc) c.Error(Err::kSyntaxError, 2);
  const Address a{"__PARAM2", "__PARAM1"};
  int words = 0;
  CheckTrailingWord(c, first);
  for (int k = first; k <= c.Count(); k += 2) {
    if (!c.IsComma(k - 1)) c.Error(Err::kSyntaxError, k - 1);
    const std::uint8_t kind = c.Kind(k);
    const std::string t = c.Text(k);
    if (kind == kWordVar) {
      a.Fetch(c);
      CreadInto(c, k, t);
      ++words;
    } else if (kind == kByteVar) {
      a.Fetch(c);
      c.Line("  MOV " + t + ",W");
      ++words;
    } else if (kind == kArray) {
      c.PointAt(k);
      a.Fetch(c);
      CreadInto(c, k, t);
      ++words;
    } else {
      c.Error(Err::kByteVariableExpected, k);
    }
    if (k + 2 <= c.Count()) a.Step(c);
  }
  if (inc && first == 6) AdvanceOffset(c, words, true);
}

bool CompileCread(CompilerState& st, bool inc) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() <= 3) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t kind = c.Kind(2);
  if (kind == kWordVar || (kind == kArray && c.Elements(2) != 1)) {
    if (!CreadPointer(c, inc)) return false;
  } else if (c.Count() == 4 && !c.IsWcon(4)) {
    if (!CreadSingleLabel(c, inc)) return false;
  } else {
    CreadLabelList(c, inc);
  }
  return true;
}

}  // namespace

bool CompileDataStatement(CompilerState& st) { return CompileTable(st, Table::kData); }
bool CompileWdataStatement(CompilerState& st) { return CompileTable(st, Table::kWdata); }
bool CompileCdataStatement(CompilerState& st) { return CompileTable(st, Table::kCdata); }
bool CompileReadStatement(CompilerState& st, int inc) { return CompileRead(st, inc != 0); }
bool CompileCreadStatement(CompilerState& st, int inc) { return CompileCread(st, inc != 0); }

}  // namespace vortel
