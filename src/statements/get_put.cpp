// GET and PUT: bytes between RAM reached through FSR (as IND) and the program's variables.
// GET addr, t1, t2, ... reads successive bytes from the address a variable holds (or a constant
// names); PUT addr, v1, v2, ... writes values into the bytes from addr's own address on. The
// block forms (GET addr, first TO last; PUT addr, first TO last) copy a run of consecutive
// variables with one loop.
//
// A variable outside the global registers is reached through a work register while FSR points
// elsewhere: FSR is saved, the bank restored, the variable read or written, FSR reloaded. In a
// bank-spread array the byte after a window's end is in the upper half of the next bank, so
// every step of FSR (and of a pointer held in a work register) sets bit 4 again.
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/text.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

enum class Dir { kGet, kPut };

// What W is known to hold: a byte value written by the last "MOV IND,#..." line, or nothing.
struct WorkRegister {
  int value = -1;
  void Forget() { value = -1; }
};

bool IsBlockForm(const LineCode& c) {
  return c.Count() == 6 && c.IsComma(3) && UpperCaseText(c.Written(5)) == "TO";
}

// Copies __PARAM3 bytes from the address in __PARAM2 to the one in __PARAM4; FSR is left at the
// last byte written and __PARAM2 one past the last byte read.
void CopyLoop(LineCode& c, bool srcSpread, bool dstSpread) {
  c.Line("  MOV FSR,__PARAM2");
  c.Line("  MOV __PARAM1,IND");
  c.Line("  MOV FSR,__PARAM4");
  c.Line("  MOV IND,__PARAM1");
  c.Line("  INC __PARAM2");
  if (srcSpread) c.Line("  SETB __PARAM2.4");
  c.Line("  INC __PARAM4");
  if (dstSpread) c.Line("  SETB __PARAM4.4");
  c.Line("  DJNZ __PARAM3,@$-" + IntText(10 + (srcSpread ? 1 : 0) + (dstSpread ? 1 : 0)));
}

// Word i's RAM address when the compiler knows it: a variable, or an array or element at a fixed
// place (no run-time index, not on the stack).
bool KnownAddress(const LineCode& c, int i, std::int32_t& address) {
  const std::uint8_t kind = c.Kind(i);
  const bool fixed = kind == kWordVar || kind == kByteVar ||
                     (kind == kArray && ArrayIndexOperand(*c.Op(i)) == nullptr && c.Op(i)->OperandIsLocal() == 0);
  if (fixed) address = c.Address(i);
  return fixed;
}

// Whether word i is an element or array spread across bank windows (a local one is on the stack).
bool SpreadArray(const LineCode& c, int i) {
  return c.Kind(i) == kArray && c.Spread(i) && c.Op(i)->OperandIsLocal() == 0;
}

// A byte's place in the run of upper bank halves a spread array walks: 16 bytes a window.
std::int32_t WindowPosition(std::int32_t address) { return (address >> 5) * 16 + (address & 0x0F); }

// Whether pointing FSR at word i reads a variable outside the global registers: GET's pointer
// variable, or an element's run-time index.
bool ReadsBankedVariable(const LineCode& c, int i, bool pointer) {
  const std::uint8_t kind = c.Kind(i);
  if (pointer && (kind == kWordVar || kind == kByteVar)) return c.Address(i) >= 16;
  if (kind != kArray) return false;
  const Operand* index = ArrayIndexOperand(*c.Op(i));
  return index != nullptr && index->OperandAddress() >= 16;
}

