/*
 * Configures the compiler for one of five chips from constant tables: it fills the symbol table,
 * the RAM map and the current bank, and writes the matching EQU lines to the output. Each
 * Configure function picks a profile row, and ApplyProfile then runs the same steps in a fixed
 * order: device lines, bank and RAM, then the symbols group by group. Chip differences sit in the
 * DeviceFamily records, with the big flag choosing between two forms where data is not enough.
 * Where a name is needed on both sides, the code adds a symbol and calls Define with the same
 * address, so the two must be changed together.
 */
#include "core/devices.hpp"

#include <string>

#include "core/name_tables.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// ---------------------------------------------------------------------------------------------
// The tables

constexpr ModeRegisterRow kSmallModeRegisters[] = {
    {"PLP_A", 'A', "!RA", "", "$0E"},      {"PLP_B", 'B', "!RB", "", "$0E"},
    {"PLP_C", 'C', "!RC", "", "$0E"},      {"LVL_A", 'A', "!RA", "", "$0D"},
    {"LVL_B", 'B', "!RB", "", "$0D"},      {"LVL_C", 'C', "!RC", "", "$0D"},
    {"ST_B", 'B', "!RB", "", "$0C"},       {"ST_C", 'C', "!RC", "", "$0C"},
    {"WKEN_B", 'B', "!RB", "", "$0B"},     {"WKED_B", 'B', "!RB", "", "$0A"},
    {"WKPND_B", 'B', "!RB", "$09", "$09"}, {"CMP_B", 'B', "!RB", "$08", "$08"},
};

// TRIS_A to TRIS_E are ordinary mode registers here, because AddDirectionRegisters adds no
// per-port shadows for the big chips. The last field may be empty too, as in T1CPH, which has a
// read mode but no write mode.
constexpr ModeRegisterRow kBigModeRegisters[] = {
    {"TRIS_A", 'A', "!RA", "$0F", "$1F"},   {"TRIS_B", 'B', "!RB", "$0F", "$1F"},
    {"TRIS_C", 'C', "!RC", "$0F", "$1F"},   {"TRIS_D", 'D', "!RD", "$0F", "$1F"},
    {"TRIS_E", 'E', "!RE", "$0F", "$1F"},   {"PLP_A", 'A', "!RA", "$0E", "$1E"},
    {"PLP_B", 'B', "!RB", "$0E", "$1E"},    {"PLP_C", 'C', "!RC", "$0E", "$1E"},
    {"PLP_D", 'D', "!RD", "$0E", "$1E"},    {"PLP_E", 'E', "!RE", "$0E", "$1E"},
    {"LVL_A", 'A', "!RA", "$0D", "$1D"},    {"LVL_B", 'B', "!RB", "$0D", "$1D"},
    {"LVL_C", 'C', "!RC", "$0D", "$1D"},    {"LVL_D", 'D', "!RD", "$0D", "$1D"},
    {"LVL_E", 'E', "!RE", "$0D", "$1D"},    {"ST_B", 'B', "!RB", "$0C", "$1C"},
    {"ST_C", 'C', "!RC", "$0C", "$1C"},     {"ST_D", 'D', "!RD", "$0C", "$1C"},
    {"ST_E", 'E', "!RE", "$0C", "$1C"},     {"WKEN_B", 'B', "!RB", "$0B", "$1B"},
    {"WKED_B", 'B', "!RB", "$0A", "$1A"},   {"WKPND_B", 'B', "!RB", "$19", "$19"},
    {"CMP_B", 'B', "!RB", "$18", "$18"},    {"T1CNTA", 'B', "!RB", "$07", "$17"},
    {"T2CNTA", 'C', "!RC", "$07", "$17"},   {"T1CNTB", 'B', "!RB", "$06", "$16"},
    {"T2CNTB", 'C', "!RC", "$06", "$16"},   {"T1R1CMH", 'B', "!RB", "$05", "$15"},
    {"T2R1CMH", 'C', "!RC", "$05", "$15"},  {"T1R1CML", 'B', "!RB", "$04", "$14"},
    {"T2R1CML", 'C', "!RC", "$04", "$14"},  {"T1R2CMH", 'B', "!RB", "$03", "$13"},
    {"T2R2CMH", 'C', "!RC", "$03", "$13"},  {"T1R2CML", 'B', "!RB", "$02", "$12"},
    {"T2R2CML", 'C', "!RC", "$02", "$12"},  {"T1CPH", 'B', "!RB", "$01", ""},
    {"T2CPH", 'C', "!RC", "$01", ""},       {"T1CPL", 'B', "!RB", "$00", ""},
    {"T2CPL", 'C', "!RC", "$00", ""},
};

