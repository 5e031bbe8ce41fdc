// The operand loaders: the code that moves an operand, with its unary prefix ("", "~" or "-"),
// into the work registers __PARAM1 to __PARAM5 or stores one back into an array element.
//
// Every loader has one form: it takes a CodeSink, writes its lines into it and returns the
// program words it produced. A generator that builds a bigger template passes its own sink;
// Written(st, Loader, args...) writes one alone, Counted(st, Loader, args...) only sizes it.
// Errors go through the sink (error 6 "INVALID UNARY OPERATOR" for a prefix other than "~" and
// "-"): a counting sink drops them, so sizing a template before writing it reports nothing twice.
//
// n is the number of the register that receives the value ("__PARAM" + n); a 16-bit value goes
// into n (low byte) and n + 1 (high byte). The loaders do not check the operand's kind: the
// caller chooses the loader by OperandKind.
#pragma once

#include <string_view>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// --- Element emitters: an operand of kind 3 (array, element, local byte) or 5 ---------------
// FSR is pointed at the operand's byte (through __STACKPTR for a local; with the run-time index
// added when it has one), then with n above 0 the byte is loaded into the register(s) or the
// register is stored into it; with n = 0 only FSR is set and the caller uses IND itself.
// restoreBefore emits RestoreBank before the address code when the operand has an index operand
// (the index is read from the current bank); restoreAfter emits RestoreBank at the end.
//
// The 16-bit load reads two bytes (low, then high) when the operand has more than one element,
// else widens the one byte: "~" gives a high byte of $FF, "-" the 16-bit negative.
int EmitElementByteLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                        int n, bool restoreBefore, bool restoreAfter);

int EmitElementWordLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                        int n, bool restoreBefore, bool restoreAfter);

// Several consecutive bytes of the operand into n, n + 1, ... (low byte first): "~" complements
// each byte, "-" negates the whole number. Two bytes are the 16-bit load of a two-byte operand.
int EmitElementBytesLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                         int n, int bytes, bool restoreBefore, bool restoreAfter);

int EmitElementStore(CompilerState& st, CodeSink& sink, const Operand& op, int n, bool restoreBefore,
                     bool restoreAfter);

// --- The same for word i of the line (Operands[i] with its prefix ParamPrefix[i]) ---------------
int LoadElementByte(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter);

int LoadElementWord(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter);

// Stores register n into word i: an element (kinds 3 and 5) through EmitElementStore; a word
// constant (kind 6 with an element count, a WCON used as an address) through FSR pointed at its
// value; any other kind emits nothing and gives 0.
int StoreElement(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter);

// Word i is the work register W itself (a byte operand named W). Every load goes through W, so
// the statements that load several values load W's value before the others.
bool IsWorkRegisterWord(const CompilerState& st, int i);

// The operand is the zero flag (STATUS.2), which a CLR sets: a copy of it must be read before
// anything that changes the flags.
bool IsZeroFlag(const Operand& op);

// --- Plain operands of word i -------------------------------------------------------------
// Byte variable (kind 1) into n; nothing when it is that register.
int LoadByteVarToParam(CompilerState& st, CodeSink& sink, int i, int n);

// Word variable (kind 0) into n and n + 1; nothing when it is __WPARAM n(n+1).
int LoadWordVarToParams(CompilerState& st, CodeSink& sink, int i, int n);

// Bit variable (kind 4) into n as 0 or 1 ("-": 0 or $FF).
int LoadBitVarToParam(CompilerState& st, CodeSink& sink, int i, int n);
// A bit reached through FSR (of an element or a local byte) as 0 or 1 in __PARAMn.
int LoadArrayBitToParam(CompilerState& st, CodeSink& sink, int i, int n);

// Constant (kind 6) into n, as the source wrote it; the assembler applies "~" and "-".
int LoadConstantParam(CompilerState& st, CodeSink& sink, int i, int n);

// Constant (kind 6) as 16 bits: low byte into n, high byte into n + 1.
int LoadWordConstantParams(CompilerState& st, CodeSink& sink, int i, int n);
// Only the low byte of that 16-bit form into n: a negative constant for a one-byte argument.
int LoadConstantLowByteParam(CompilerState& st, CodeSink& sink, int i, int n);

// Fractional constant (kind 7): its 32 bits into n to n + 3, the most significant byte first;
// "-" turns the sign, "~" complements every bit.
int LoadFractionParams(CompilerState& st, CodeSink& sink, int i, int n);

// A quoted text of two or more characters (see IsTextWord): the text is placed in the code
// behind a jump, zero-terminated, and its address goes into n (low byte) and n + 1.
bool IsTextWord(const CompilerState& st, int i);
int LoadTextAddressParams(CompilerState& st, CodeSink& sink, int i, int n);

// Any other word (a mode register, a bit through FSR, a code label, an unknown word): the word
// as written, as a 16-bit value the assembler computes, into n and n + 1.
int LoadSymbolValueParams(CompilerState& st, CodeSink& sink, int i, int n);

}  // namespace vortel