// The block form: __PARAM1 the distance from source to destination, __PARAM2 the count.
void BlockForm(LineCode& c, Dir dir) {
  std::int32_t first = 0;
  std::int32_t last = 0;
  if (KnownAddress(c, 4, first) && KnownAddress(c, 6, last) && last < first) {
    // A run that ends before it starts would count from 0 and copy 256 bytes over RAM.
    c.Error(Err::kInvalidParameter, 6);
    return;
  }
  const int dst = dir == Dir::kGet ? 4 : 2;
  const int src = dir == Dir::kGet ? 2 : 4;
  const std::string d = c.Text(dst);
  switch (c.Kind(dst)) {
    case kWordVar:
      c.Line("  MOV __PARAM1,#" + d + "_LSB");
      break;
    case kByteVar:
      c.Line("  MOV __PARAM1,#" + d);
      break;
    case kArray:
      c.PointAt(dst);
      c.Line("  MOV __PARAM1,FSR");
      break;
    default:
      c.Error(Err::kInvalidParameter, dst);
      break;
  }
  const std::string s = c.Text(src);
  const char* own = dir == Dir::kGet ? "" : "#";  // GET: the address the variable holds
  // FSR now selects the first side's bank: a variable the second side reads (GET's pointer, an
  // element's index) is read in the program's bank.
  if (c.Kind(dst) == kArray && ReadsBankedVariable(c, src, dir == Dir::kGet)) c.Restore();
  switch (c.Kind(src)) {
    case kWordVar:
      c.Line(std::string("  MOV FSR,") + own + s + "_LSB");
      break;
    case kByteVar:
      c.Line(std::string("  MOV FSR,") + own + s);
      break;
    case kArray:
      c.PointAt(src);
      break;
    case kConstant:
      if (dir == Dir::kGet) {
        c.Line("  MOV FSR,#" + s);
        break;
      }
      [[fallthrough]];
    default:
      c.Error(Err::kInvalidParameter, src);
      break;
  }
  // Each text in parentheses: the assembler reads "arr+5 - arr+3" left to right.
  std::string count =
      "#((" + c.Text(6) + ") - (" + c.Text(4) + "))" + (c.Kind(6) == kWordVar ? "+2" : "+1");
  const bool runSpread = SpreadArray(c, 4);
  if (runSpread && KnownAddress(c, 4, first) && KnownAddress(c, 6, last)) {
    // Across bank windows the addresses jump; the count is the number of elements.
    count = "#" + IntText(WindowPosition(last) - WindowPosition(first) + 1);
  }
  if (c.Spread(2) || runSpread) {
    // The bytes of an array spread across bank windows are not one run of addresses: both
    // sides are walked by pointers, a spread array's with bit 4 set at each step.
    c.Line("  MOV __PARAM2,FSR");
    c.Line("  MOV __PARAM4,__PARAM1");
    c.Line("  MOV __PARAM3," + count);
    const bool spread2 = c.Spread(2);
    CopyLoop(c, dir == Dir::kGet ? spread2 : runSpread, dir == Dir::kGet ? runSpread : spread2);
    c.Restore();
    return;
  }
  c.Line("  SUB __PARAM1,FSR");
  c.Line("  MOV __PARAM2," + count);
  c.Line("  MOV __PARAM3,IND");
  c.Line("  ADD FSR,__PARAM1");
  c.Line("  MOV IND,__PARAM3");
  c.Line("  MOV W,--__PARAM1");
  c.Line("  SUB FSR,W");
  c.Line("  DJNZ __PARAM2,@$-8");
  c.Restore();
}


// The second byte of a two-byte value at IND.
void NextByteOf(LineCode& c) { c.NextByte(2); }