// Every device ends its mode registers with these.
constexpr ModeRegisterRow kCommonModeRegisters[] = {
    {"MODE", '\0', "M", "", ""},
    {"M", '\0', "M", "", ""},
    {"OPTION", '\0', "!OPTION", "", ""},
};

// The address is that of the low byte port: RBC at $06 covers RB at $06 and RC at $07, in step
// with the 5 + index numbering in AddSpecialRegisters. The SX18/SX20 family has no port C and so
// passes an empty list.
constexpr WordPortRow kSX28WordPorts[] = {{"RBC", 0x06}};
constexpr WordPortRow kBigWordPorts[] = {{"RBC", 0x06}, {"RCD", 0x07}, {"RDE", 0x08}};

// Fills the slots of the eight-entry array that hold no RAM. Positions matter: the single run of
// the big chips sits at index 1, so their chunkCount is 2 and this empty entry is copied at index
// 0.
constexpr RamChunk kNoChunk{0, 0};

// The addresses interlock. Ports A and B take $05-$06, the five work registers start at $07, and
// free RAM starts at $07 + 5 = $0C. At the top, the 8-byte run from $F0 ends at $F7, the 6-byte
// save area fills $F8-$FD, and the shadows TRIS_A and TRIS_B take $FE and $FF.
constexpr DeviceFamily kSX18SX20Family{
    false, true, 0x00, 0x0C,
    {{{0x30, 16}, {0x50, 16}, {0x70, 16}, {0x90, 16}, {0xB0, 16}, {0xD0, 16}, {0xF0, 8}, kNoChunk}},
    8, 0x07, {}, "AB", 0xF8, 0xFE, false, kSmallModeRegisters};

// One more port moves both ends by a byte: work registers start at $08 and free RAM at $0D, while
// the top run shrinks to 7 bytes, the save area becomes $F7-$FC and three shadows fill $FD-$FF.
constexpr DeviceFamily kSX28Family{
    false, true, 0x00, 0x0D,
    {{{0x30, 16}, {0x50, 16}, {0x70, 16}, {0x90, 16}, {0xB0, 16}, {0xD0, 16}, {0xF0, 7}, kNoChunk}},
    8, 0x08, kSX28WordPorts, "ABC", 0xF7, 0xFD, true, kSmallModeRegisters};

// The interrupt handler saves M and the work registers through IND at $F9-$FE, between the
// banked RAM that variables get and TRIS_X.
constexpr DeviceFamily kSX48SX52Family{
    true, false, 0x10, 0x0F,
    {{kNoChunk, {0x20, 217}, kNoChunk, kNoChunk, kNoChunk, kNoChunk, kNoChunk, kNoChunk}},
    2, 0x0A, kBigWordPorts, "ABCDE", 0xF9, 0xFF, false, kBigModeRegisters};

// By DeviceKind.
constexpr DeviceProfile kProfiles[] = {
    {DeviceKind::kSX18, "SX18", &kSX18SX20Family},
    {DeviceKind::kSX20, "SX20", &kSX18SX20Family},
    {DeviceKind::kSX28, "SX28", &kSX28Family},
    {DeviceKind::kSX48, "SX48", &kSX48SX52Family},
    {DeviceKind::kSX52, "SX52", &kSX48SX52Family},
};

// Paired by index with kShiftValues. AddShiftConstants loops over the length of this list, so a
// name added here needs its value at the same position there.
constexpr std::string_view kShiftConstants[] = {"LSBFIRST", "MSBFIRST", "MSBPRE",
                                                "LSBPRE",   "MSBPOST",  "LSBPOST"};
