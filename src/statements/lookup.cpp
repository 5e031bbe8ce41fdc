// LOOKUP and LOOKDOWN: a list of values compiled into straight-line code, one short test per
// value, with no jump out after a match.
//
// LOOKUP index, v0, v1, ..., target: a counter at index + 1 is decremented once per value and
// only the value where it reaches 0 is taken; an index past the list leaves the target alone.
// LOOKDOWN value, v0, v1, ..., target: the position of the last equal value.
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/text.hpp"
#include "core/constant_bytes.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

// A constant's text with the unary prefix the source wrote before it: "-" negates, "~"
// complements (within a byte, or within 16 bits for a word).
std::string ConstantText(const LineCode& c, int i, bool word) {
  const std::string t = c.Written(i);
  const std::string prefix = c.Prefix(i);
  if (prefix == "-") return "-" + t;
  if (prefix == "~") return "(" + t + (word ? " ^ $FFFF)" : " ^ 255)");
  return t;
}

// A byte list constant as a literal: one only the assembler knows is masked to its low byte.
std::string ByteConstantText(const LineCode& c, int i) {
  const std::string t = ConstantText(c, i, false);
  return IsValueKnown(*c.Op(i)) ? t : t + " & 255";
}

// A constant list value that one byte holds ("-" and "~" applied): the others would not
// assemble as a literal. A value only the assembler knows is taken as its low byte.
bool FitsByte(const LineCode& c, int i) {
  if (!IsValueKnown(*c.Op(i))) return true;
  std::int64_t v = c.Op(i)->OperandValue();
  if (c.Prefix(i) == "-") v = -v;
  if (c.Prefix(i) == "~") v = ~v;
  return v >= -256 && v <= 255;
}

// A constant list value as the assembler computes ConstantText(c, i, true).
std::int64_t WordValue(const LineCode& c, int i) {
  const std::int64_t v = c.Op(i)->OperandValue();
  if (c.Prefix(i) == "-") return -v;
  if (c.Prefix(i) == "~") return v ^ 0xFFFF;
  return v;
}

// The target of word i loaded into __PARAMn, the bank restored after it.
void LoadTargetByte(LineCode& c, int i, int n) { LoadElementByte(c.st(), c.sink(), i, n, false, true); }

// --- LOOKUP ---------------------------------------------------------------------------------

// A word index above 255 is past every list: its counter is cleared, so that it never reaches 0.
void ClearCounterForHighIndex(LineCode& c) {
  if (c.Kind(2) != kWordVar) return;
  c.Line("  TEST " + c.Text(2) + "_MSB");
  c.Line("  SZ");
  c.Line("  CLR __PARAM1");
}

void LookupByte(LineCode& c, int target) {
  const std::string i = c.Text(2);
  switch (c.Kind(2)) {
    case kByteVar:
      c.Line("  MOV W,++" + i);
      c.Line("  MOV __PARAM1,W");
      break;
    case kWordVar:
      c.Line("  MOV W,++" + i + "_LSB");
      c.Line("  MOV __PARAM1,W");
      break;
    default:
      LoadTargetByte(c, 2, 1);
      c.Line("  INC __PARAM1");
      break;
  }
  ClearCounterForHighIndex(c);
  const std::string t = c.Text(target);
  const bool element = c.Kind(target) == kArray;
  if (element) {
    LoadTargetByte(c, target, 2);
    c.Line("  MOV W,__PARAM2");
  } else {
    c.Line("  MOV W," + t);
  }
  for (int k = 4; k <= target - 2; k += 2) {
    c.Line("  DECSZ __PARAM1");
    const std::string v = c.Text(k);
    switch (c.Kind(k)) {
      case kConstant:
        if (!FitsByte(c, k)) {
          c.Error(Err::kInvalidParameter, k);
          break;
        }
        c.Line("  SKIP");
        c.Line("  MOV W,#" + ByteConstantText(c, k));
        break;
      case kByteVar:
        c.Line("  SKIP");
        c.Line("  MOV W," + v);
        break;
      case kWordVar:
        c.Line("  SKIP");
        c.Line("  MOV W," + v + "_LSB");
        break;
      case kArray: {
        const int n = Counted(c.st(), LoadElementByte, k, 2, false, true);
        c.Line("  JMP @$+" + IntText(n + 3));
        LoadTargetByte(c, k, 2);
        c.Line("  MOV W,__PARAM2");
        break;
      }
      default:
        c.Error(Err::kInvalidParameter, k);
        break;
    }
  }
  if (element) {
    c.Line("  MOV __PARAM1,W");
    c.StoreRestore(target, 1);
  } else {
    c.Line("  MOV " + t + ",W");
  }
}

