// CompilerState: every piece of state shared between lines and between statement compilers.
// One instance per run, passed by reference; a test makes a fresh one to compile in isolation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/operands.hpp"
#include "core/platform.hpp"
#include "core/text.hpp"

namespace vortel {

inline constexpr int kMaxWords = 127;       // words of a line
inline constexpr int kCommentSlot = 128;    // ParamText entry holding the comment
inline constexpr int kMaxSymbols = 1024;
inline constexpr int kMaxChunks = 257;
inline constexpr int kMaxTextSubstitutions = 100;
inline constexpr int kMaxSubs = 126;
inline constexpr int kMaxUses = 126;
inline constexpr int kMaxTasks = 29;
inline constexpr int kMaxDefines = 512;
inline constexpr int kMaxCondDepth = 32;
inline constexpr int kMaxLoadDepth = 32;
// LOAD and INCLUDE: files that LOAD each other several times would multiply the work at every
// level; no run compiles more loaded files than this.
inline constexpr int kMaxLoadsPerRun = 1024;
inline constexpr int kMaxExitLabels = 127;

// The chip the program is for; the SX28L compiles as the SX28. The small chips (SX18, SX20,
// SX28) bank RAM with BANK and cannot change an interrupt's return context; the big ones (SX48,
// SX52) bank through FSR.
enum class DeviceKind : std::uint8_t { kSX18 = 0, kSX20 = 1, kSX28 = 2, kSX48 = 3, kSX52 = 4 };
constexpr bool IsSmallDevice(DeviceKind k) { return k < DeviceKind::kSX48; }
constexpr bool IsBigDevice(DeviceKind k) { return !IsSmallDevice(k); }

// The symbols, the device and the RAM that is still free.
struct SymbolTable {
  DeviceKind Device = DeviceKind::kSX18;
  // Every symbol ever made stays alive to the end of the run, so state that still points at a
  // symbol dropped at a body's end never dangles.
  std::vector<std::unique_ptr<Operand>> Storage;
  std::vector<Operand*> List;  // the symbols in declaration order; SymbolCount = List.size()
  // Upper-cased full name -> positions in List, newest last.
  std::unordered_map<std::string, std::vector<int>, NoCaseHash, NoCaseEqual> Index;
  // The first characters (a letter in both cases) of every name ever indexed: a word that starts
  // with another (an operator, a comma) is no symbol, without a look-up.
  std::array<bool, 256> IndexedFirst{};
  int SavedSymbolCount = 0;
  Operand* CurrentBank = nullptr;
  std::array<std::uint8_t, 256> RamFree{};
  std::vector<RamChunk> BankChunk;  // ChunkCount = BankChunk.size()
  std::int32_t GlobalBitByte = 0;
  std::int32_t GlobalBitIndex = 0;
  std::int32_t LocalBitsOffset = 0;
  std::int32_t LocalBitIndex = 0;

