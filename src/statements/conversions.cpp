// STR, HEXSTR, VAL and HEXVAL: numbers to and from their digits, one byte per digit, in RAM
// reached through FSR. The conversion runs in the generated code on the work registers:
// __PARAM1 (low) and __PARAM2 (high) hold the number, __PARAM3 to __PARAM5 the counters.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/handlers.hpp"
#include "core/text.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

// An instruction padded to 23 columns and its comment.
void Commented(LineCode& c, std::string_view instruction, std::string_view comment) {
  std::string line(instruction);
  // An instruction of 23 columns or more is left whole and its comment follows with no blank
  // between; the semicolon that opens each comment still separates the two.
  if (line.size() < 23) line.append(23 - line.size(), ' ');
  line += comment;
  c.Line(line);
}

// The value of STR and HEXSTR (word 4) into __PARAM1 and __PARAM2; false when it has no load.
bool LoadValue(LineCode& c) {
  // A byte value fills only __PARAM1 and leaves __PARAM2 unset, so callers must ask WordValue
  // before they generate code that reads the high byte.
  switch (c.Kind(4)) {
    case kWordVar:
      LoadWordVarToParams(c.st(), c.sink(), 4, 1);
      return true;
    case kByteVar:
      LoadByteVarToParam(c.st(), c.sink(), 4, 1);
      return true;
    case kArray:
      if (c.Elements(4) == 1) {
        LoadElementByte(c.st(), c.sink(), 4, 1, false, true);
      } else {
        LoadElementWord(c.st(), c.sink(), 4, 1, false, true);
      }
      return true;
    default:
      c.Error(Err::kInvalidParameter, 4);
      return false;
  }
}

// Tells whether the value of word 4 occupies both __PARAM1 and __PARAM2. It has to agree with the
// choice LoadValue makes, since it selects the digit loop: three digits or five for STR, two or
// four for HEXSTR.
bool WordValue(const LineCode& c) {
  return c.Kind(4) == kWordVar || (c.Kind(4) == kArray && c.Elements(4) >= 2);
}

// FSR at the first byte of the array word 2 names: a byte variable holds the address, an array
// operand is pointed at by the element emitters, a constant is the address.
void PointAtArray(LineCode& c) {
  switch (c.Kind(2)) {
    case kByteVar:
      c.Line("  MOV FSR," + c.Text(2));
      break;
    case kArray:
      c.PointAt(2);
      break;
    case kConstant:
      c.Line("  MOV FSR,#" + c.Text(2));
      break;
    default:
      c.Error(Err::kByteParameterExpected, 2);
      break;
  }
}

// --- STR ------------------------------------------------------------------------------------

void Step(LineCode& c) { c.NextByte(2); }

// The counting loop increments IND before each subtraction, so the start lies one below the digit
// zero: "0" - 1 gives characters and $FF wraps to a raw 0. Mode 1 starts at 0, one too high, and
// Fill takes the extra one off.
void Start(LineCode& c, int mode) {
  if (mode == 0) c.Line("  MOV IND,#(\"0\" - 1)");
  if (mode == 1) c.Line("  CLR IND");
  if (mode == 2) c.Line("  MOV IND,#$FF");
}

// Blanks leading zeros. __PARAM5 holds a space until the first digit that is not zero, then "0".
// For 7 in three places, the hundreds and tens are 0 + space; for 105, the 1 switches __PARAM5 to
// "0", so the middle zero is printed. DEC must directly precede SZ, because its zero flag decides.
void Fill(LineCode& c, int mode) {
  if (mode != 1) return;
  c.Line("  MOV W,__PARAM5");
  c.Line("  DEC IND");
  c.Line("  SZ");
  c.Line("  MOV W,#\"0\"");
  c.Line("  ADD IND,W");
  c.Line("  MOV __PARAM5,W");
}

