// INC and DEC: one added to, or taken from, a word, a byte, W or an array element in place.
#include <string>

#include "assign/assign_common.hpp"
#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"

namespace vortel {

namespace {

bool CompileStep(CompilerState& st, bool up) {
  // Any other word count is no INC or DEC statement: the line ends as an unknown command.
  if (st.ParamCount != 2) return false;
  const Operand& x = LetWord(st, 2);
  const std::string& t = x.OperandText();
  CodeSink sink = CodeSink::Writing(st);
  switch (OperandKind(x)) {
    case kWordVar:
      if (up) {
        sink.Line("  INC " + t + "_LSB");
        sink.Line("  ADDB " + t + "_MSB,Z");
      } else {
        sink.Line("  SUB " + t + "_LSB,#1");
        sink.Line("  SUBB " + t + "_MSB,/C");
      }
      break;
    case kByteVar:
      if (IsWText(t)) {
        // The chip has no INC W or DEC W: W goes through __PARAM1 and comes back one step on.
        sink.Line("  MOV __PARAM1,W");
        sink.Line(up ? "  MOV W,++__PARAM1" : "  MOV W,--__PARAM1");
      } else {
        sink.Line((up ? "  INC " : "  DEC ") + t);
      }
      break;
    case kArray:
      LoadElementByte(st, sink, 2, 0, false, false);
      if (x.OperandElementCount() == 1) {
        sink.Line(up ? "  INC IND" : "  DEC IND");
      } else {
        sink.Line(up ? "  ADD IND,#1" : "  SUB IND,#1");
        sink.Line("  INC FSR");
        // The high byte of an array that leaves its bank window lies in the next window.
        if (IsBankSpread(x) && x.OperandIsLocal() == 0) sink.Line("  SETB FSR.4");
        sink.Line(up ? "  SNC" : "  SC");
        sink.Line(up ? "  INC IND" : "  DEC IND");
      }
      RestoreBank(st, sink);
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  return true;
}

}  // namespace

bool CompileIncStatement(CompilerState& st) { return CompileStep(st, true); }
bool CompileDecStatement(CompilerState& st) { return CompileStep(st, false); }

}  // namespace vortel