  int SymbolCount() const { return static_cast<int>(List.size()); }
};

struct TextSubstitution {
  std::string Name;  // at most 32 characters
  std::string Text;  // at most 128 characters
};

struct SubEntry {
  std::string Name;  // upper-cased, at most 32 characters
  std::uint8_t IsFunc = 0;
  std::int32_t ResultBytes = 1;
  std::int32_t MinArgs = 0;
  std::int32_t MaxArgs = 4;
  std::uint8_t Used = 0;
  std::uint8_t FuncType = 0;                 // 0 not given, 1 BYTE, 2 WORD
  std::array<std::uint8_t, 6> ArgType{};     // entries 1..5 used
};

struct TaskEntry {
  std::string Name;  // upper-cased, at most 32 characters
  std::uint8_t Used = 0;
};

struct ExitLabel {
  std::string Label;
  bool Used = false;
};

// One open block of IF, DO or FOR: the blocks nest on one stack in source order. IF and ELSEIF
// blocks of one chain share the chain base's "__ENDIF_" label. A FOR block's label is its loop
// number; its record (control, end, step) is on ForStack.
enum class BlockKind : std::uint8_t { kIf, kDo, kFor };
struct OpenBlock {
  BlockKind Kind = BlockKind::kIf;
  std::int32_t Label = 0;  // n of "__ELSE_" n / "__ENDIF_" n, or of "__DO_" n / "__LOOP_" n
  bool ElseDone = false;   // IF: an ELSE or ELSEIF has placed "__ELSE_" n
  bool Chained = false;    // IF: opened by ELSEIF, so the chain goes on below it
  bool CondFlag = false;   // DO: opened by DO WHILE a op b
};

// One open FOR loop. The record keeps its own copies of the control, the end and the step, so
// they outlive the line that made them and the line keeps what it made.
struct ForRecord {
  std::string ControlText;  // the control variable's text, for "FOR WITHOUT NEXT"
  Operand Var{};            // word or byte variable, or array operand (one byte or a 16-bit value)
  Operand End{};
  Operand Step{};           // its magnitude; StepUp gives the direction
  bool StepUp = true;
  std::string LabelSuffix{};  // "_" + name + "_" + loop number, the tail of both loop labels
  std::int32_t Number = 0;    // the loop number, the label of its entry on Blocks
};

// --- State owned by the rooms. Each room reads and writes only its own part (and the shared
// parts above); a new statement adds its fields to its room's part, not to CompilerState. ---

// program/: the SUB, FUNC, TASK or interrupt body that is open.
struct BodyState {
  bool InSub = false;           // a SUB, FUNC, TASK or interrupt body is open
  bool InFunc = false;
  bool InTask = false;
  bool InInterruptSub = false;
  bool ReturnSeen = false;      // a RETURN (or RETURNINT) was compiled in the open body
  std::int32_t LocalBytes = 0;  // stack bytes the open body's locals take
  std::uint8_t FuncTypeByte = 0;
  std::int32_t StackSize = 0;
  bool StackDeclared = false;
};

// program/: the task kernel.
struct TaskState {
  bool TasksDeclared = false;
  std::int32_t TaskSlots = 0;
  bool TasksInitDone = false;
  std::int32_t TaskInterval = 0;
};

// flow/: where control can go. The open loops sit on ExitLabels, innermost last: the stack that
// IF, DO, FOR and the bodies will share as one entry per open block (its kind, its labels,
// whether its exit label was used).
struct FlowState {
  // Set after an unconditional jump or return, cleared at a label (or any line a jump can
  // reach): the end of a body needs its own return only while this is false.
  bool Unreachable = false;
  std::vector<ExitLabel> ExitLabels;  // ExitLabelDepth = ExitLabels.size()
  std::vector<ForRecord> ForStack;    // ForDepth = ForStack.size()
  std::int32_t ForLabelCounter = 0;   // the number of the last FOR loop opened
  std::vector<OpenBlock> Blocks;      // open IF and DO blocks, innermost last
  std::int32_t IfLabelCounter = 0;    // the last "__ELSE_"/"__ENDIF_" number given in the run
  std::int32_t DoLabelCounter = 0;    // the last "__DO_"/"__LOOP_" number given in the run
};

// The six configuration bytes of each port in PortConfig, in their order.
enum PortByte : std::uint8_t { kTris = 0, kPullUp = 1, kLevel = 2, kSchmitt = 3, kWakeEnable = 4, kWakeEdge = 5 };

struct CompilerState {
  CompilerState() = default;
  explicit CompilerState(bool captureConsole) : Console(captureConsole) {}
  CompilerState(const CompilerState&) = delete;
  CompilerState& operator=(const CompilerState&) = delete;

  // --- run settings (driver) ---
  std::uint8_t ConsoleMode = 0;  // 0 normal, 1 brief, 2 quiet
  bool PauseAtEnd = false;
  bool NoSourceComments = false;
  std::string OutputDir;
  std::string SourceDir;
  std::string BaseName;
  std::string ProgramFolder;     // folder of the executable, where INVALID.TXT lives
  std::string StartFolder;       // current folder when the run began
  platform::TextWriter OutFile;
  platform::TextWriter ErrFile;
  platform::Console Console;