// The units are what remains in __PARAM1 after the subtractions. They bypass Fill, so in mode 1
// the value 0 still shows one "0" after the spaces.
void Last(LineCode& c, int mode) {
  if (mode == 2) {
    c.Line("  MOV IND,__PARAM1");
  } else {
    c.Line("  MOV IND,#\"0\"");
    c.Line("  ADD IND,__PARAM1");
  }
}

// Generates the digits from the highest down by repeated subtraction of powers of ten. The
// backward jumps count instruction words, not lines, so any line added to or removed from the
// loop, Step, Start or Fill changes the distances below.
void StrDigits(LineCode& c, int mode, bool word) {
  const int spread = c.Spread(2) ? 1 : 0;
  const int fill = mode == 1 ? 5 : 0;  // the fill lines and the shorter start
  if (!word) {
    c.Line("  MOV W,#100");
    c.Line("  MOV __PARAM3,W");
    Step(c);
    Start(c, mode);
    c.Line("  INC IND");
    c.Line("  MOV W,__PARAM3");
    c.Line("  SUB __PARAM1,W");
    c.Line("  JC @$-3");
    // The last subtraction went below zero, so the power is added back; W still holds it because
    // the jump leaves W alone.
    c.Line("  ADD __PARAM1,W");
    Fill(c, mode);
    c.Line("  MOV W,#10");
    // The power itself serves as loop counter: 100 has bit 2 set and 10 has it clear, so the loop
    // body runs for hundreds and tens only. The jump returns to the store into __PARAM3 with W
    // already 10. The 12 words count two for the immediate move into IND and three for the JC.
    c.Line("  JB __PARAM3.2,@$-" + IntText(12 + spread + fill));
  } else {
    // The power is held as __PARAM4:__PARAM3, here 39 * 256 + 16 = 10000.
    c.Line("  MOV __PARAM4,#39");
    c.Line("  MOV W,#16");
    c.Line("  MOV __PARAM3,W");
    Step(c);
    Start(c, mode);
    c.Line("  INC IND");
    c.Line("  SUB __PARAM1,__PARAM3");
    // The borrow of the low byte is carried over by subtracting __PARAM4 + 1 instead of __PARAM4;
    // a clear carry means a borrow.
    c.Line("  MOV W,__PARAM4");
    c.Line("  SC");
    c.Line("  MOV W,++__PARAM4");
    c.Line("  SUB __PARAM2,W");
    c.Line("  JC @$-7");
    // The high byte is restored first, while W still holds the exact amount taken from it; the
    // next line loads W with __PARAM3.
    c.Line("  ADD __PARAM2,W");
    c.Line("  ADD __PARAM1,__PARAM3");
    Fill(c, mode);
    // High byte of the next power: 39 - 36 = 3, and 3 * 256 + 232 = 1000. The next time 3 - 36
    // borrows, so it is cleared for 100 and stays 0 for 10.
    c.Line("  SUB __PARAM4,#36");
    c.Line("  SC");
    c.Line("  CLR __PARAM4");
    const int a = 22 + spread + fill;
    c.Line("  MOV W,#232");
    // These tests find the power just finished by one bit of its low byte: 16 has bit 4, 232 has
    // bit 7 but not bit 4, and 100 has bit 2 but neither of the others. 10 has none of them and
    // ends the loop. Each further jump is 4 words longer, three for the JB before it and one for
    // the load of W.
    c.Line("  JB __PARAM3.4,@$-" + IntText(a));
    c.Line("  MOV W,#100");
    c.Line("  JB __PARAM3.7,@$-" + IntText(a + 4));
    c.Line("  MOV W,#10");
    c.Line("  JB __PARAM3.2,@$-" + IntText(a + 8));
  }
  Step(c);
  Last(c, mode);
}

