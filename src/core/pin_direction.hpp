// The code that changes the direction of a pin or a whole port: the six pin statements use it,
// and every device statement that drives or reads a pin (pulses, tones, serial, shift, I2C,
// 1-Wire, RCTIME) puts the prologue in front of its own code. Each template is one generator
// into a sink, which returns the program words it produced, so a caller can size a jump over it
// with a counting sink.
//
// A direction bit is 1 for an input and 0 for an output. The small chips keep a copy of each
// port's direction register in RAM (the shadow __TRISA, __TRISB, __TRISC), change the copy and
// write it to the register; the big chips read the register (mode $0F) and write it back ($1F).
#pragma once

#include <cstdint>
#include <string>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

enum class DirectionChange : std::uint8_t {
  kOutput,  // the pin, or every pin of the port, made an output
  kInput,   // made an input
  kInvert,  // every direction given inverted
};

// The port's letter: "A" for the register at address 5 to "E" for 9.
char PortLetter(std::int32_t address);
// "%" and eight binary digits with a single 1 at the bit: bit 2 gives "%00000100".
std::string PinMask(std::int32_t bit);

// The direction change of one pin (a bit variable on a port) or of a whole port (a byte
// variable on a port). The small forms point FSR at the shadow and end with the bank restore;
// the big forms leave FSR alone and use __PARAM1 and W.
int SetPinDirection(CompilerState& st, CodeSink& sink, const Operand& pin, DirectionChange change);
int SetPortDirection(CompilerState& st, CodeSink& sink, const Operand& port, DirectionChange change);

// Points FSR at the port's direction shadow and selects the mode in which "MOV !Rx,IND" writes
// the direction register. On the big chips the shadow is first loaded with the register's value.
int SelectDirectionShadow(CompilerState& st, CodeSink& sink, std::int32_t portAddress);
// The same lines in the order in which the 1-Wire statements want them (mode first).
int SelectDirectionShadowModeFirst(CompilerState& st, CodeSink& sink, std::int32_t portAddress);
// With FSR on the shadow: sets (input) or clears (output) the pin's bit and writes the register.
int WriteDirectionBit(CodeSink& sink, const Operand& pin, bool input);
// The select, the bit written and the bank restore: how a device statement makes its pin an
// input or an output before its own code.
int PinDirectionPrologue(CompilerState& st, CodeSink& sink, const Operand& pin, bool input);

}  // namespace vortel
