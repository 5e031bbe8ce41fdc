// The bit and byte statements: PUTBIT, GETBIT, DJNZ, SWAP, XOUT and ID. They work on one bit
// chosen by an index, count a variable down to zero, exchange nibbles, bytes or variables, and
// pass the assembler's ID directive through.
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

std::uint8_t Kind(const CompilerState& st, int i) { return OperandKind(WordOperand(st, i)); }
const std::string& Text(const CompilerState& st, int i) { return WordOperand(st, i).OperandText(); }
std::int32_t Count(const CompilerState& st, int i) { return WordOperand(st, i).OperandElementCount(); }
bool IsWideArray(const CompilerState& st, int i) { return Kind(st, i) == kArray && Count(st, i) != 1; }

void Restore(CompilerState& st) { Written(st, RestoreBank); }
void ElementAt(CompilerState& st, int i) { Written(st, LoadElementByte, i, 0, false, false); }

// A bank-spread array keeps its bytes in the upper half of each bank window, so a step from one
// byte to the next may cross into the next window: FSR moves by more than one there.
bool IsSpread(const CompilerState& st, int i) {
  const Operand& op = WordOperand(st, i);
  return IsBankSpread(op) && op.OperandIsLocal() == 0;
}

// FSR from a byte of the array operand of word i to its next byte.
void StepUp(CompilerState& st, int i) {
  EmitLine(st, "  INC FSR");
  if (IsSpread(st, i)) EmitLine(st, "  SETB FSR.4");
}

// FSR back to the byte before. In a bank-spread array a step back from the first byte of a
// window lands in the lower half (bit 4 clear), sixteen bytes past the one wanted. Uses W.
void StepDown(CompilerState& st, int i) {
  EmitLine(st, "  DEC FSR");
  if (!IsSpread(st, i)) return;
  EmitLine(st, "  MOV W,#$10");
  EmitLine(st, "  SB FSR.4");
  EmitLine(st, "  SUB FSR,W");
}

// The bit index of word i plus one into __PARAM3; a constant only when asked. An index of
// another kind is reported and the statement goes on.
void LoadBitIndex(CompilerState& st, int i, bool constantToo) {
  switch (Kind(st, i)) {
    case kByteVar:
      EmitLine(st, "  MOV W,++" + Text(st, i));
      EmitLine(st, "  MOV __PARAM3,W");
      break;
    case kConstant:
      if (constantToo) EmitLine(st, "  MOV __PARAM3,#(" + Text(st, i) + "+1)");
      break;
    case kArray:
      ElementAt(st, i);
      EmitLine(st, "  MOV W,++IND");
      EmitLine(st, "  MOV __PARAM3,W");
      Restore(st);
      break;
    default:
      ReportError(st, Err::kInvalidParameter, i);
      break;
  }
}

// The mask of the bit whose index plus one is in __PARAM3, by rotating a set carry in.
void EmitMaskLoop(CompilerState& st, bool word) {
  EmitLine(st, "  CLR __PARAM1");
  if (word) EmitLine(st, "  CLR __PARAM2");
  EmitLine(st, "  STC");
  EmitLine(st, "  RL __PARAM1");
  if (word) EmitLine(st, "  RL __PARAM2");
  EmitLine(st, "  CLC");
  EmitLine(st, word ? "  DJNZ __PARAM3,@$-3" : "  DJNZ __PARAM3,@$-2");
}

// A run-time value x plus one into the count register.
void LoadValueCount(CompilerState& st, int i, const std::string& reg) {
  if (Kind(st, i) == kByteVar) {
    EmitLine(st, "  MOV W,++" + Text(st, i));
  } else {
    ElementAt(st, i);
    EmitLine(st, "  MOV W,++IND");
  }
  EmitLine(st, "  MOV " + reg + ",W");
  if (Kind(st, i) == kArray) Restore(st);
}