// One GET target. Returns true when its lines end with the bank restored and FSR not reloaded.
// fsrAtNext: FSR already points at the byte after this target's (no step before the next).
bool GetTarget(LineCode& c, int k, bool last, bool& fsrAtNext) {
  const std::string t = c.Text(k);
  switch (c.Kind(k)) {
    case kWordVar:
      if (c.Address(k) < 15) {
        c.Line("  MOV " + t + "_LSB,IND");
        NextByteOf(c);
        c.Line("  MOV " + t + "_MSB,IND");
        return false;
      }
      c.Line("  MOV __PARAM1,IND");
      NextByteOf(c);
      c.Line("  MOV __PARAM2,IND");
      if (!last) c.Line("  MOV __PARAM3,FSR");
      c.Restore();
      c.Line("  MOV " + t + "_LSB,__PARAM1");
      c.Line("  MOV " + t + "_MSB,__PARAM2");
      if (!last) c.Line("  MOV FSR,__PARAM3");
      return last;
    case kByteVar:
      if (c.Address(k) < 16) {
        c.Line("  MOV " + t + ",IND");
        return false;
      }
      c.Line("  MOV __PARAM1,IND");
      if (!last) c.Line("  MOV __PARAM2,FSR");
      c.Restore();
      c.Line("  MOV " + t + ",__PARAM1");
      if (!last) c.Line("  MOV FSR,__PARAM2");
      return last;
    case kArray: {
      const std::int32_t n = c.Elements(k);
      if (n == 1 || n == 0) {
        c.Line("  MOV __PARAM1,IND");
        if (!last) c.Line("  MOV __PARAM2,FSR");
        StoreElement(c.st(), c.sink(), k, 1, true, false);
        if (!last) c.Line("  MOV FSR,__PARAM2");
        return false;
      }
      c.Line("  MOV __PARAM2,FSR");
      // The index, if any, is read in the program's bank.
      StoreElement(c.st(), c.sink(), k, 0, true, false);
      c.Line("  MOV __PARAM4,FSR");
      c.Line("  MOV __PARAM3,#" + IntText(n));
      CopyLoop(c, c.Spread(2), c.Spread(k));
      if (!last) {
        // The next target reads the byte after the ones copied.
        c.Line("  MOV FSR,__PARAM2");
        fsrAtNext = true;
      }
      return false;
    }
    case kConstant:
      c.Error(Err::kInvalidParameter, k);
      return false;
    default:
      c.Error(Err::kByteVariableExpected, k);
      return false;
  }
}

// A constant's 16-bit value with the prefix the source wrote before it, and its text.
struct Value {
  std::int32_t v;
  std::string text;
  bool wide;  // two bytes
};

Value ConstantValue(const LineCode& c, int k) {
  const std::string t = c.Written(k);
  const std::string prefix = c.Prefix(k);
  const std::int32_t v = c.Address(k);
  if (prefix == "-") {
    const std::int32_t nv = -v;
    return {nv, "-" + t, nv > 255 || nv <= -256};
  }
  if (prefix == "~") {
    if (v >= 0 && v <= 255) return {(~v) & 0xFF, "(" + t + " ^ 255)", false};
    return {(~v) & 0xFFFF, "(" + t + " ^ $FFFF)", true};
  }
  return {v, t, v > 255 || v <= -256};
}

void PutConstant(LineCode& c, int k, WorkRegister& w) {
  const std::string written = c.Written(k);
  if (written.size() > 3 && written[0] == '"') {
    if (written.back() != '"') {
      c.Error(Err::kInvalidParameter, k);
      return;
    }
    const std::string chars = written.substr(1, written.size() - 2);
    for (std::size_t j = 0; j < chars.size(); ++j) {
      const int ch = static_cast<unsigned char>(chars[j]);
      if (w.value == ch) {
        c.Line("  MOV IND,W");
      } else {
        c.Line(std::string("  MOV IND,#\"") + chars[j] + "\"");
        w.value = ch;
      }
      if (j + 1 < chars.size()) NextByteOf(c);
    }
    return;
  }
  const Value x = ConstantValue(c, k);
  if (x.wide) {
    c.Line("  MOV IND,#(" + x.text + " & $FF)");
    NextByteOf(c);
    c.Line("  MOV IND,#(" + x.text + " >> 8)");
    w.Forget();
    return;
  }
  const int byte = x.v & 0xFF;
  if (byte == 0) {
    c.Line("  CLR IND");
  } else if (w.value == byte) {
    // W still holds this byte from the value before.
    c.Line("  MOV IND,W");
  } else {
    c.Line("  MOV IND,#" + x.text);
    w.value = byte;
  }
}

