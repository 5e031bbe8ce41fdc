// What the generator's files share: the evaluator's state and the statement table's row.
// Internal to tests/gen.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gen.hpp"

namespace vgen::detail {

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A piece of storage: a byte, a word (low byte first), a bit (bit 0 of its one byte), an array.
struct Obj {
  std::vector<int> bytes;
};

struct Sym {
  enum class K { Byte, Word, Bit, Array, Const, Local };
  K kind = K::Byte;
  int obj = -1;
  int off = 0;       // Byte, Array: first byte within obj; Word: the low byte
  int bit = 0;       // Bit
  int size = 1;      // Array: elements
  long value = 0;    // Const
  int local_bytes = 1;  // Local: its kind as declared, 1 byte, 2 word, 0 bit, n array
  bool local_array = false;
};

// One parsed operand: an optional prefix, a base name or number, an optional index, a bit.
struct Operand {
  char prefix = 0;     // 0, '-', '~'
  std::string base;    // as written
  bool number = false;
  long literal = 0;
  bool indexed = false;
  std::string index;
  int bit = -1;
};


struct Env;

// One row of the statement table: how a statement is drawn, what it means and how it reads.
struct GenCtx;
struct StatementRow {
  const char* name;
  int weight_main;     // relative weight in the main body and routine bodies (0: never drawn there)
  // Appends one or more statements (a producer may set up what its statement reads).
  bool (*produce)(GenCtx&, std::vector<Stmt>&);
  void (*eval)(Env&, const Stmt&);
  std::string (*render)(const Stmt&);
};

const std::vector<StatementRow>& Rows();

enum : int { kCopy = 0, kCall = 1, kFuncAssign = 2, kNop = 3, kBank = 4, kRem = 5, kMode = 6, kCapture = 7, kIf = 8,
             kDo = 9, kRandom = 10, kLookup = 11, kLookdown = 12, kPin = 13, kPause = 14, kPortMode = 15,
             kCompare = 16, kTimer = 17, kWordAssign = 18, kFor = 19, kBranch = 20, kPutBit = 21, kSwap = 22,
             kGetBit = 23, kByteOperator = 24, kByteUnary = 25, kStep = 26,
             // bit destinations
             kBitAssign = 27,
             // one-byte element destinations
             kElementAssign = 28,
             // words held in arrays
             kArrayWordAssign = 29,
             // PULSIN, PULSOUT, PWM, COUNT, RCTIME, ANALOGIN
             kPulses = 30,
             // SEROUT, SERIN, FREQOUT, SOUND
             kSerialTones = 31,
             // SHIFTOUT, SHIFTIN, I2C, 1-Wire
             kBuses = 32,
             // rows added after these go here, each one more than the last
             kDjnz = 33,
             // GET and PUT between an array and variables, elements, constants and texts
             kGetPut = 34,
             // READ and READINC of a DATA or WDATA table
             kRead = 35,
             // STR and HEXSTR into an array
             kStr = 36,
};

struct Env {
  const Program* prog = nullptr;
  std::vector<Obj> objs;
  std::map<std::string, Sym> globals;
  std::vector<std::map<std::string, Sym>> frames;
  std::optional<int> w;
  std::array<std::optional<int>, 5> params{};
  std::map<std::pair<int, int>, int> controls;
  bool defined = true;
  std::string why;
  int depth = 0;