// One byte target (a variable's name or IND) written by the run-time value in __PARAM2 (the
// value plus one): each group runs only when its decrement reaches zero, and once the count
// has passed zero the later decrements jump over theirs, so 0 clears, 1 sets, 2 inverts and
// any larger value changes nothing. Each DJNZ to "@" takes three words, each group two.
void EmitByteValueChain(CompilerState& st, const std::string& v) {
  EmitLine(st, "  DJNZ __PARAM2,@$+5");
  EmitLine(st, "  MOV W,/__PARAM1");
  EmitLine(st, "  AND " + v + ",W");
  EmitLine(st, "  DJNZ __PARAM2,@$+5");
  EmitLine(st, "  MOV W,__PARAM1");
  EmitLine(st, "  OR " + v + ",W");
  EmitLine(st, "  DJNZ __PARAM2,@$+5");
  EmitLine(st, "  MOV W,__PARAM1");
  EmitLine(st, "  XOR " + v + ",W");
}

void EmitWordGroup(CompilerState& st, const std::string& v, int value) {
  const std::string l = v + "_LSB";
  const std::string m = v + "_MSB";
  if (value == 0) {
    EmitLine(st, "  MOV W,/__PARAM1");
    EmitLine(st, "  AND " + l + ",W");
    EmitLine(st, "  MOV W,/__PARAM2");
    EmitLine(st, "  AND " + m + ",W");
  } else if (value == 1) {
    EmitLine(st, "  OR " + l + ",__PARAM1");
    EmitLine(st, "  OR " + m + ",__PARAM2");
  } else {
    EmitLine(st, "  XOR " + l + ",__PARAM1");
    EmitLine(st, "  XOR " + m + ",__PARAM2");
  }
}

// The value of a constant x with its prefix applied, as a signed 16-bit number: -1 is no 1, and
// ~0 is no 0, so neither passes for a value that clears, sets or inverts.
std::int32_t ConstantValue(const CompilerState& st, int i) {
  std::int32_t x = WordOperand(st, i).OperandAddress();
  const std::string& prefix = WordPrefix(st, i);
  if (prefix == "-") x = -x;
  if (prefix == "~") x = ~x;
  return static_cast<std::int16_t>(x);
}

void PutBitByte(CompilerState& st, const std::string& v) {
  switch (Kind(st, 6)) {
    case kConstant: {
      const std::int32_t x = ConstantValue(st, 6);
      if (x == 0) {
        EmitLine(st, "  MOV W,/__PARAM1");
        EmitLine(st, "  AND " + v + ",W");
      } else if (x == 1) {
        EmitLine(st, "  OR " + v + ",__PARAM1");
      } else if (x == 2) {
        EmitLine(st, "  XOR " + v + ",__PARAM1");
      } else {
        ReportError(st, Err::kInvalidParameter, 6);
      }
      break;
    }
    case kByteVar:
    case kArray:
      LoadValueCount(st, 6, "__PARAM2");
      EmitByteValueChain(st, v);
      break;
    case kBitVar: {
      const std::string& x = Text(st, 6);
      EmitLine(st, "  MOV W,/__PARAM1");
      EmitLine(st, "  SB " + x);
      EmitLine(st, "  AND " + v + ",W");
      EmitLine(st, "  MOV W,__PARAM1");
      EmitLine(st, "  SNB " + x);
      EmitLine(st, "  OR " + v + ",W");
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 6);
      break;
  }
}

void PutBitWord(CompilerState& st, const std::string& v) {
  switch (Kind(st, 6)) {
    case kConstant: {
      const std::int32_t x = ConstantValue(st, 6);
      if (x >= 0 && x <= 2) {
        EmitWordGroup(st, v, x);
      } else {
        ReportError(st, Err::kInvalidParameter, 6);
      }
      break;
    }
    case kByteVar:
    case kArray:
      LoadValueCount(st, 6, "__PARAM3");
      for (int g = 0; g < 3; ++g) {
        EmitLine(st, "  DJNZ __PARAM3,@$+7");
        EmitWordGroup(st, v, g);
      }
      break;
    case kBitVar:
      EmitLine(st, "  JB " + Text(st, 6) + ",@$+9");
      EmitWordGroup(st, v, 0);
      EmitLine(st, "  JMP @$+6");
      EmitWordGroup(st, v, 1);
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 6);
      break;
  }
}