constexpr std::int32_t kShiftValues[] = {0, 1, 0, 1, 2, 3};

// STATUS and its bits, as the generated code names them.
struct StatusBitRow {
  std::string_view name;
  std::int32_t bit;
};
constexpr StatusBitRow kStatusBits[] = {{"PA2", 7}, {"PA1", 6}, {"PA0", 5}, {"_TO", 4},
                                        {"PD", 3},  {"Z", 2},   {"DC", 1},  {"C", 0}};

// ---------------------------------------------------------------------------------------------
// Building the device section

// A line of the system definitions: the name in a field of 17, "EQU", two blanks, the value.
void Define(CompilerState& st, std::string_view name, std::string_view value) {
  // The longest names defined here, such as __WREMAINDER_LSB, have 16 characters, so a field of 17
  // still leaves a blank before EQU.
  std::string line = PadRight(name, 17);
  line += "EQU  ";
  line += value;
  WriteRawLine(st, line);
}

// A word (name) with its halves name_LSB and name_MSB.
void AddWordWithHalves(CompilerState& st, const std::string& name, std::int32_t address) {
  AddWordVarSymbol(st, name, address);
  AddByteVarSymbol(st, name + "_LSB", address);
  AddByteVarSymbol(st, name + "_MSB", address + 1);
}

// The values are text rather than numbers, so that AddRemainders can pass names such as __PARAM1
// where the other callers pass hex addresses.
void DefineWordWithHalves(CompilerState& st, const std::string& name, const std::string& value,
                          const std::string& lsb, const std::string& msb) {
  Define(st, name, value);
  Define(st, name + "_LSB", lsb);
  Define(st, name + "_MSB", msb);
}

void SetUpRam(CompilerState& st, const DeviceFamily& f) {
  SymbolTable& t = st.Symbols;
  t.RamFree.fill(0);
  // RamFree is indexed by address, and 1 marks a free byte. On the SX28 this marks $0D to $1F, 19
  // bytes; everything below stays 0, which keeps variables off the ports and work registers.
  for (std::int32_t a = f.ramLow; a <= 0x1F; ++a) t.RamFree[static_cast<std::size_t>(a)] = 1;
  // The entries the profile names are set; the list is as long as the profile says.
  t.BankChunk.resize(static_cast<std::size_t>(f.chunkCount));
  for (int i = 0; i < f.chunkCount; ++i) t.BankChunk[static_cast<std::size_t>(i)] = f.chunks[static_cast<std::size_t>(i)];
  t.GlobalBitByte = 0;
  t.GlobalBitIndex = 0;
}

void SetBank(CompilerState& st, std::int32_t bank) {
  st.BankConstants.push_back(std::make_unique<Operand>());
  // BankConstants owns the operand and CurrentBank only points to it. Each operand has its own
  // heap allocation, so the pointer stays valid when the container grows.
  Operand* c = st.BankConstants.back().get();
  InitConstant(*c, HexText(bank), bank, 0);
  st.Symbols.CurrentBank = c;
}

// Five bytes carry all these names, so they overlap on purpose. With param1 at $08, __PARAM1 to
// __PARAM5 are $08-$0C, and writing one name changes the others at that address.
void AddWorkRegisters(CompilerState& st, const DeviceFamily& f) {
  const std::int32_t p1 = f.param1;
  for (int i = 0; i < 5; ++i) {
    std::string name = "__PARAM" + IntText(i + 1);
    AddByteVarSymbol(st, name, p1 + i);
    Define(st, name, HexText(p1 + i));
  }
  // Shares its byte with __PARAM5, so the two cannot hold separate values at the same time.
  AddByteVarSymbol(st, "__PARAMCNT", p1 + 4);
  Define(st, "__PARAMCNT", HexText(p1 + 4));
  // Each word starts one byte after the previous one: from $08, __WPARAM12 covers $08-$09 and
  // __WPARAM23 covers $09-$0A, so neighbouring words share a byte.
  for (int i = 0; i < 4; ++i) {
    std::string name = "__WPARAM" + IntText(i + 1) + IntText(i + 2);
    AddWordWithHalves(st, name, p1 + i);
    DefineWordWithHalves(st, name, HexText(p1 + i), HexText(p1 + i), HexText(p1 + i + 1));
  }
}

