// GET and PUT: bytes between RAM reached through FSR (as IND) and the program's variables.
// GET addr, t1, t2, ... reads successive bytes from the address a variable holds (or a constant
// names); PUT addr, v1, v2, ... writes values into the bytes from addr's own address on. The
// block forms (GET addr, first TO last; PUT addr, first TO last) copy a run of consecutive
// variables with one loop. A run with an end indexed by a variable is counted at run time from
// the places of its ends, and one that ends before it starts copies nothing.
//
// A variable outside the global registers is reached through a work register while FSR points
// elsewhere: FSR is saved, the bank restored, the variable read or written, FSR reloaded. In a
// bank-spread array the byte after a window's end is in the upper half of the next bank, so
// every step of FSR (and of a pointer held in a work register) sets bit 4 again.
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/operands.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/constant_bytes.hpp"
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

// Whether word i is an element whose index is read only at run time.
bool RunTimeIndex(const LineCode& c, int i) { return c.Kind(i) == kArray && ArrayIndexOperand(*c.Op(i)) != nullptr; }

// Whether pointing FSR at word i reads W: an element indexed by W, or GET's pointer held in W.
bool ReadsW(const LineCode& c, int i, bool pointer) {
  const Operand& op = *c.Op(i);
  if (pointer && c.Kind(i) == kByteVar) return EqualsUpper(op.OperandText(), "W");
  const Operand* index = c.Kind(i) == kArray ? ArrayIndexOperand(op) : nullptr;
  return index != nullptr && OperandKind(*index) == kByteVar && EqualsUpper(index->OperandText(), "W");
}

// Where a run's bytes lie: one run of addresses, the upper halves of bank windows (an array
// spread across them), or the routine's stack.
enum class Space { kLinear, kWindows, kStack };

Space SpaceOf(const LineCode& c, int i) {
  if (c.Kind(i) == kArray && c.Op(i)->OperandIsLocal() != 0) return Space::kStack;
  return SpreadArray(c, i) ? Space::kWindows : Space::kLinear;
}

// A run whose end is known only at run time is counted from the places of its ends, which must
// be variables or elements in one space; otherwise error 8 at the word that cannot be counted.
bool CountableAtRunTime(LineCode& c) {
  for (int i : {4, 6}) {
    const std::uint8_t kind = c.Kind(i);
    if (kind != kWordVar && kind != kByteVar && kind != kArray) {
      c.Error(Err::kInvalidParameter, i);
      return false;
    }
  }
  if (SpaceOf(c, 4) != SpaceOf(c, 6)) {
    c.Error(Err::kInvalidParameter, 6);
    return false;
  }
  return true;
}

// Whether word i is the work register W itself.
bool IsW(const LineCode& c, int i) { return c.Kind(i) == kByteVar && EqualsUpper(c.Text(i), "W"); }

// Whether the bank restore goes through W: "MOV FSR,#bank" does, "BANK" and "CLR FSR" (one
// program word each) do not.
bool RestoreChangesW(LineCode& c) {
  CodeSink counting = CodeSink::Counting();
  return RestoreBank(c.st(), counting) > 1;
}

// The one statement's W: every line of code may change it, so a W that a later step reads is
// kept in __PARAM5 (which neither form uses otherwise) from the first line on. A GET into W
// puts the byte there too, so that the targets after it read the new W, and W takes it as the
// line's last instruction.
class KeptW {
 public:
  explicit KeptW(LineCode& c) {
    const Operand* p5 = FindSymbol(c.st(), "__PARAM5");
    if (p5 != nullptr) {
      param5_ = *p5;
    } else {
      InitByteVar(param5_, "__PARAM5", 0);
    }
  }
  void Keep(LineCode& c) {
    c.Line("  MOV __PARAM5,W");
    kept_ = true;
  }
  bool kept() const { return kept_; }
  // From here on W's value is in __PARAM5 (a GET into W has put it there).
  void Hold() {
    kept_ = true;
    held_ = true;
  }
  // W itself takes the last byte: a byte held before is not wanted.
  void Drop() { held_ = false; }
  bool held() const { return held_; }
  // Word i's operand, an index W read from its copy.
  Operand Element(const LineCode& c, int i) const {
    Operand element = *c.Op(i);
    if (kept_ && ReadsW(c, i, false)) element.indexOperand = &param5_;
    return element;
  }
  // FSR at word i's byte, nothing loaded, no bank restore; an index W is read from its copy.
  void PointAt(LineCode& c, int i) {
    if (!kept_ || !ReadsW(c, i, false)) {
      c.PointAt(i);
      return;
    }
    Operand element = *c.Op(i);
    element.indexOperand = &param5_;
    EmitElementByteLoad(c.st(), c.sink(), element, "", 0, false, false);
  }