void PutBitElement(CompilerState& st) {
  switch (Kind(st, 6)) {
    case kConstant: {
      const std::int32_t x = ConstantValue(st, 6);
      ElementAt(st, 2);
      if (x == 0) {
        EmitLine(st, "  MOV W,/__PARAM1");
        EmitLine(st, "  AND IND,W");
      } else if (x == 1) {
        EmitLine(st, "  OR IND,__PARAM1");
      } else if (x == 2) {
        EmitLine(st, "  XOR IND,__PARAM1");
      } else {
        ReportError(st, Err::kInvalidParameter, 6);
      }
      Restore(st);
      break;
    }
    case kByteVar:
    case kArray:
      LoadValueCount(st, 6, "__PARAM2");
      ElementAt(st, 2);
      EmitByteValueChain(st, "IND");
      Restore(st);
      break;
    case kBitVar: {
      const std::string& x = Text(st, 6);
      EmitLine(st, "  MOV W,/__PARAM1");
      EmitLine(st, "  MOV __PARAM2,W");
      EmitLine(st, "  MOV W,#0");
      EmitLine(st, "  SB " + x);
      EmitLine(st, "  MOV __PARAM1,W");
      EmitLine(st, "  MOV W,#$FF");
      EmitLine(st, "  SNB " + x);
      EmitLine(st, "  MOV __PARAM2,W");
      ElementAt(st, 2);
      EmitLine(st, "  OR IND,__PARAM1");
      EmitLine(st, "  AND IND,__PARAM2");
      Restore(st);
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 6);
      break;
  }
}

}  // namespace

