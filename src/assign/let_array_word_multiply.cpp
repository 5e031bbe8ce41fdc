// Multiplication and division on a 16-bit value held in an array, all inline. The product is a
// 16 by 16 shift-and-add loop that shifts x itself as the multiplier and forms the 32-bit
// product in __PARAM4:__PARAM3:__PARAM2:__PARAM1; the division is a restoring division that
// builds the quotient in x. No copy runs before these operators.
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let_array_word_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel::array_word {

namespace {

enum class Product { kLow, kMiddle, kHigh };

// x := the low, middle or high 16 bits of the product of two constants. The compiler computes
// it when it knows both; an expression constant leaves it to the assembler.
void ConstantProduct(CompilerState& st, CodeSink& sink, Product product) {
  const Operand& a = WordOperand(st, 4);
  const Operand& b = WordOperand(st, 6);
  const int shift = product == Product::kLow ? 0 : product == Product::kMiddle ? 8 : 16;
  StoreElement(st, sink, 2, 0, false, false);
  if (IsAssemblerExpression(a) || IsAssemblerExpression(b)) {
    // Each factor as its 16 bits, so that the assembler's 32-bit product holds the bits kept.
    const std::string p = "((" + a.OperandText() + " & $FFFF) * (" + b.OperandText() + " & $FFFF))";
    sink.Line("  MOV IND,#((" + p + " >> " + IntText(shift) + ") & 255)");
    StepUp(st, sink);
    sink.Line("  MOV IND,#((" + p + " >> " + IntText(shift + 8) + ") & 255)");
    return;
  }
  const auto ua = static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.OperandValue()) & 0xFFFFu);
  const auto ub = static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.OperandValue()) & 0xFFFFu);
  const std::uint64_t v = ((ua * ub) >> shift) & 0xFFFFu;
  sink.Line("  MOV IND,#" + IntText(static_cast<std::int64_t>(v & 0xFF)));
  StepUp(st, sink);
  sink.Line("  MOV IND,#" + IntText(static_cast<std::int64_t>(v >> 8)));
}

// The addition of b into __PARAM4:__PARAM3 when the carry (x's shifted-out bit) is set. The
// lines after the JNC, which jumps over them.
int AddMultiplicand(CompilerState& st, CodeSink& sink, const std::string& byteReg) {
  const int start = sink.Words();
  const Operand& b = WordOperand(st, 6);
  const std::string& t = b.OperandText();
  if (!byteReg.empty()) {
    RestoreBank(st, sink);
    sink.Line("  ADD __PARAM3," + byteReg);
    sink.Line("  ADDB __PARAM4,C");
    sink.Line("  CLC");
    return sink.Words() - start;
  }
  switch (OperandKind(b)) {
    case kWordVar:
      RestoreBank(st, sink);
      sink.Line("  ADD __PARAM3," + t + "_LSB");
      sink.Line("  MOV W," + t + "_MSB");
      sink.Line("  SNC");
      sink.Line("  MOVSZ W,++" + t + "_MSB");
      sink.Line("  ADD __PARAM4,W");
      break;
    case kByteVar:
      RestoreBank(st, sink);
      sink.Line("  ADD __PARAM3," + t);
      sink.Line("  ADDB __PARAM4,C");
      sink.Line("  CLC");
      break;
    case kArray:
      LoadElementWord(st, sink, 6, 0, true, false);
      sink.Line("  ADD __PARAM3,IND");
      if (b.OperandElementCount() == 1) {
        sink.Line("  ADDB __PARAM4,C");
        sink.Line("  CLC");
      } else {
        sink.Line("  INC FSR");
        if (IsBankSpread(b) && (b.OperandAddress() & 0x0F) == 0x0F) sink.Line("  SETB FSR.4");
        sink.Line("  MOV W,IND");
        sink.Line("  SNC");
        sink.Line("  MOVSZ W,++IND");
        sink.Line("  ADD __PARAM4,W");
      }
      break;
    case kConstant:
      if (!IsAssemblerExpression(b) && b.OperandValue() >= 0 && b.OperandValue() < 256) {
        sink.Line("  ADD __PARAM3,#" + t);
        sink.Line("  ADDB __PARAM4,C");
        sink.Line("  CLC");
      } else {
        sink.Line("  ADD __PARAM3,#" + t + " & 255");
        if (IsAssemblerExpression(b)) {
          // Only the assembler knows whether the high byte is $FF, where adding it and the
          // carry must leave __PARAM4 and carry on: the byte waits in __PARAM5, and MOVSZ
          // skips the addition when the sum wraps to 0 (adding 0 would clear the carry).
          sink.Line("  MOV W,__PARAM5");
          sink.Line("  SNC");
          sink.Line("  MOVSZ W,++__PARAM5");
          sink.Line("  ADD __PARAM4,W");
          break;
        }
        sink.Line("  MOV W,#" + t + " >> 8");
        sink.Line("  SNC");
        // (b >> 8) + 1 is no byte when the high byte is $FF: adding 256 leaves __PARAM4 and
        // carries, which skipping the addition gives.
        if ((b.OperandValue() & 0xFFFF) >= 0xFF00) {
          sink.Line("  SKIP");
        } else {
          sink.Line("  MOV W,#(" + t + " >> 8)+1");
        }
        sink.Line("  ADD __PARAM4,W");
      }
      break;
    default:
      sink.Report(Err::kInvalidParameter, 6);
      break;
  }
  return sink.Words() - start;
}

