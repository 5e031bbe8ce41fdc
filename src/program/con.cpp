// CON and WCON: named constants (integer, fractional, quoted text, or an expression that the
// assembler evaluates).
#include <cstdio>
#include <string>

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/platform.hpp"
#include "core/reserved_names.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "program/var.hpp"

namespace vortel {

namespace {

// Both statements run through DeclareConstant, which takes the name from word 1 and the value from
// word 3 onward. The form of the value decides what happens: several words pass unevaluated to the
// assembler, quoted text becomes a substitution, and a single constant is stored as a number. The
// width picks the symbol kind and keeps quoted text and fractional values out of WCON. Numeric
// symbols and their definition lines both follow st.Body.InSub, so the two must keep choosing
// local or global form alike.
enum class ConstantWidth { kByte, kWord };

// The reserved-word file of the source's folder; a missing file skips the check.
bool ReportReservedConstantName(CompilerState& st) {
  std::string path = platform::JoinPath(platform::CurrentFolder(), "INVALID.TXT");
  if (ReservedNameLines(st, path, st.ParamText[1]) == 0) return false;
  ReportError(st, Err::kInvalidVariableName, 1);
  return true;
}

std::string DefinitionLine(const CompilerState& st, const std::string& name, const std::string& value,
                           bool negative) {
  // The value text carries no sign of its own, so the minus goes in here: outside a body, 5 with
  // negative set ends in "EQU  -5".
  if (st.Body.InSub) return PadRight(name, 12) + (negative ? "  =  -" : "  =  ") + value;
  return PadRight(name, 15) + (negative ? "  EQU  -" : "  EQU  ") + value;
}

Operand* AddIntegerConstant(CompilerState& st, ConstantWidth width, const std::string& name, std::int32_t value) {
  if (width == ConstantWidth::kWord) {
    return st.Body.InSub ? AddLocalWordConstSymbol(st, name, value) : AddWordConstSymbol(st, name, value);
  }
  return st.Body.InSub ? AddLocalConstSymbol(st, name, value) : AddConstSymbol(st, name, value);
}

// Two's complement negation without overflow for the most negative value.
std::int32_t Negated(std::int32_t v) {
  // Unsigned subtraction wraps: 5 gives 0xFFFFFFFB, which is -5, and 0x80000000 gives itself.
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

std::string EightHexDigits(std::int32_t bits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(bits)));
  return buf;
}

bool DeclareConstant(CompilerState& st, ConstantWidth width) {
  if (ReportReservedConstantName(st)) return false;
  if (st.ParamCount <= 2) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  const std::string name = st.ParamText[1];
  if (st.ParamCount > 3) {
    std::string expression;
    for (int i = 3; i <= st.ParamCount; ++i) {
      // The prefix holds a sign split off its word, so leaving it out would change the expression.
      expression += st.ParamPrefix[static_cast<std::size_t>(i)];
      expression += st.ParamText[static_cast<std::size_t>(i)];
    }
    // The symbol gets a marker instead of a value, since only the assembler works out the
    // expression.
    AddIntegerConstant(st, width, name, kAssemblerExpression);
    EmitLine(st, DefinitionLine(st, name, expression, false));
    return true;
  }

  const std::string& written = st.ParamText[3];
  const Operand* x = st.Operands[3];
  // More than three characters means at least two between the quotes; a single quoted character is
  // judged by its operand kind instead.
  const bool quotedText = !written.empty() && written[0] == '"' && written.size() > 3;
  // A null operand counts as kOtherWord and ends in the error branch, so x is dereferenced only
  // when it exists.
  const std::uint8_t kind = x != nullptr ? OperandKind(*x) : static_cast<std::uint8_t>(kOtherWord);
  const bool negative = st.ParamPrefix[3] == "-";
  if (quotedText && width == ConstantWidth::kByte) {
    // A text constant defines no symbol: the tokenizer puts the text in place of the name.
    if (!AddTextSubstitution(st, name, written.substr(1, written.size() - 2))) {
      ReportError(st, Err::kTooManyDefines, 1);
      return false;
    }
    EmitLine(st, PadRight(name, 12) + "  =  " + written);
  } else if (kind == kConstant && !quotedText) {
    const std::int32_t value = negative ? Negated(x->OperandValue()) : x->OperandValue();
    AddIntegerConstant(st, width, name, value);
    EmitLine(st, DefinitionLine(st, name, x->OperandText(), negative));
  } else if (kind == kFloatConstant && width == ConstantWidth::kByte) {
    // The sign is part of the number's bits, so the line shows the negated number itself.
    const std::int32_t bits = negative ? static_cast<std::int32_t>(static_cast<std::uint32_t>(x->OperandValue()) ^ 0x80000000u)
                                       : x->OperandValue();
    if (st.Body.InSub) {
      AddLocalFloatConstSymbol(st, name, bits);
    } else {
      AddFloatConstSymbol(st, name, bits);
    }
    // Bits 3FC00000 written with a minus become $BFC00000, so DefinitionLine must not add a sign.
    std::string value = "$";
    value += EightHexDigits(bits);
    EmitLine(st, DefinitionLine(st, name, value, false));
  } else {
    ReportError(st, Err::kConstantExpected, 3);
    return false;
  }
  return true;
}

}  // namespace

bool CompileConDeclaration(CompilerState& st) { return DeclareConstant(st, ConstantWidth::kByte); }

bool CompileWconDeclaration(CompilerState& st) { return DeclareConstant(st, ConstantWidth::kWord); }

}  // namespace vortel