void AddDirectionRegisters(CompilerState& st, const DeviceFamily& f) {
  if (f.big) {
    // The big chips get a single TRIS_X byte at $FF. Their TRIS symbols for each port come later,
    // from kBigModeRegisters.
    AddArraySymbol(st, "TRIS_X", f.firstTris, 1);
    AddConstSymbol(st, "__TRIS", f.firstTris);
    AddConstSymbol(st, "__INTPARAMFSR", f.intParamFsr);
    Define(st, "TRIS_X", HexText(f.firstTris));
    Define(st, "__TRIS", HexText(f.firstTris));
    Define(st, "__INTPARAMFSR", HexText(f.intParamFsr));
    return;
  }
  AddArraySymbol(st, "__INTPARAMFSR", f.intParamFsr, 6);
  Define(st, "__INTPARAMFSR", HexText(f.intParamFsr));
  // Shadows follow the order of the port letters from firstTris: on the SX28, TRIS_A is $FD,
  // TRIS_B $FE and TRIS_C $FF. The last one must not pass $FF.
  std::int32_t address = f.firstTris;
  for (char letter : f.ports) {
    std::string shadow = std::string("TRIS_") + letter;
    std::string constant = std::string("__TRIS") + letter;
    AddPortShadowSymbol(st, shadow, address, std::string("!R") + letter, "", "$0F");
    AddConstSymbol(st, constant, address);
    Define(st, constant, HexText(address));
    Define(st, shadow, HexText(address));
    ++address;
  }
}

void AddRemainders(CompilerState& st, const DeviceFamily& f) {
  const std::int32_t p1 = f.param1;
  // The remainder has no storage of its own: it is another name for __PARAM1, and its word form
  // covers __PARAM1 and __PARAM2.
  AddByteVarSymbol(st, "__REMAINDER", p1);
  AddWordWithHalves(st, "__WREMAINDER", p1);
  // The big chips name the work registers; the small ones give their addresses.
  std::string first = f.big ? "__PARAM1" : HexText(p1);
  std::string second = f.big ? "__PARAM2" : HexText(p1 + 1);
  Define(st, "__REMAINDER", first);
  DefineWordWithHalves(st, "__WREMAINDER", first, first, second);
}

void AddShiftConstants(CompilerState& st, const DeviceFamily& f) {
  WriteRawLine(st, "");
  WriteRawLine(st, "; Define ShiftIn & ShiftOut Constants");
  for (std::size_t i = 0; i < std::size(kShiftConstants); ++i) {
    AddConstSymbol(st, std::string(kShiftConstants[i]), kShiftValues[i]);
    Define(st, kShiftConstants[i], IntText(kShiftValues[i]));
  }
  AddConstSymbol(st, "__DEFAULT", f.defaultBank);
  if (f.blankBeforeDefault) WriteRawLine(st, "");
  Define(st, "__DEFAULT", PadRight(HexText(f.defaultBank), 11) + "; Default Bank Value");
  // Only this status bit gets an EQU line; AddSpecialRegisters adds the symbols for all eight bits
  // without writing text.
  Define(st, "_TO", PadRight("TO", 11) + "; _TO is an alias for the TimeOut status bit");
  WriteRawLine(st, "");
}