void PutValue(LineCode& c, int k, WorkRegister& w) {
  const std::string t = c.Text(k);
  const std::uint8_t kind = c.Kind(k);
  if (kind == kConstant) {
    PutConstant(c, k, w);
    return;
  }
  w.Forget();
  switch (kind) {
    case kWordVar:
      if (c.Address(k) <= 14) {
        c.Line("  MOV IND," + t + "_LSB");
        NextByteOf(c);
        c.Line("  MOV IND," + t + "_MSB");
        return;
      }
      c.Line("  MOV __PARAM1,FSR");
      c.Restore();
      c.Line("  MOV __PARAM2," + t + "_LSB");
      c.Line("  MOV __PARAM3," + t + "_MSB");
      c.Line("  MOV FSR,__PARAM1");
      c.Line("  MOV IND,__PARAM2");
      NextByteOf(c);
      c.Line("  MOV IND,__PARAM3");
      return;
    case kByteVar:
      if (c.Address(k) <= 15) {
        c.Line("  MOV IND," + t);
        return;
      }
      c.Line("  MOV __PARAM1,FSR");
      c.Restore();
      c.Line("  MOV __PARAM2," + t);
      c.Line("  MOV FSR,__PARAM1");
      c.Line("  MOV IND,__PARAM2");
      return;
    case kArray: {
      const std::int32_t n = c.Elements(k);
      if (n == 1 || n == 0) {
        c.Line("  MOV __PARAM1,FSR");
        c.Restore();
        LoadElementByte(c.st(), c.sink(), k, 2, true, false);
        c.Line("  MOV FSR,__PARAM1");
        c.Line("  MOV IND,__PARAM2");
        return;
      }
      c.Line("  MOV __PARAM4,FSR");
      StoreElement(c.st(), c.sink(), k, 0, true, false);
      c.Line("  MOV __PARAM2,FSR");
      c.Line("  MOV __PARAM3,#" + IntText(n));
      CopyLoop(c, c.Spread(k), c.Spread(2));
      return;
    }
    default:
      c.Error(Err::kByteParameterExpected, k);
      return;
  }
}

void ListForm(LineCode& c, Dir dir) {
  const std::string a = c.Text(2);
  switch (c.Kind(2)) {
    case kWordVar:
      c.Line(dir == Dir::kGet ? "  MOV FSR," + a + "_LSB" : "  MOV FSR,#" + a);
      break;
    case kByteVar:
      c.Line(dir == Dir::kGet ? "  MOV FSR," + a : "  MOV FSR,#" + a);
      break;
    case kArray:
      if (dir == Dir::kGet) {
        c.PointAt(2);
      } else {
        c.StoreOnly(2, 0);
      }
      break;
    case kConstant:
      if (c.Elements(2) > 0) {
        if (dir == Dir::kGet) {
          c.PointAt(2);
        } else {
          c.StoreOnly(2, 0);
        }
      } else {
        c.Line("  MOV FSR,#" + a);
      }
      break;
    default:
      c.Error(Err::kInvalidParameter, 2);
      break;
  }
  const int items = c.Count() / 2;
  bool restored = false;
  bool fsrAtNext = false;
  WorkRegister w;
  for (int j = 2; j <= items; ++j) {
    const int k = 2 * j;
    if (j > 2 && !fsrAtNext) NextByteOf(c);
    fsrAtNext = false;
    if (dir == Dir::kGet) {
      restored = GetTarget(c, k, j == items, fsrAtNext);
    } else {
      PutValue(c, k, w);
    }
  }
  if (dir == Dir::kPut || !restored) c.Restore();
}

bool CompileGetPut(CompilerState& st, Dir dir) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (IsBlockForm(c)) {
    BlockForm(c, dir);
  } else if (c.Count() > 3 && c.IsComma(3)) {
    ListForm(c, dir);
  } else {
    c.Error(Err::kSyntaxError, 0);
    return false;
  }
  return true;
}

}  // namespace

bool CompileGetStatement(CompilerState& st) { return CompileGetPut(st, Dir::kGet); }
bool CompilePutStatement(CompilerState& st) { return CompileGetPut(st, Dir::kPut); }

}  // namespace vortel