 private:
  Operand param5_;
  bool kept_ = false;
  bool held_ = false;
};

// The place of a run's last word into register r: its address, or for a run through bank
// windows its position in the run of upper halves (bits 7 to 5 of the address are the window,
// bits 3 to 0 the byte in its upper half). FSR is moved for an element.
void PlaceOfLast(LineCode& c, KeptW& w, Space space, const std::string& r) {
  const std::string t = c.Text(6);
  switch (c.Kind(6)) {
    case kWordVar:
      c.Line("  MOV " + r + ",#" + t + "_LSB");
      return;
    case kByteVar:
      c.Line("  MOV " + r + ",#" + t);
      return;
    default:
      break;
  }
  // FSR selects another bank than the program's: an index held in a bank window needs it back.
  if (ReadsBankedVariable(c, 6, false)) c.Restore();
  w.PointAt(c, 6);
  if (space != Space::kWindows) {
    c.Line("  MOV " + r + ",FSR");
    return;
  }
  c.Line("  MOV W,>>FSR");
  c.Line("  AND W,#$70");
  c.Line("  MOV " + r + ",W");
  c.Line("  MOV W,FSR");
  c.Line("  AND W,#$0F");
  c.Line("  OR " + r + ",W");
}

// The place of the run's first byte, whose address register a holds, into W; temp is spare.
void PlaceOfFirstInW(LineCode& c, Space space, const std::string& a, const std::string& temp) {
  if (space != Space::kWindows) {
    c.Line("  MOV W," + a);
    return;
  }
  c.Line("  MOV W,>>" + a);
  c.Line("  AND W,#$70");
  c.Line("  MOV " + temp + ",W");
  c.Line("  MOV W," + a);
  c.Line("  AND W,#$0F");
  c.Line("  OR W," + temp);
}

// The count of a run with an end known only at run time, into register r: last's place less
// first's, plus one (two when last is a word), in elements; firstAt holds the first byte's
// address. C is clear after it when the run ends before it starts: the caller's jump then
// passes over the copy, which copies nothing rather than 256 bytes over RAM.
void RunTimeCount(LineCode& c, KeptW& w, const std::string& r, const std::string& firstAt, const std::string& temp) {
  const Space space = SpaceOf(c, 4);
  PlaceOfLast(c, w, space, r);
  PlaceOfFirstInW(c, space, firstAt, temp);
  c.Line("  SUB " + r + ",W");
  // INC leaves C as the subtraction set it.
  c.Line("  INC " + r);
  if (c.Kind(6) == kWordVar) c.Line("  INC " + r);
}

// "JNC" past the code that the emitter writes (the jump's own three words counted).
template <typename Emit>
void SkipUnlessCarry(LineCode& c, Emit emit) {
  CodeSink counting = CodeSink::Counting();
  LineCode size(c.st(), counting);
  emit(size);
  c.Line("  JNC @$+" + IntText(3 + counting.Words()));
  emit(c);
}

// The loop of the block form over one run of addresses: __PARAM1 the distance from the source
// (FSR) to the destination, __PARAM2 the count.
void DistanceLoop(LineCode& c) {
  c.Line("  MOV __PARAM3,IND");
  c.Line("  ADD FSR,__PARAM1");
  c.Line("  MOV IND,__PARAM3");
  c.Line("  MOV W,--__PARAM1");
  c.Line("  SUB FSR,W");
  c.Line("  DJNZ __PARAM2,@$-8");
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
  const bool runTime = RunTimeIndex(c, 4) || RunTimeIndex(c, 6);
  if (runTime && !CountableAtRunTime(c)) return;
  const int dst = dir == Dir::kGet ? 4 : 2;
  const int src = dir == Dir::kGet ? 2 : 4;
  // The destination's address code comes first and reads W as it stands; the source's, or the
  // last element's for the count, come after lines that change it.
  KeptW w(c);
  if (ReadsW(c, src, dir == Dir::kGet) || (runTime && ReadsW(c, 6, false))) w.Keep(c);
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
  // GET's pointer held in W is read from its copy.
  const bool pointerW = w.kept() && c.Kind(src) == kByteVar && ReadsW(c, src, dir == Dir::kGet);
  const std::string s = pointerW ? "__PARAM5" : c.Text(src);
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
      w.PointAt(c, src);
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
  const bool spread2 = c.Spread(2);
  if (spread2 || runSpread) {
    // The bytes of an array spread across bank windows are not one run of addresses: both
    // sides are walked by pointers, a spread array's with bit 4 set at each step.
    c.Line("  MOV __PARAM2,FSR");
    c.Line("  MOV __PARAM4,__PARAM1");
    const bool srcSpread = dir == Dir::kGet ? spread2 : runSpread;
    const bool dstSpread = dir == Dir::kGet ? runSpread : spread2;
    if (runTime) {
      // The first element's address: GET's destination, PUT's source.
      RunTimeCount(c, w, "__PARAM3", dir == Dir::kGet ? "__PARAM4" : "__PARAM2", "__PARAM1");
      SkipUnlessCarry(c, [&](LineCode& l) { CopyLoop(l, srcSpread, dstSpread); });
    } else {
      c.Line("  MOV __PARAM3," + count);
      CopyLoop(c, srcSpread, dstSpread);
    }
    c.Restore();
    return;
  }
  if (runTime) {
    // FSR, the source pointer, is kept in __PARAM3 while the last element is pointed at; the
    // first one's address is GET's destination (__PARAM1) or PUT's source.
    const bool points = c.Kind(6) == kArray;
    if (points) c.Line("  MOV __PARAM3,FSR");
    const std::string firstAt = dir == Dir::kGet ? "__PARAM1" : points ? "__PARAM3" : "FSR";
    RunTimeCount(c, w, "__PARAM2", firstAt, "");
    // A move through W, which leaves C alone.
    if (points) c.Line("  MOV FSR,__PARAM3");
    SkipUnlessCarry(c, [](LineCode& l) {
      l.Line("  SUB __PARAM1,FSR");
      DistanceLoop(l);
    });
    c.Restore();
    return;
  }
  c.Line("  SUB __PARAM1,FSR");
  c.Line("  MOV __PARAM2," + count);
  DistanceLoop(c);
  c.Restore();
}