bool CompileProduct(CompilerState& st, CodeSink& sink, Product product) {
  if (IsDest(st, 4) && IsDest(st, 6)) {
    sink.Report(Err::kInvalidParameter, 6);
    return false;
  }
  const Operand& a = WordOperand(st, 4);
  const Operand& b = WordOperand(st, 6);
  const std::string& t = a.OperandText();
  if (OperandKind(a) == kConstant) {
    ConstantProduct(st, sink, product);
    return true;
  }
  // b read each pass from where x := a cannot overwrite it: W (which the loop goes through)
  // and an element of x's own array wait in __PARAM5, which the loop does not use.
  std::string byteReg;
  const bool aIsW = IsWorkRegisterWord(st, 4);
  if (IsWorkRegisterWord(st, 6)) {
    sink.Line("  MOV __PARAM5,W");
    byteReg = "__PARAM5";
  } else if (OperandKind(b) == kArray && b.OperandElementCount() == 1 && NamesDestArray(Dest(st), b)) {
    if (aIsW) sink.Line("  MOV __PARAM1,W");
    LoadElementByte(st, sink, 6, 5, false, true);
    byteReg = "__PARAM5";
  }
  const bool aLoaded = aIsW && !byteReg.empty() && !IsWorkRegisterWord(st, 6);
  switch (OperandKind(a)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + t + "_LSB");
      sink.Line("  MOV __PARAM2," + t + "_MSB");
      StoreLow(st, sink);
      StepUp(st, sink);
      sink.Line("  MOV IND,__PARAM2");
      break;
    case kByteVar:
      if (!aLoaded) sink.Line("  MOV __PARAM1," + t);
      StoreLow(st, sink);
      StepUp(st, sink);
      sink.Line("  CLR IND");
      break;
    case kArray:
      LoadElementWord(st, sink, 4, 1, false, true);
      StoreLow(st, sink);
      StepUp(st, sink);
      sink.Line("  MOV IND,__PARAM2");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 4);
      break;
  }
  StepDown(st, sink);
  if (byteReg.empty() && OperandKind(b) == kConstant && IsAssemblerExpression(b)) {
    sink.Line("  MOV __PARAM5,#(" + b.OperandText() + " >> 8) & 255");
  }
  sink.Line("  CLR __PARAM4");
  sink.Line("  CLR __PARAM3");
  sink.Line("  MOV __PARAM2,#128");  // a marker that leaves the 32 bits after 16 passes
  sink.Line("  CLR __PARAM1");
  // The loop: x shifted right, its lowest bit into C; b added when it was set.
  int loop = 0;
  loop += StepUp(st, sink);
  loop += sink.Line("  RR IND");
  loop += StepDown(st, sink);
  loop += sink.Line("  RR IND");
  CodeSink count = CodeSink::Counting();
  const int add = AddMultiplicand(st, count, byteReg);
  loop += sink.Line("  JNC @$+" + IntText(3 + add));
  loop += AddMultiplicand(st, sink, byteReg);
  loop += sink.Line("  RR __PARAM4");
  loop += sink.Line("  RR __PARAM3");
  loop += sink.Line("  RR __PARAM2");
  loop += sink.Line("  RR __PARAM1");
  const bool fsrKept = byteReg.empty() && OperandKind(b) == kConstant;
  if (fsrKept) {
    sink.Line("  JNC @$-" + IntText(loop));
  } else {
    // FSR has moved: it is pointed at x again before the next pass.
    CodeSink c = CodeSink::Counting();
    const int back = LoadElementByte(st, c, 2, 0, true, false);
    sink.Line("  JC @$+" + IntText(3 + back + 2));
    loop += 3;
    loop += LoadElementByte(st, sink, 2, 0, true, false);
    sink.Line("  JMP @$-" + IntText(loop));
  }
  const int n = product == Product::kLow ? 1 : product == Product::kMiddle ? 2 : 3;
  StoreElement(st, sink, 2, n, true, false);
  StepUp(st, sink);
  sink.Line("  MOV IND,__PARAM" + IntText(n + 1));
  return true;
}

