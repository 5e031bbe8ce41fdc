// RANDOM seed [, result]: one step of a pseudo-random sequence held in the seed, emitted in line.
// A byte seed steps by s := 5 * s + 123 (modulo 256); a word seed is a 16-bit shift register
// whose new bit 0 is the exclusive or of bits 15, 14, 12 and 3 (a seed of 0 first becomes
// $FF00, so the register never stays at 0).
//
// The seed and the result are each read and written in their own bank: a value that crosses
// from RAM reached through FSR to a variable in a bank window goes through a work register and
// the bank restore.
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/text.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

// The byte result (word 4) of a byte step whose value is in __PARAM1.
void ByteResultFromParam(LineCode& c) {
  if (c.Kind(4) == kByteVar) {
    c.Line("  MOV " + c.Text(4) + ",__PARAM1");
  } else if (c.Kind(4) == kArray) {
    c.StoreRestore(4, 1);
  } else {
    c.Error(Err::kByteParameterExpected, 4);
  }
}

void ByteForm(LineCode& c) {
  const std::string s = c.Text(2);
  c.Line("  MOV W," + s);
  for (int n = 0; n < 4; ++n) c.Line("  ADD " + s + ",W");
  c.Line("  ADD " + s + ",#123");
  if (c.Count() != 4) return;
  if (c.Kind(4) == kByteVar) {
    c.Line("  MOV " + c.Text(4) + "," + s);
  } else if (c.Kind(4) == kArray) {
    // The seed is read before FSR moves to the result.
    c.Line("  MOV __PARAM1," + s);
    c.StoreRestore(4, 1);
  } else {
    c.Error(Err::kByteParameterExpected, 4);
  }
}

void ByteElementForm(LineCode& c) {
  c.PointAt(2);
  c.Line("  MOV W,IND");
  for (int n = 0; n < 4; ++n) c.Line("  ADD IND,W");
  c.Line("  ADD IND,#123");
  if (c.Count() != 4) {
    c.Restore();
    return;
  }
  if (c.Kind(4) == kByteVar && c.Address(4) < 16) {
    c.Line("  MOV " + c.Text(4) + ",IND");
    c.Restore();
    return;
  }
  if (c.Kind(4) == kByteVar || c.Kind(4) == kArray) {
    c.Line("  MOV __PARAM1,IND");
    c.Restore();
    ByteResultFromParam(c);
    return;
  }
  c.Error(Err::kByteParameterExpected, 4);
  c.Restore();
}

// The shift-register step on the two bytes lo and hi (direct registers).
void WordStep(LineCode& c, const std::string& lo, const std::string& hi) {
  c.Line("  MOV W," + hi);
  c.Line("  OR W," + lo);
  c.Line("  SNZ");
  c.Line("  NOT " + hi);
  c.Line("  MOV W,#$80");
  for (const std::string& tap : {hi + ".6", hi + ".4", lo + ".3"}) {
    c.Line("  SNB " + tap);
    c.Line("  XOR " + hi + ",W");
  }
  c.Line("  MOV W,<<" + hi);
  c.Line("  RL " + lo);
  c.Line("  RL " + hi);
}

// The word result (word 4) of a word step whose value is in __PARAM1 (low) and __PARAM2.
void WordResultFromParams(LineCode& c) {
  const std::string r = c.Text(4);
  if (c.Kind(4) == kWordVar) {
    c.Line("  MOV " + r + "_LSB,__PARAM1");
    c.Line("  MOV " + r + "_MSB,__PARAM2");
  } else if (c.Kind(4) == kArray && c.Elements(4) >= 2) {
    StoreElement(c.st(), c.sink(), 4, 1, true, false);
    c.NextByte(4);
    c.Line("  MOV IND,__PARAM2");
    c.Restore();
  } else {
    c.Error(Err::kInvalidParameter, 4);
  }
}

void WordForm(LineCode& c) {
  const std::string s = c.Text(2);
  WordStep(c, s + "_LSB", s + "_MSB");
  if (c.Count() != 4) return;
  const std::string r = c.Text(4);
  if (c.Kind(4) == kWordVar) {
    c.Line("  MOV " + r + "_LSB," + s + "_LSB");
    c.Line("  MOV " + r + "_MSB," + s + "_MSB");
  } else if (c.Kind(4) == kArray && c.Elements(4) >= 2) {
    LoadWordVarToParams(c.st(), c.sink(), 2, 1);
    WordResultFromParams(c);
  } else {
    c.Error(Err::kInvalidParameter, 4);
  }
}

void WordElementForm(LineCode& c) {
  if (c.Spread(2)) {
    // The two bytes may lie in two banks, where a DEC FSR cannot step back: the step runs on a
    // copy in __PARAM1 and __PARAM2, which is then written back.
    c.PointAt(2);
    c.Line("  MOV __PARAM1,IND");
    c.NextByte(2);
    c.Line("  MOV __PARAM2,IND");
    WordStep(c, "__PARAM1", "__PARAM2");
    // An index is read again in the program's bank.
    LoadElementByte(c.st(), c.sink(), 2, 0, true, false);
    c.Line("  MOV IND,__PARAM1");
    c.NextByte(2);
    c.Line("  MOV IND,__PARAM2");
    c.Restore();
    if (c.Count() == 4) WordResultFromParams(c);
    return;
  }
  c.PointAt(2);
  c.Line("  MOV W,IND");
  c.Line("  INC FSR");
  c.Line("  OR W,IND");
  c.Line("  SNZ");
  c.Line("  NOT IND");
  c.Line("  MOV W,#$80");
  c.Line("  SNB IND.6");
  c.Line("  XOR IND,W");
  c.Line("  SNB IND.4");
  c.Line("  XOR IND,W");
  c.Line("  DEC FSR");
  c.Line("  JNB IND.3,@$+6");
  c.Line("  INC FSR");
  c.Line("  XOR IND,W");
  c.Line("  DEC FSR");
  c.Line("  INC FSR");
  c.Line("  MOV W,<<IND");
  c.Line("  DEC FSR");
  c.Line("  RL IND");
  c.Line("  INC FSR");
  c.Line("  RL IND");
  if (c.Count() != 4) {
    c.Restore();
    return;
  }
  c.Line("  MOV __PARAM2,IND");
  c.Line("  DEC FSR");
  c.Line("  MOV __PARAM1,IND");
  c.Restore();
  WordResultFromParams(c);
}

bool CompileRandom(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() != 2 && c.Count() != 4) {
    c.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  switch (c.Kind(2)) {
    case kByteVar:
      ByteForm(c);
      break;
    case kWordVar:
      WordForm(c);
      break;
    case kArray:
      if (c.Elements(2) == 1) {
        ByteElementForm(c);
      } else {
        WordElementForm(c);
      }
      break;
    default:
      c.Error(Err::kByteVariableExpected, 2);
      break;
  }
  return true;
}

}  // namespace

bool CompileRandomStatement(CompilerState& st) { return CompileRandom(st); }

}  // namespace vortel