  void undefined(const std::string& reason) {
    if (defined) why = reason;
    defined = false;
  }
  const Sym* find(const std::string& name) {
    std::string u = Upper(name);
    if (!frames.empty()) {
      auto it = frames.back().find(u);
      if (it != frames.back().end()) return &it->second;
    }
    auto it = globals.find(u);
    return it == globals.end() ? nullptr : &it->second;
  }
  void clobber() {
    w.reset();
    params.fill(std::nullopt);
  }
};


long ParseNumber(const std::string& t, bool& ok);
Operand Parse(const std::string& text);
int ParamIndex(const std::string& name);
// A mode register's port and MODE value, or (-1, 0).
std::pair<int, int> ModeRegister(const std::string& name, bool big);
std::string JoinArgs(const std::vector<std::string>& w, std::size_t from);
void RunStatements(Env& e, const std::vector<Stmt>& body);
// A value biased toward the boundaries.
long BoundaryValue(Rng& rng, bool wide);

// The evaluator steps and renderers of the table's rows.
void EvalCopy(Env& e, const Stmt& s);
std::string RenderCopy(const Stmt& s);
void EvalCall(Env& e, const Stmt& s);
std::string RenderCall(const Stmt& s);
void EvalFuncAssign(Env& e, const Stmt& s);
std::string RenderFuncAssign(const Stmt& s);
void EvalNothing(Env&, const Stmt&);
void EvalBank(Env& e, const Stmt&);
std::string RenderNop(const Stmt&);
std::string RenderBank(const Stmt&);
// PUTBIT v, b, x and SWAP a [, b] on byte variables.
void EvalPutBit(Env& e, const Stmt& s);
std::string RenderPutBit(const Stmt& s);
void EvalSwap(Env& e, const Stmt& s);
std::string RenderSwap(const Stmt& s);
void EvalGetBit(Env& e, const Stmt& s);
std::string RenderGetBit(const Stmt& s);
std::string RenderRem(const Stmt& s);
// words: the seed, then the result if any.
void EvalRandom(Env& e, const Stmt& s);
std::string RenderRandom(const Stmt& s);
// words: the index (or the value sought), the list values, the target.
void EvalLookup(Env& e, const Stmt& s);
void EvalLookdown(Env& e, const Stmt& s);
std::string RenderLookup(const Stmt& s);
std::string RenderLookdown(const Stmt& s);
// IF: words form ("B" a block with ELSE, "J" a jump to a label, "G" a jump by THEN GOTO), the
// left operand (a "~" before it negates the condition), the operator ("" for a bare operand),
// the right operand, the copy of the true branch (dst, src), of the false branch, a label
// number.
void EvalIf(Env& e, const Stmt& s);
std::string RenderIf(const Stmt& s);
// DO ... LOOP: words form ("WT"/"UT" DO WHILE/UNTIL, "WB"/"UB" LOOP WHILE/UNTIL, "N" LOOP NEVER,
// "X" a plain loop left by EXIT), the counter, the operator and the limit of the test, the
// body's copy (dst, src), the counter value at which IF ... THEN EXIT leaves ("" for none). The
// body copies, then steps the counter with an assembler INC, then may EXIT.
void EvalDo(Env& e, const Stmt& s);
std::string RenderDo(const Stmt& s);
// The unsigned relation a op b.
bool Relation(const std::string& op, long a, long b);
// The device statements: a keyword and its operand words, rendered joined by blanks.
void EvalPin(Env& e, const Stmt& s);
void EvalPause(Env& e, const Stmt& s);
void EvalPortMode(Env& e, const Stmt& s);
void EvalCompare(Env& e, const Stmt& s);
void EvalTimer(Env& e, const Stmt& s);
std::string RenderWords(const Stmt& s);
void EvalWordAssign(Env& e, const Stmt& s);
void EvalByteOperator(Env& e, const Stmt& s);
std::string RenderByteOperator(const Stmt& s);
void EvalByteUnary(Env& e, const Stmt& s);
std::string RenderByteUnary(const Stmt& s);
void EvalStep(Env& e, const Stmt& s);
std::string RenderStep(const Stmt& s);
std::string RenderWordAssign(const Stmt& s);
void EvalFor(Env& e, const Stmt& s);
std::string RenderFor(const Stmt& s);
void EvalBranch(Env& e, const Stmt& s);
std::string RenderBranch(const Stmt& s);
// DJNZ v, label closing a loop: words v, a label number, the body's copy (dst, src), then the
// start value that a line before the loop gives v.
void EvalDjnz(Env& e, const Stmt& s);
std::string RenderDjnz(const Stmt& s);

// GET and PUT: words "GET" or "PUT", the array operand that FSR starts at (an array, an element),
// then the targets or values in order.
void EvalGetPut(Env& e, const Stmt& s);
std::string RenderGetPut(const Stmt& s);

// READ and READINC: words the keyword, a label number, the offset ("" for none; a byte or word
// variable, or a constant), the value a line before gives an offset variable, "DATA" or "WDATA",
// the count of table values, the values, then the targets.
void EvalRead(Env& e, const Stmt& s);
std::string RenderRead(const Stmt& s);

// STR and HEXSTR: words the keyword, the array operand, the value, the mode ("" for none).
void EvalStr(Env& e, const Stmt& s);
std::string RenderStr(const Stmt& s);

// Each family's own rows (declarations of its producer's evaluator and renderer):
// --- bit destinations
// words: the form ("C" x = a, "O" x = a op b, "F" x = F args), x, the global bit that receives
// x's value when x is a bit of a local ("" otherwise: x is then reset to 0, since the evaluator
// keeps no locals), then a; a, op, b; or F and its arguments.
void EvalBitAssign(Env& e, const Stmt& s);
std::string RenderBitAssign(const Stmt& s);
// A call of a routine (its arguments, body and RETURN values); defined with the evaluator.
void Call(Env& e, const std::string& name, const std::vector<std::string>& args);
// --- one-byte element destinations
// words: "C" x a (x = a), "O" x a op b (x = a op b), "U" x ABS/SGN a or "F" x F args (a
// function's result), x an array element.
void EvalElementAssign(Env& e, const Stmt& s);
std::string RenderElementAssign(const Stmt& s);
// --- words held in arrays
// An assignment to an array's first two bytes, as a word assignment (the words of EvalWordAssign).
void EvalArrayWordAssign(Env& e, const Stmt& s);
// --- PULSIN, PULSOUT, PWM, COUNT, RCTIME, ANALOGIN
// words: the line before, the statement, the variable written, "B" or "W", the value written.
void EvalPulses(Env& e, const Stmt& s);
std::string RenderPulses(const Stmt& s);
// --- SEROUT, SERIN, FREQOUT, SOUND
// SEROUT, SERIN (with a time-out that runs out), FREQOUT and SOUND: they change no variable.
void EvalSerialTones(Env& e, const Stmt& s);
// --- SHIFTOUT, SHIFTIN, I2C, 1-Wire
// words: the keyword and its operands; SHIFTOUT and SHIFTIN carry their bit count and speed
// ("" when absent), SHIFTIN then the level its data pin is latched at on the line before.
bool ProduceBuses(GenCtx& g, std::vector<Stmt>& out);
void EvalBuses(Env& e, const Stmt& s);
std::string RenderBuses(const Stmt& s);

// A CON expression, left to right, with the values of the names it uses.
std::optional<long> EvalExpression(const std::string& text,
                                   const std::function<std::optional<long>(const std::string&)>& name);

}  // namespace vgen::detail