// --- Division ---------------------------------------------------------------------------------

bool CompileDivision(CompilerState& st, CodeSink& sink, bool remainder) {
  // Every load but W's own goes through W: a divisor in W is loaded first.
  if (IsWorkRegisterWord(st, 6) && !IsWorkRegisterWord(st, 4)) {
    LoadWordDivisor(st, sink);
    LoadWordDividend(st, sink);
  } else {
    LoadWordDividend(st, sink);
    LoadWordDivisor(st, sink);
  }
  StoreElement(st, sink, 2, 0, false, false);
  sink.Line("  CLR IND");
  StepUp(st, sink);
  sink.Line("  CLR IND");
  StepDown(st, sink);  // x := 0
  sink.Line("  MOV W,__PARAM3");
  sink.Line("  OR W,__PARAM4");
  // The loop's body, sized first: from the x shift to the trial subtraction's end.
  auto shiftX = [&](CodeSink& s) {
    int w = s.Line("  CLC");
    w += s.Line("  RL IND");
    w += StepUp(st, s);
    w += s.Line("  RL IND");
    w += StepDown(st, s);
    return w;
  };
  auto trial = [&](CodeSink& s) {
    int w = s.Line("  RR __PARAM4");
    w += s.Line("  RR __PARAM3");
    w += s.Line("  SETB IND.0");
    w += s.Line("  SUB __PARAM1,__PARAM3");
    w += s.Line("  MOV W,__PARAM4");
    w += s.Line("  SC");
    w += s.Line("  MOV W,++__PARAM4");
    // A high byte of $FF plus the low byte's borrow is 256: W wraps to 0 and the subtraction
    // of the high byte would borrow; skipping it leaves C clear, so the trial is undone.
    w += s.Line("  SZ");
    w += s.Line("  SUB __PARAM2,W");
    w += s.Line("  JC @$+10");
    w += s.Line("  CLRB IND.0");
    w += s.Line("  ADD __PARAM1,__PARAM3");
    w += s.Line("  ADDB __PARAM2,C");
    w += s.Line("  ADD __PARAM2,__PARAM4");
    return w;
  };
  CodeSink c = CodeSink::Counting();
  const int shiftWords = shiftX(c);
  CodeSink c2 = CodeSink::Counting();
  const int trialWords = trial(c2);
  // The normalising part: CLR, JMP, CLC, RL, RL, INC, JNB, JMP.
  const int normalise = 1 + 2 + 1 + 1 + 1 + 1 + 3 + 2;
  sink.Line("  JZ @$+" + IntText(3 + normalise + shiftWords + trialWords + 3));
  sink.Line("  CLR __PARAM5");
  sink.Line("  JMP @$+5");
  sink.Line("  CLC");
  sink.Line("  RL __PARAM3");
  sink.Line("  RL __PARAM4");
  sink.Line("  INC __PARAM5");
  sink.Line("  JNB __PARAM4.7,@$-4");
  // The first pass skips the shifts.
  sink.Line("  JMP @$+" + IntText(2 + shiftWords + 2));
  shiftX(sink);
  trial(sink);
  sink.Line("  DJNZ __PARAM5, @$-" + IntText(shiftWords + trialWords));
  if (remainder) {
    sink.Line("  MOV IND,__PARAM1");
    StepUp(st, sink);
    sink.Line("  MOV IND,__PARAM2");
  }
  return true;
}

}  // namespace

bool CompileArrayWordMultiply(CompilerState& st, CodeSink& sink) { return CompileProduct(st, sink, Product::kLow); }
bool CompileArrayWordMultiplyMiddle(CompilerState& st, CodeSink& sink) {
  return CompileProduct(st, sink, Product::kMiddle);
}
bool CompileArrayWordMultiplyHigh(CompilerState& st, CodeSink& sink) {
  return CompileProduct(st, sink, Product::kHigh);
}
bool CompileArrayWordDivide(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, false); }
bool CompileArrayWordModulo(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, true); }

}  // namespace vortel::array_word