void AddSpecialRegisters(CompilerState& st, const DeviceFamily& f) {
  AddByteVarSymbol(st, "IND", 0);
  AddByteVarSymbol(st, "RTCC", 1);
  AddByteVarSymbol(st, "PC", 2);
  AddByteVarSymbol(st, "STATUS", 3);
  for (const StatusBitRow& b : kStatusBits) AddBitVarSymbol(st, std::string(b.name), "STATUS", 3, b.bit);
  AddByteVarSymbol(st, "FSR", 4);
  // Port addresses follow the letter's position: A is 5, B is 6, and on the big chips E is 9. The
  // letters in ports must therefore stay in order and without gaps.
  for (std::size_t i = 0; i < f.ports.size(); ++i) {
    AddByteVarSymbol(st, std::string("PORT") + f.ports[i], 5 + static_cast<std::int32_t>(i));
  }
  for (std::size_t i = 0; i < f.ports.size(); ++i) {
    AddByteVarSymbol(st, std::string("R") + f.ports[i], 5 + static_cast<std::int32_t>(i));
  }
}

void AddModeRegisters(CompilerState& st, const DeviceFamily& f,
                      std::span<const ModeRegisterRow> rows) {
  for (const ModeRegisterRow& r : rows) {
    // Lets one table serve several chips: on the SX18 and SX20, with ports "AB", the rows PLP_C,
    // LVL_C and ST_C are dropped. Rows with no port letter pass for every chip.
    if (r.port != '\0' && f.ports.find(r.port) == std::string_view::npos) continue;
    AddModeRegisterSymbol(st, std::string(r.name), std::string(r.portText), std::string(r.readMode),
                          std::string(r.writeMode));
  }
}

// The template all three profiles follow.
void ApplyProfile(CompilerState& st, const DeviceProfile& p) {
  const DeviceFamily& f = *p.family;
  // Cuts a trailing comment at the first apostrophe. Without one, find returns npos and substr
  // keeps the whole line.
  std::string deviceLine = st.SourceLine.substr(0, st.SourceLine.find('\''));
  EmitLine(st, deviceLine);
  if (f.turboLine) EmitLine(st, "DEVICE TURBO, OPTIONX, STACKX");
  st.Symbols.Device = p.kind;
  AddDefine(st, p.defined, true);
  SetBank(st, f.defaultBank);
  SetUpRam(st, f);

  WriteRawLine(st, "");
  WriteRawLine(st, "  ; DEFINE SYSTEM VARIABLES");
  // The pointer is tested because bankSpread may be set only when a symbol was returned.
  if (Operand* ram = AddArraySymbol(st, "__RAM", 0, 256)) ram->bankSpread = 0;
  Define(st, "__RAM", HexText(0));
  AddByteVarSymbol(st, "W", 0);
  for (const WordPortRow& w : f.wordPorts) {
    std::string name(w.name);
    AddWordWithHalves(st, name, w.address);
    DefineWordWithHalves(st, name, HexText(w.address), HexText(w.address), HexText(w.address + 1));
  }
  // Runs before AddRemainders, whose lines for the big chips refer to __PARAM1 and __PARAM2 by
  // name.
  AddWorkRegisters(st, f);
  AddDirectionRegisters(st, f);
  AddRemainders(st, f);
  AddShiftConstants(st, f);
  AddSpecialRegisters(st, f);
  AddModeRegisters(st, f, f.modeRegisters);
  AddModeRegisters(st, f, kCommonModeRegisters);
}

bool WordTwoIs(const CompilerState& st, std::string_view upper) { return EqualsUpper(st.ParamText[2], upper); }

}  // namespace

const DeviceProfile& DeviceProfileOfKind(DeviceKind kind) {
  // Rows are found by the numeric value of the kind, so kProfiles must keep the order of
  // DeviceKind. A negative value turns into a huge index and also lands on row 0.
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kProfiles) ? kProfiles[i] : kProfiles[0];
}

// Both rows point to the same family, so the choice changes just the device kind and the defined
// name.
void ConfigureDeviceSX18SX20(CompilerState& st) { ApplyProfile(st, kProfiles[WordTwoIs(st, "SX18") ? 0 : 1]); }

void ConfigureDeviceSX28(CompilerState& st) { ApplyProfile(st, kProfiles[2]); }

// Any word other than SX48 selects the SX52 row, so the caller must have checked the chip name
// already.
void ConfigureDeviceSX48SX52(CompilerState& st) { ApplyProfile(st, kProfiles[WordTwoIs(st, "SX48") ? 3 : 4]); }

}  // namespace vortel