bool CompilePutBitStatement(CompilerState& st) {
  if (st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  LoadBitIndex(st, 4, true);
  const std::uint8_t v = Kind(st, 2);
  EmitMaskLoop(st, v == kWordVar);
  if (v == kByteVar) {
    PutBitByte(st, Text(st, 2));
  } else if (v == kWordVar) {
    PutBitWord(st, Text(st, 2));
  } else if (v == kArray) {
    PutBitElement(st);
  } else {
    ReportError(st, Err::kInvalidParameter, 2);
  }
  return true;
}

bool CompileGetBitStatement(CompilerState& st) {
  if (st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::uint8_t t = Kind(st, 6);
  if (t != kBitVar && t != kArrayBit) {
    ReportError(st, Err::kInvalidParameter, 6);
    return false;
  }
  LoadBitIndex(st, 4, false);
  const std::uint8_t v = Kind(st, 2);
  const bool word = v == kWordVar;
  if (Kind(st, 4) == kConstant) {
    const std::string& b = Text(st, 4);
    if (word && WordOperand(st, 4).OperandAddress() > 7) {
      EmitLine(st, "  CLR __PARAM1");
      EmitLine(st, "  MOV __PARAM2,#(1 << (" + b + " - 8))");
    } else {
      EmitLine(st, "  MOV __PARAM1,#(1 << " + b + ")");
      if (word) EmitLine(st, "  CLR __PARAM2");
    }
  } else {
    EmitMaskLoop(st, word);
  }
  const bool viaFsr = t == kArrayBit;
  const std::string copy = viaFsr ? "  MOVB IND." + WordOperand(st, 6).OperandBitText() + ",/Z"
                                  : "  MOVB " + Text(st, 6) + ",/Z";
  const std::string& x = Text(st, 2);
  if (v == kByteVar) {
    if (viaFsr) {
      EmitLine(st, "  MOV __PARAM2," + x);
      ElementAt(st, 6);
      EmitLine(st, "  AND __PARAM1,__PARAM2");
    } else {
      EmitLine(st, "  AND __PARAM1," + x);
    }
  } else if (word) {
    if (viaFsr) {
      EmitLine(st, "  MOV __PARAM3," + x + "_LSB");
      EmitLine(st, "  MOV __PARAM4," + x + "_MSB");
      ElementAt(st, 6);
      EmitLine(st, "  AND __PARAM1,__PARAM3");
      EmitLine(st, "  JNZ @$+5");
      EmitLine(st, "  AND __PARAM2,__PARAM4");
    } else {
      EmitLine(st, "  AND __PARAM1," + x + "_LSB");
      EmitLine(st, "  JNZ @$+5");
      EmitLine(st, "  AND __PARAM2," + x + "_MSB");
    }
  } else if (v == kArray) {
    Written(st, LoadElementByte, 2, 2, false, true);
    if (viaFsr) ElementAt(st, 6);
    EmitLine(st, "  AND __PARAM1,__PARAM2");
  } else {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  EmitLine(st, copy);
  if (viaFsr) Restore(st);
  return true;
}

bool CompileDjnzStatement(CompilerState& st) {
  if (st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::string target = st.JumpPrefix + WordText(st, 4);
  const std::string& v = Text(st, 2);
  switch (Kind(st, 2)) {
    case kWordVar:
      EmitLine(st, "  SUB " + v + "_LSB,#1");
      EmitLine(st, "  SUBB " + v + "_MSB,/C");
      EmitLine(st, "  MOV W," + v + "_LSB");
      EmitLine(st, "  OR W," + v + "_MSB");
      EmitLine(st, "  JNZ " + target);
      return true;
    case kByteVar:
      EmitLine(st, "  DJNZ " + v + "," + target);
      return true;
    case kArray:
      // The bank restore may clear FSR (which sets Z) or load it through W, so the
      // decremented value is kept in a work register and tested again after the restore.
      ElementAt(st, 2);
      if (Count(st, 2) == 1) {
        EmitLine(st, "  DEC IND");
        EmitLine(st, "  MOV W,IND");
      } else {
        EmitLine(st, "  SUB IND,#1");
        EmitLine(st, "  MOV W,IND");
        StepUp(st, 2);
        EmitLine(st, "  SUBB IND,/C");
        EmitLine(st, "  OR W,IND");
      }
      EmitLine(st, "  MOV __PARAM1,W");
      Restore(st);
      EmitLine(st, "  TEST __PARAM1");
      EmitLine(st, "  JNZ " + target);
      return true;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
}

namespace {

bool SwapOne(CompilerState& st) {
  const std::string& x = Text(st, 2);
  switch (Kind(st, 2)) {
    case kWordVar:
      EmitLine(st, "  MOV __PARAM1," + x + "_LSB");
      EmitLine(st, "  MOV " + x + "_LSB," + x + "_MSB");
      EmitLine(st, "  MOV " + x + "_MSB,__PARAM1");
      return true;
    case kByteVar:
      EmitLine(st, "  SWAP " + x);
      return true;
    case kArray:
      if (Count(st, 2) == 1) {
        ElementAt(st, 2);
        EmitLine(st, "  SWAP IND");
      } else if (IsSpread(st, 2)) {
        // Both bytes are read first, so the step back may use W.
        Written(st, LoadElementWord, 2, 1, false, false);
        EmitLine(st, "  MOV IND,__PARAM1");
        StepDown(st, 2);
        EmitLine(st, "  MOV IND,__PARAM2");
      } else {
        Written(st, LoadElementByte, 2, 1, false, false);
        EmitLine(st, "  INC FSR");
        EmitLine(st, "  MOV W,IND");
        EmitLine(st, "  DEC FSR");
        EmitLine(st, "  MOV IND,W");
        EmitLine(st, "  INC FSR");
        EmitLine(st, "  MOV IND,__PARAM1");
      }
      Restore(st);
      return true;
    default:
      ReportError(st, Err::kByteVariableExpected, 2);
      return false;
  }
}

// A word variable w exchanged with the first two bytes of the array operand of word i.
void SwapWordWithArray(CompilerState& st, const std::string& w, int i) {
  EmitLine(st, "  MOV __PARAM1," + w + "_LSB");
  EmitLine(st, "  MOV __PARAM2," + w + "_MSB");
  Written(st, LoadElementWord, i, 3, false, false);
  EmitLine(st, "  MOV IND,__PARAM2");
  StepDown(st, i);
  EmitLine(st, "  MOV IND,__PARAM1");
  Restore(st);
  EmitLine(st, "  MOV " + w + "_LSB,__PARAM3");
  EmitLine(st, "  MOV " + w + "_MSB,__PARAM4");
}

// A byte variable y exchanged with the one-byte (or first) element of word i.
void SwapByteWithArray(CompilerState& st, const std::string& y, int i) {
  EmitLine(st, "  MOV __PARAM1," + y);
  Written(st, LoadElementByte, i, 2, false, false);
  EmitLine(st, "  MOV IND,__PARAM1");
  Restore(st);
  EmitLine(st, "  MOV " + y + ",__PARAM2");
}

bool SwapTwo(CompilerState& st) {
  const std::uint8_t ka = Kind(st, 2);
  const std::uint8_t kb = Kind(st, 4);
  const std::string& a = Text(st, 2);
  const std::string& b = Text(st, 4);
  if (ka == kWordVar) {
    if (kb == kWordVar) {
      EmitLine(st, "  MOV __PARAM1," + a + "_LSB");
      EmitLine(st, "  MOV __PARAM2," + a + "_MSB");
      EmitLine(st, "  MOV " + a + "_LSB," + b + "_LSB");
      EmitLine(st, "  MOV " + a + "_MSB," + b + "_MSB");
      EmitLine(st, "  MOV " + b + "_LSB,__PARAM1");
      EmitLine(st, "  MOV " + b + "_MSB,__PARAM2");
      return true;
    }
    if (IsWideArray(st, 4)) {
      SwapWordWithArray(st, a, 4);
      return true;
    }
  } else if (ka == kByteVar) {
    if (kb == kByteVar) {
      EmitLine(st, "  MOV __PARAM1," + a);
      EmitLine(st, "  MOV " + a + "," + b);
      EmitLine(st, "  MOV " + b + ",__PARAM1");
      return true;
    }
    if (kb == kArray) {
      SwapByteWithArray(st, a, 4);
      return true;
    }
  } else if (ka == kArray && Count(st, 2) == 1) {
    if (kb == kArray) {
      Written(st, LoadElementByte, 2, 1, false, false);
      Written(st, LoadElementByte, 4, 2, true, false);
      EmitLine(st, "  MOV IND,__PARAM1");
      Written(st, StoreElement, 2, 2, true, true);
      return true;
    }
    if (kb == kByteVar) {
      SwapByteWithArray(st, b, 2);
      return true;
    }
  } else if (ka == kArray) {
    if (kb == kWordVar) {
      SwapWordWithArray(st, b, 2);
      return true;
    }
    if (IsWideArray(st, 4)) {
      Written(st, LoadElementWord, 2, 1, false, true);
      Written(st, LoadElementWord, 4, 3, false, false);
      EmitLine(st, "  MOV IND,__PARAM2");
      StepDown(st, 4);
      EmitLine(st, "  MOV IND,__PARAM1");
      Written(st, StoreElement, 2, 3, true, false);
      StepUp(st, 2);
      EmitLine(st, "  MOV IND,__PARAM4");
      Restore(st);
      return true;
    }
  } else {
    return false;
  }
  ReportError(st, Err::kInvalidParameter, 4);
  return false;
}

bool IsPinWord(CompilerState& st, int i) {
  if (Kind(st, i) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, i);
    return false;
  }
  if (!IsPortAddress(st, WordOperand(st, i).OperandAddress())) {
    ReportError(st, Err::kBitNotHardwarePin, i);
    return false;
  }
  return true;
}

}  // namespace

bool CompileSwapStatement(CompilerState& st) {
  if (st.ParamCount == 2) return SwapOne(st);
  if (st.ParamCount != 4 || WordText(st, 3) != ",") {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  return SwapTwo(st);
}

bool CompileXoutStatement(CompilerState& st) {
  if (st.ParamCount != 8 && st.ParamCount != 10) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (st.Freq < 4000000) {
    ReportError(st, Err::kBaudRateTooHigh, 1);
    return false;
  }
  if (!IsPinWord(st, 2) || !IsPinWord(st, 4)) return false;
  for (int i = 6; i <= st.ParamCount; i += 2) {
    const std::uint8_t k = Kind(st, i);
    if (k != kByteVar && k != kArray && k != kConstant) {
      ReportError(st, Err::kByteParameterExpected, i);
      return false;
    }
  }
  EmitLine(st, "  NOP");
  return true;
}

bool CompileIdStatement(CompilerState& st) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 2);
  } else {
    EmitLine(st, "ID " + WordText(st, 2));
  }
  return true;
}

}  // namespace vortel