// The second byte of a two-byte value at IND.
void NextByteOf(LineCode& c) { c.NextByte(2); }

// One GET target. Returns true when its lines end with the bank restored and FSR not reloaded.
// fsrAtNext: FSR already points at the byte after this target's (no step before the next).
bool GetTarget(LineCode& c, KeptW& w, int k, bool last, bool& fsrAtNext) {
  const std::string t = c.Text(k);
  if (IsW(c, k) && (!last || RestoreChangesW(c))) {
    // A later line changes W: the byte waits in __PARAM5.
    c.Line("  MOV __PARAM5,IND");
    w.Hold();
    return false;
  }
  if (IsW(c, k)) w.Drop();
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
        EmitElementStore(c.st(), c.sink(), w.Element(c, k), 1, true, false);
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
  std::int64_t full;  // what the assembler computes for the text, beyond 16 bits too
};

Value ConstantValue(const LineCode& c, int k) {
  const std::string t = c.Written(k);
  const std::string prefix = c.Prefix(k);
  const std::int32_t v = c.Address(k);
  const std::int64_t full = c.Op(k)->OperandValue();
  if (prefix == "-") {
    const std::int32_t nv = -v;
    return {nv, "-" + t, nv > 255 || nv <= -256, -full};
  }
  if (prefix == "~") {
    if (v >= 0 && v <= 255) return {(~v) & 0xFF, "(" + t + " ^ 255)", false, (~full) & 0xFF};
    return {(~v) & 0xFFFF, "(" + t + " ^ $FFFF)", true, full ^ 0xFFFF};
  }
  return {v, t, v > 255 || v <= -256, full};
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
    // A constant beyond 16 bits, or one only the assembler knows, has its high byte masked.
    c.Line("  MOV IND,#" + HighByteText(x.text, IsValueKnown(*c.Op(k)), x.full));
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

void PutValue(LineCode& c, int k, WorkRegister& w, const KeptW& kw) {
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
      if (kw.kept() && IsW(c, k)) {
        c.Line("  MOV IND,__PARAM5");
        return;
      }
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
        EmitElementByteLoad(c.st(), c.sink(), kw.Element(c, k), c.Prefix(k), 2, true, false);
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
  const int items = c.Count() / 2;
  // The address code changes W before any item is reached; W is kept unless a GET into W
  // comes before every item that reads it.
  KeptW kw(c);
  for (int j = 2; j <= items; ++j) {
    const int k = 2 * j;
    if (dir == Dir::kGet && IsW(c, k)) break;
    if (ReadsW(c, k, false) || (dir == Dir::kPut && IsW(c, k))) {
      kw.Keep(c);
      break;
    }
  }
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
  bool restored = false;
  bool fsrAtNext = false;
  WorkRegister w;
  for (int j = 2; j <= items; ++j) {
    const int k = 2 * j;
    if (j > 2 && !fsrAtNext) NextByteOf(c);
    fsrAtNext = false;
    if (dir == Dir::kGet) {
      restored = GetTarget(c, kw, k, j == items, fsrAtNext);
    } else {
      PutValue(c, k, w, kw);
    }
  }
  if (dir == Dir::kPut || !restored) c.Restore();
  if (kw.held()) c.Line("  MOV W,__PARAM5");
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