void LookupWord(LineCode& c, int target) {
  const bool element = c.Kind(target) == kArray;
  const std::string t = c.Text(target);
  const std::string tl = element ? "__PARAM2" : t + "_LSB";
  const std::string tm = element ? "__PARAM3" : t + "_MSB";
  if (element) LoadElementWord(c.st(), c.sink(), target, 2, false, true);
  if (c.Kind(2) == kByteVar) {
    c.Line("  MOV W,++" + c.Text(2));
    c.Line("  MOV __PARAM1,W");
  } else {
    LoadTargetByte(c, 2, 1);
    c.Line("  INC __PARAM1");
  }
  ClearCounterForHighIndex(c);
  for (int k = 4; k <= target - 2; k += 2) {
    c.Line("  DECSZ __PARAM1");
    const std::string v = c.Text(k);
    const std::uint8_t kind = c.Kind(k);
    if (kind == kConstant) {
      const std::int32_t value = c.Op(k)->OperandValue();
      if (!c.Prefix(k).empty() || value < 0 || value > 255) {
        // Both bytes from the assembler: a negative value has a high byte of $FF.
        const std::string x = ConstantText(c, k, true);
        c.Line("  JMP @$+6");
        c.Line("  MOV " + tl + ",#(" + x + " & 255)");
        c.Line("  MOV " + tm + ",#" + HighByteText(x, IsValueKnown(*c.Op(k)), WordValue(c, k)));
      } else if (value == 0) {
        c.Line("  JMP @$+4");
        c.Line("  CLR " + tl);
        c.Line("  CLR " + tm);
      } else {
        c.Line("  JMP @$+5");
        c.Line("  MOV " + tl + ",#" + v);
        c.Line("  CLR " + tm);
      }
    } else if (kind == kByteVar) {
      c.Line("  JMP @$+5");
      c.Line("  MOV " + tl + "," + v);
      c.Line("  CLR " + tm);
    } else if (kind == kWordVar) {
      c.Line("  JMP @$+6");
      c.Line("  MOV " + tl + "," + v + "_LSB");
      c.Line("  MOV " + tm + "," + v + "_MSB");
    } else if (kind == kArray || kind == kArrayBit) {
      // An element is RAM, not an address the assembler knows: taking its text as a value
      // would store the element's address.
      c.Error(Err::kInvalidParameter, k);
    } else {
      // A name only the assembler knows, such as a label: a program address fits 16 bits, and
      // a name beyond them is refused by the assembler rather than loaded wrong.
      const std::string w = c.Written(k);
      c.Line("  JMP @$+6");
      c.Line("  MOV " + tl + ",#(" + w + " & 255)");
      c.Line("  MOV " + tm + ",#(" + w + " >> 8)");
    }
  }
  if (element) {
    c.StoreOnly(target, 2);
    c.NextByte(target);
    c.Line("  MOV IND,__PARAM3");
    c.Restore();
  }
}

bool CompileLookup(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() <= 5) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t index = c.Kind(2);
  if (index != kWordVar && index != kByteVar && index != kArray) {
    c.Error(Err::kInvalidParameter, 2);
    return false;
  }
  const int target = c.Count();
  const std::uint8_t kind = c.Kind(target);
  if (kind == kByteVar || (kind == kArray && c.Elements(target) != 2)) {
    LookupByte(c, target);
  } else if (kind == kWordVar || kind == kArray) {
    LookupWord(c, target);
  } else {
    c.Error(Err::kInvalidParameter, target);
    return false;
  }
  return true;
}

// --- LOOKDOWN -------------------------------------------------------------------------------

// "  CJNE x,v,@$+distance" for list value k, or error 8 when it is neither a constant nor a byte
// variable.
void CompareValue(LineCode& c, const std::string& x, int k, int distance) {
  const std::string tail = ",@$+" + IntText(distance);
  if (c.Kind(k) == kConstant && FitsByte(c, k)) {
    c.Line("  CJNE " + x + ",#" + ByteConstantText(c, k) + tail);
  } else if (c.Kind(k) == kByteVar) {
    c.Line("  CJNE " + x + "," + c.Text(k) + tail);
  } else {
    c.Error(Err::kInvalidParameter, k);
  }
}

bool CompileLookdown(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() <= 5) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t value = c.Kind(2);
  if (value != kByteVar && value != kArray) {
    c.Error(Err::kByteVariableExpected, 2);
    return false;
  }
  const int target = c.Count();
  const std::uint8_t kind = c.Kind(target);
  if (kind != kByteVar && kind != kArray && kind != kWordVar) {
    c.Error(Err::kInvalidParameter, target);
    return false;
  }
  std::string x = c.Text(2);
  if (value == kArray) {
    LoadTargetByte(c, 2, 2);
    x = "__PARAM2";
  }
  const std::string t = c.Text(target);
  if (kind == kWordVar) {
    c.Line("  MOV __PARAM1,#-1");
    for (int k = 4; k <= target - 2; k += 2) {
      c.Line("  INC __PARAM1");
      CompareValue(c, x, k, 8);
      c.Line("  MOV " + t + "_LSB,__PARAM1");
      c.Line("  CLR " + t + "_MSB");
    }
  } else {
    if (kind == kArray) {
      LoadTargetByte(c, target, 3);
    } else {
      c.Line("  MOV __PARAM3," + t);
    }
    c.Line("  MOV __PARAM1,#-1");
    for (int k = 4; k <= target - 2; k += 2) {
      c.Line("  INC __PARAM1");
      CompareValue(c, x, k, 7);
      c.Line("  MOV __PARAM3,__PARAM1");
    }
    if (kind == kArray) {
      c.StoreRestore(target, 3);
    } else {
      c.Line("  MOV " + t + ",__PARAM3");
    }
  }
  return true;
}

}  // namespace

bool CompileLookupStatement(CompilerState& st) { return CompileLookup(st); }
bool CompileLookdownStatement(CompilerState& st) { return CompileLookdown(st); }

}  // namespace vortel