  // --- counters and the current line ---
  std::int32_t LineNo = 0;
  std::int32_t LinesRead = 0;
  std::int32_t LinesGenerated = 0;
  std::int32_t ErrorCount = 0;
  std::int32_t WarningCount = 0;
  std::int32_t ErrorLine = -1;
  std::string SourceLine;
  std::string LineBuf;
  std::string CurrentSourceFile;
  bool AsmBlock = false;
  // --- LOAD and INCLUDE ---
  int LoadDepth = 0;  // files nested by LOAD below the main source
  int LoadCount = 0;  // files compiled by LOAD so far in the run

  // --- the word table of the current line ---
  int ParamCount = 0;
  // The highest slot below the comment slot that the current line may have written (see
  // MarkWordUsed): the next line resets the table only that far.
  int WordSlotsUsed = 0;
  // The placeholder the slots beyond WordSlotsUsed point at; when Temp is another, the next reset
  // visits every slot.
  const Operand* WordTableTemp = nullptr;
  std::array<std::string, 129> ParamText;
  std::array<std::string, 129> ParamPrefix;
  std::array<Operand*, 129> Operands{};
  std::array<std::uint8_t, 129> OperandOwned{};
  // Operands made for the current line; released together at its end.
  std::vector<std::unique_ptr<Operand>> LineOperands;
  Operand* Temp = nullptr;  // the current file's placeholder for unknown words

  // --- symbols and name tables ---
  SymbolTable Symbols;
  // The reserved-word files read so far, by path: how many of a file's lines spell each name.
  std::unordered_map<std::string, std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual>>
      ReservedNameFiles;
  std::vector<TextSubstitution> TextSubstitutions;
  std::vector<SubEntry> SubTable;        // SubCount = SubTable.size()
  std::vector<TaskEntry> TaskTable;      // TaskCount = TaskTable.size()
  std::vector<std::string> UsesList;     // UsesCount = UsesList.size()
  std::vector<std::string> DefineTable;  // DefineCount = DefineTable.size()

  // --- conditional compilation ---
  bool CondActive = true;
  int CondDepth = 0;
  std::array<std::uint8_t, kMaxCondDepth + 1> CondSaved{};      // CondActive before each level
  std::array<std::uint8_t, kMaxCondDepth + 1> CondElseState{};  // per level: CondActive after $ELSE
  bool AutoPage = true;
  std::string JumpPrefix = "@";

  // --- device and clock ---
  std::int64_t Freq = 50000000;
  double I2CSpeed = 1.0;  // the I2C speed factor: the bus delay is 5 microseconds divided by it
  bool FreqSet = false;
  std::int64_t ClockFreq = 0;
  bool InternalOscUsed = false;
  // Device profiles: the bank constant that each DEVICE line makes for symbols.CurrentBank. It
  // is no symbol; it lives here to the end of the run, so CurrentBank never dangles, not even
  // after a second DEVICE line.
  std::vector<std::unique_ptr<Operand>> BankConstants;

  // --- ports: direction, pull-up, level, Schmitt, wake-up enable, wake-up edge, for RA..RE ---
  std::array<std::array<std::uint8_t, 6>, 5> PortConfig = [] {
    std::array<std::array<std::uint8_t, 6>, 5> p{};
    for (auto& port : p) port.fill(0xFF);
    return p;
  }();

  // --- program structure ---
  bool ProgramSeen = false;
  bool InterruptSeen = false;
  bool NoIntSave = false;
  std::int32_t IntOption = 0;
  std::int32_t IntCount = 0;
  // SERIN's automatic time-out labels made so far in the run ("TimeOut_" + the number).
  std::int32_t TimeOutLabelCounter = 0;

  // --- the rooms' own parts ---
  BodyState Body;
  TaskState Tasks;
  FlowState Flow;

  int ForDepth() const { return static_cast<int>(Flow.ForStack.size()); }
  bool IsSmallDevice() const { return vortel::IsSmallDevice(Symbols.Device); }
  bool IsBigDevice() const { return vortel::IsBigDevice(Symbols.Device); }
};

}  // namespace vortel