bool CompileStr(LineCode& c) {
  if (c.Count() != 4 && c.Count() != 6) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  // The value is loaded before FSR is set up, since reading an array element needs FSR too.
  LoadValue(c);
  int mode = 1;
  if (c.Count() == 6) {
    if (c.Kind(6) != kConstant) {
      // A prefix is tolerated only where it changes nothing: -0 is mode 0, while -1 and ~0 are
      // rejected. After an error the mode stays 1.
      c.Error(Err::kConstantExpected, 6);
    } else if (c.Address(6) < 0 || c.Address(6) > 2 || (!c.Prefix(6).empty() && c.Address(6) != 0) ||
               c.Prefix(6) == "~") {
      // A mode of 3 or more, or a negative one (a sign written before it counts).
      c.Error(Err::kInvalidParameter, 6);
    } else {
      mode = c.Address(6);
    }
  }
  if (mode == 1) c.Line("  MOV __PARAM5,#\" \"");
  // FSR one byte before the array: every digit begins with a step.
  const std::string t = c.Text(2);
  switch (c.Kind(2)) {
    case kByteVar:
      c.Line("  MOV W,--" + t);
      c.Line("  MOV FSR,W");
      break;
    case kArray:
      c.PointAt(2);
      c.Line("  DEC FSR");
      break;
    case kConstant:
      c.Line("  MOV FSR,#(" + t + "-1)");
      break;
    default:
      c.Error(Err::kByteParameterExpected, 2);
      break;
  }
  StrDigits(c, mode, WordValue(c));
  c.Restore();
  return true;
}

// --- HEXSTR ---------------------------------------------------------------------------------

void HexDigit(LineCode& c) {
  // Traced: 9 + 6 = 15 leaves bit 4 clear and 15 + "0" - 6 is "9"; 10 + 6 = 16 sets it and 16 +
  // "A" - 16 is "A". The digit arrives in W, in the low nibble.
  Commented(c, "  AND W,#$0F", "; Mask off high nibble");
  Commented(c, "  MOV IND,W", "; Store value");
  Commented(c, "  ADD IND,#6", "; Add 6 to see if needs \"9\" to \"A\" adjustment");
  Commented(c, "  MOV W,#\"A\"-16", "; Adjustment for \"A\" to \"F\"");
  Commented(c, "  SB IND.4", "; If bit4 is set, use \"A\" to \"F\" adjustment value");
  Commented(c, "  MOV W,#\"0\"-6", ";  otherwise use \"0\" to \"9\" adjustment value");
  Commented(c, "  ADD IND,W", "; Add adjustment value");
}

void NextDigit(LineCode& c, const char* comment) {
  Commented(c, "  INC FSR", comment);
  if (c.Spread(2)) Commented(c, "  SETB FSR.4", "; Adjust FSR if spans banks");
}

bool CompileHexStr(LineCode& c) {
  if (c.Count() != 4) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const bool loaded = LoadValue(c);
  PointAtArray(c);
  if (loaded && WordValue(c)) {
    Commented(c, "  CLR __PARAM3", "; Clear digit counter");
    Commented(c, "  MOV W,<>__PARAM2", "; Get first digit value");
    HexDigit(c);
    NextDigit(c, "; Point to next digit in storage");
    Commented(c, "  INC __PARAM3 ;", "; Inc digit counter (1=__PARAM2; 2=<>__PARAM1; 3=__PARAM1; 4=DONE)");
    Commented(c, "  MOV W,__PARAM2", "; Assume counter is 1");
    Commented(c, "  SNB __PARAM3.1", "; If counter is 2 or 3 then...");
    Commented(c, "  MOV W,__PARAM1", ";   assume it is 3");
    Commented(c, "  SB __PARAM3.0", "; If counter is 2 then...");
    Commented(c, "  MOV W,<>__PARAM1", ";   use value for digit 2");
    // The distance goes back to the first line of HexDigit: 8 words for the digit, 6 for the
    // counter and the choice of nibble, and 1 for the step, or 2 in a bank-spread array.
    Commented(c, c.Spread(2) ? "  JNB __PARAM3.2,@$-16" : "  JNB __PARAM3.2,@$-15",
              "; If counter < 4 then jump back to process digit");
  } else if (loaded) {
    Commented(c, "  MOV W,<>__PARAM1", "; Get first digit value");
    HexDigit(c);
    NextDigit(c, "; Point to next digit in storage");
    Commented(c, "  MOV W,__PARAM1", "; Get 2nd digit value");
    HexDigit(c);
  }
  c.Restore();
  return true;
}

// --- VAL ------------------------------------------------------------------------------------

// The digit count into register `reg`: word 6 when given, else the default.
void DigitCount(LineCode& c, const char* reg, int byDefault) {
  if (c.Count() != 6) {
    c.Line(std::string("  MOV ") + reg + ",#" + IntText(byDefault));
  } else if (c.Kind(6) == kConstant && (c.Op(6)->OperandValue() < 1 || c.Op(6)->OperandValue() > 255 ||
                                         !c.Prefix(6).empty())) {
    // The loop counts down from the count: 0 would read 256 characters.
    c.Error(Err::kInvalidParameter, 6);
    c.Line(std::string("  MOV ") + reg + ",#" + IntText(byDefault));
  } else if (c.Kind(6) == kConstant) {
    c.Line(std::string("  MOV ") + reg + "," + c.Op(6)->OperandValueText());
  } else {
    c.Error(Err::kConstantExpected, 6);
  }
}

bool CompileVal(LineCode& c) {
  if (c.Count() != 4 && c.Count() != 6) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t kind = c.Kind(4);
  const bool byteTarget = kind == kByteVar || (kind == kArray && c.Elements(4) == 1);
  const bool wordTarget = kind == kWordVar || (kind == kArray && c.Elements(4) == 2);
  if (!byteTarget && !wordTarget) {
    c.Error(Err::kInvalidParameter, 4);
    return false;
  }
  const std::string t = c.Text(4);
  const bool spread = c.Spread(2);
  if (byteTarget) {
    c.Line("  CLR __PARAM1");
    DigitCount(c, "__PARAM2", 3);
    PointAtArray(c);
    // Multiplies the running value by ten as 2x + 8x, with 2x kept in W. RL rotates through carry,
    // so carry is cleared before each shift. Results wrap at 256: "300" gives 44.
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  MOV W,__PARAM1");
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  ADD __PARAM1,W");
    c.Line("  MOV W,IND");
    // The low nibble turns "7" ($37) into 7 and a space ($20) into 0, so text padded by STR reads
    // back correctly, as do raw digits.
    c.Line("  AND W,#$0F");
    c.Line("  ADD __PARAM1,W");
    Step(c);
    c.Line(spread ? "  DJNZ __PARAM2,@$-13" : "  DJNZ __PARAM2,@$-12");
    if (kind == kByteVar) {
      // FSR still points into the digits and also selects the bank, so it is restored before the
      // variable is written by name.
      c.Restore();
      c.Line("  MOV " + t + ",__PARAM1");
    } else {
      StoreElement(c.st(), c.sink(), 4, 1, true, true);
    }
  } else {
    c.Line("  CLR __PARAM1");
    c.Line("  CLR __PARAM2");
    DigitCount(c, "__PARAM4", 5);
    PointAtArray(c);
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  RL __PARAM2");
    // This copy passes through W, so it must come before W takes the low byte of 2x.
    c.Line("  MOV __PARAM3,__PARAM2");
    c.Line("  MOV W,__PARAM1");
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  RL __PARAM2");
    c.Line("  CLC");
    c.Line("  RL __PARAM1");
    c.Line("  RL __PARAM2");
    c.Line("  ADD __PARAM1,W");
    // The carry of the low byte must be added at once, before the next addition replaces it.
    c.Line("  ADDB __PARAM2,C");
    c.Line("  ADD __PARAM2,__PARAM3");
    c.Line("  MOV W,IND");
    c.Line("  AND W,#$0F");
    c.Line("  ADD __PARAM1,W");
    c.Line("  ADDB __PARAM2,C");
    Step(c);
    c.Line(spread ? "  DJNZ __PARAM4,@$-24" : "  DJNZ __PARAM4,@$-23");
    if (kind == kWordVar) {
      c.Restore();
      c.Line("  MOV " + t + "_LSB,__PARAM1");
      c.Line("  MOV " + t + "_MSB,__PARAM2");
    } else {
      // FSR has to stay on the element after the low byte is stored, so that the step reaches the
      // high byte; the bank is restored only after both.
      StoreElement(c.st(), c.sink(), 4, 1, true, false);
      c.NextByte(4);
      c.Line("  MOV IND,__PARAM2");
      c.Restore();
    }
  }
  return true;
}

// --- HEXVAL ---------------------------------------------------------------------------------

void DigitInto(LineCode& c, const std::string& r, const char* comment) {
  // Expects "0" to "9" or capital "A" to "F". "C" gives 67 - 48 = 19, bit 4 is set, and 19 - 7 =
  // 12; "9" gives 9 and skips the adjustment. W is loaded with 7 after the subtraction of "0",
  // which uses W itself.
  Commented(c, "  MOV " + r + ",IND", comment);
  Commented(c, "  SUB " + r + ",#\"0\"", "; Subtract \"0\", so value is zero based");
  Commented(c, "  MOV W,#7", "; Prepare for \"A\" to 10 adjustment");
  Commented(c, "  SNB " + r + ".4", "; Bit 4 set if \"A\"-\"F\"");
  Commented(c, "  SUB " + r + ",W", "; Make adjustment for \"A\"-\"F\"");
}

void Combine(LineCode& c, const std::string& x, const std::string& r) {
  Commented(c, "  OR " + x + "," + r, "; Combine values");
}

bool CompileHexVal(LineCode& c) {
  if (c.Count() != 4) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  PointAtArray(c);
  const std::uint8_t kind = c.Kind(4);
  if (kind == kWordVar) {
    // Four digits are read, high byte first. "3C" becomes $30 after the swap, then $3C once the
    // second digit is combined.
    DigitInto(c, "__PARAM2", "; Get first digit");
    c.Line("  SWAP __PARAM2");
    NextDigit(c, "; Point to next digit");
    DigitInto(c, "__PARAM1", "; Get second digit");
    Combine(c, "__PARAM2", "__PARAM1");
    NextDigit(c, "; Point to next digit");
    DigitInto(c, "__PARAM1", "; Get first digit");
    c.Line("  SWAP __PARAM1");
    NextDigit(c, "; Point to next digit");
    // __PARAM3 is the scratch register here because __PARAM2 already holds the finished high byte.
    DigitInto(c, "__PARAM3", "; Get second digit");
    Combine(c, "__PARAM1", "__PARAM3");
  } else if (kind == kByteVar || kind == kArray) {
    DigitInto(c, "__PARAM1", "; Get first digit");
    Commented(c, "  SWAP __PARAM1", "; Move value into high nibble");
    NextDigit(c, "; Point to next digit");
    DigitInto(c, "__PARAM2", "; Get second digit");
    Combine(c, "__PARAM1", "__PARAM2");
  }
  c.Restore();
  const std::string t = c.Text(4);
  if (kind == kWordVar) {
    c.Line("  MOV " + t + "_LSB,__PARAM1");
    c.Line("  MOV " + t + "_MSB,__PARAM2");
  } else if (kind == kByteVar) {
    c.Line("  MOV " + t + ",__PARAM1");
  } else if (kind == kArray) {
    StoreElement(c.st(), c.sink(), 4, 1, false, true);
  } else {
    c.Error(Err::kInvalidParameter, 4);
  }
  return true;
}

template <bool (*Compile)(LineCode&)>
bool Run(CompilerState& st) {
  // The sink and the LineCode over it live for one statement, so nothing is kept in them from one
  // handler call to the next.
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  return Compile(c);
}

}  // namespace

bool CompileStrStatement(CompilerState& st) { return Run<CompileStr>(st); }
bool CompileHexStrStatement(CompilerState& st) { return Run<CompileHexStr>(st); }
bool CompileValStatement(CompilerState& st) { return Run<CompileVal>(st); }
bool CompileHexValStatement(CompilerState& st) { return Run<CompileHexVal>(st); }

}  // namespace vortel
