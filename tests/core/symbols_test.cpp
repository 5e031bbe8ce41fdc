// The symbol table (lookup, duplicates, shadowing, capacity), the RAM allocators on the RAM maps
// that the device profiles set up, and the text substitutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

// A state with captured outputs whose pending source line is "src".
struct Table : testing::StatementRig {
  // Error lines end with the pending source line, so a fixed text lets the tests compare whole
  // messages.
  Table() { st.SourceLine = "src"; }
};

// A lookup returns the same pointer that the add call gave. A mere prefix such as "Coun" and the
// empty name find nothing.
TEST(SymbolTable, FindsTheNewestSymbolWhateverTheCase) {
  Table t;
  Operand* count = AddByteVarSymbol(t.st, "Count", 0x10);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(FindSymbol(t.st, "count"), count);
  EXPECT_EQ(FindSymbol(t.st, "COUNT"), count);
  EXPECT_EQ(FindSymbol(t.st, "Coun"), nullptr);
  EXPECT_EQ(FindSymbol(t.st, ""), nullptr);
  EXPECT_EQ(t.st.Symbols.SymbolCount(), 1);
}

// Only the letters are case-blind: characters that differ from each other in the same bit as
// a letter's two cases ("@" and "`", "[" and "{", "_" and DEL) stay different, whatever the
// first character of a name, and words no symbol starts like are not found.
TEST(SymbolTable, OnlyLettersMatchInEitherCase) {
  Table t;
  Operand* at = AddByteVarSymbol(t.st, "X@", 0x10);
  Operand* bracket = AddByteVarSymbol(t.st, "[k", 0x11);
  Operand* under = AddByteVarSymbol(t.st, "_tmp_Value_Long_Name", 0x12);
  Operand* digit = AddByteVarSymbol(t.st, "9lives", 0x13);
  ASSERT_NE(at, nullptr);
  ASSERT_NE(bracket, nullptr);
  ASSERT_NE(under, nullptr);
  ASSERT_NE(digit, nullptr);
  // "@" is $40 and "`" is $60, the same $20 apart as "A" and "a", so folding case by that bit
  // alone would wrongly match them. The two near misses of the long name differ from it only at
  // the end: one in its last letter, one by lacking it.
  const std::pair<std::string, Operand*> cases[] = {
      {"X@", at},         {"x@", at},          {"X`", nullptr},   {"x`", nullptr},
      {"[k", bracket},    {"[K", bracket},     {"{k", nullptr},   {"{K", nullptr},
      {"_TMP_value_long_NAME", under},         {"\x7ftmp_value_long_name", nullptr},
      {"_tmp_value_long_namf", nullptr},       {"_tmp_value_long_nam", nullptr},
      {"9LIVES", digit},  {"9live", nullptr},  {"=", nullptr},    {",", nullptr},
      {"(", nullptr},
  };
  for (const auto& [name, symbol] : cases) EXPECT_EQ(FindSymbol(t.st, name), symbol) << name;
}

// The word looked up is cut to 32 characters, but the stored name is not. A 40-character symbol
// therefore equals neither its own full name nor its first 32 characters.
TEST(SymbolTable, NamesLongerThan32AreNeverFound) {
  Table t;
  const std::string name40 = "A" + std::string(39, 'b');
  ASSERT_NE(AddByteVarSymbol(t.st, name40, 0x10), nullptr);
  EXPECT_EQ(FindSymbol(t.st, name40), nullptr);
  EXPECT_EQ(FindSymbol(t.st, name40.substr(0, 32)), nullptr);
  // Never found, so never a duplicate either.
  EXPECT_NE(AddByteVarSymbol(t.st, name40, 0x11), nullptr);

  const std::string name32(32, 'q');
  Operand* q = AddByteVarSymbol(t.st, name32, 0x12);
  // This word has 39 characters. Its first 32 equal the stored name and the rest plays no part.
  EXPECT_EQ(FindSymbol(t.st, name32 + "ignored"), q);
}

TEST(SymbolTable, ADuplicateIsRefusedWithError2NamingIt) {
  Table t;
  ASSERT_NE(AddByteVarSymbol(t.st, "x", 0x10), nullptr);
  using Adder = Operand* (*)(CompilerState&);
  // Adders that must respect an existing global are listed here. The local integer constants are
  // left out because they may shadow one, but the local float constant may not and is listed.
  const std::pair<const char*, Adder> adders[] = {
      {"byte", [](CompilerState& st) { return AddByteVarSymbol(st, "x", 1); }},
      {"word", [](CompilerState& st) { return AddWordVarSymbol(st, "x", 1); }},
      {"array", [](CompilerState& st) { return AddArraySymbol(st, "x", 1, 2); }},
      {"local", [](CompilerState& st) { return AddLocalSymbol(st, "x", 1, 2); }},
      {"shadow", [](CompilerState& st) { return AddPortShadowSymbol(st, "x", 1, "!RA", "", "$0F"); }},
      {"bit", [](CompilerState& st) { return AddBitVarSymbol(st, "x", "", 1, 2); }},
      {"local bit", [](CompilerState& st) { return AddLocalBitSymbol(st, "x", "", 1, 2); }},
      {"mode", [](CompilerState& st) { return AddModeRegisterSymbol(st, "x", "", "", ""); }},
      {"const", [](CompilerState& st) { return AddConstSymbol(st, "x", 1); }},
      {"word const", [](CompilerState& st) { return AddWordConstSymbol(st, "x", 1); }},
      {"float", [](CompilerState& st) { return AddFloatConstSymbol(st, "x", 1); }},
      {"local float", [](CompilerState& st) { return AddLocalFloatConstSymbol(st, "x", 1); }},
  };
  int errors = 0;
  for (const auto& [what, add] : adders) {
    // Src() keeps growing, so the length before the call marks where the new message starts.
    std::string before = t.Src();
    EXPECT_EQ(add(t.st), nullptr) << what;
    EXPECT_EQ(t.st.ErrorCount, ++errors) << what;
    EXPECT_EQ(t.Src().substr(before.size()), " ERROR  2  DUPLICATE VARIABLE NAME \"x\" ; src\n") << what;
  }
  // Every refused add must leave the table as it was, with just the first x in it.
  EXPECT_EQ(t.st.Symbols.SymbolCount(), 1);
  // The error quotes the name as the declaration wrote it.
  EXPECT_EQ(AddConstSymbol(t.st, "X", 1), nullptr);
  EXPECT_EQ(t.Src().substr(t.Src().rfind(" ERROR")), " ERROR  2  DUPLICATE VARIABLE NAME \"X\" ; src\n");
  // A local integer constant shadows any global, a variable too.
  EXPECT_NE(AddLocalConstSymbol(t.st, "x", 1), nullptr);
  // The first x was a byte variable, so the constant kind shows that the lookup now reaches the
  // local.
  EXPECT_EQ(FindSymbol(t.st, "x")->kind, kConstant);
}

// SaveSymbolCount marks where a body starts and DropLocalSymbols goes back to that mark, so the
// save has to come before the first local is added. Here the count goes from 2 to 4 and back to 2.
TEST(SymbolTable, ALocalConstantShadowsAGlobalUntilTheBodyEnds) {
  Table t;
  Operand* global = AddConstSymbol(t.st, "k", 1);
  Operand* globalWord = AddWordConstSymbol(t.st, "kw", 2);
  SaveSymbolCount(t.st);
  Operand* local = AddLocalConstSymbol(t.st, "K", 10);
  Operand* localWord = AddLocalWordConstSymbol(t.st, "KW", 20);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(localWord, nullptr);
  EXPECT_EQ(local->local, 1);
  // A word constant is told from a byte constant by an element count of 2.
  EXPECT_EQ(localWord->elementCount, 2);
  EXPECT_EQ(FindSymbol(t.st, "k"), local);
  EXPECT_EQ(FindSymbol(t.st, "kw"), localWord);
  // Once the body has its own k, another local k is a duplicate. A global k is refused too,
  // because the name is already taken by the local. The three refusals give three errors.
  EXPECT_EQ(AddLocalConstSymbol(t.st, "k", 11), nullptr);
  EXPECT_EQ(AddLocalFloatConstSymbol(t.st, "k", 11), nullptr);
  EXPECT_EQ(AddConstSymbol(t.st, "k", 12), nullptr);
  EXPECT_EQ(t.st.ErrorCount, 3);
  DropLocalSymbols(t.st);
  EXPECT_EQ(FindSymbol(t.st, "k"), global);
  EXPECT_EQ(FindSymbol(t.st, "kw"), globalWord);
  EXPECT_EQ(t.st.Symbols.SymbolCount(), 2);
  // The dropped symbols stay alive for anything that still points at them.
  EXPECT_EQ(local->value, 10);
  // A new body may declare the name again.
  SaveSymbolCount(t.st);
  EXPECT_NE(AddLocalConstSymbol(t.st, "k", 13), nullptr);
  EXPECT_EQ(FindSymbol(t.st, "k")->value, 13);
}

// Fills the table to its limit, then checks that a global and a local add are both refused. Unlike
// the duplicate error, this message quotes no name.
TEST(SymbolTable, AFullTableRefusesWithError3AndNoWord) {
  Table t;
  for (int i = 0; i < kMaxSymbols; ++i) ASSERT_NE(AddConstSymbol(t.st, "s" + std::to_string(i), i), nullptr) << i;
  EXPECT_EQ(AddByteVarSymbol(t.st, "one_more", 1), nullptr);
  EXPECT_EQ(AddLocalConstSymbol(t.st, "another", 1), nullptr);
  EXPECT_EQ(t.st.Symbols.SymbolCount(), kMaxSymbols);
  EXPECT_EQ(FindSymbol(t.st, "one_more"), nullptr);
  // This needs kMaxSymbols to be above 1023. With a smaller limit the lookup would return null and
  // the test would crash instead of failing.
  EXPECT_EQ(FindSymbol(t.st, "s1023")->value, 1023);
  EXPECT_EQ(t.Src(), " ERROR  3  VARIABLE EXCEED AVAILABLE RAM ; src\n ERROR  3  VARIABLE EXCEED AVAILABLE RAM ; src\n");
}

TEST(SymbolTable, PortAddressesByDevice) {
  Table t;
  const std::pair<std::uint8_t, std::vector<int>> cases[] = {
      {0, {5, 6}}, {1, {5, 6}}, {2, {5, 6, 7}}, {3, {5, 6, 7, 8, 9}}, {4, {5, 6, 7, 8, 9}},
  };
  for (const auto& [kind, ports] : cases) {
    t.st.Symbols.Device = static_cast<DeviceKind>(kind);
    // The range runs past a byte on both sides. An address cut to eight bits would make 261 look
    // like port 5, and this loop would catch it.
    for (int a = -1; a < 300; ++a) {
      bool expected = std::find(ports.begin(), ports.end(), a) != ports.end();
      EXPECT_EQ(IsPortAddress(t.st, a), expected) << int(kind) << " " << a;
    }
    EXPECT_EQ(t.st.IsSmallDevice(), kind < 3);
    EXPECT_EQ(t.st.IsBigDevice(), kind >= 3);
  }
}

// The RAM maps as the device profiles leave them.
void Sx28Map(CompilerState& st) {
  // The low area is the 19 bytes $0D-$1F. Each chunk is the free part of one 16-byte window, and
  // the windows lie $20 apart. The last real one covers $F0-$F6, and an empty chunk closes the
  // list.
  st.Symbols.Device = DeviceKind::kSX28;
  st.Symbols.RamFree.fill(0);
  for (int a = 0x0D; a <= 0x1F; ++a) st.Symbols.RamFree[static_cast<std::size_t>(a)] = 1;
  st.Symbols.BankChunk = {{0x30, 16}, {0x50, 16}, {0x70, 16}, {0x90, 16},
                          {0xB0, 16}, {0xD0, 16}, {0xF0, 7},  {0, 0}};
}

void Sx52Map(CompilerState& st) {
  // The low area is the 17 bytes $0F-$1F. Above it lies a single chunk, $20-$FE, which spans many
  // windows, so the allocators have to find the 16-byte boundaries inside it themselves.
  st.Symbols.Device = DeviceKind::kSX52;
  st.Symbols.RamFree.fill(0);
  for (int a = 0x0F; a <= 0x1F; ++a) st.Symbols.RamFree[static_cast<std::size_t>(a)] = 1;
  st.Symbols.BankChunk = {{0, 0}, {0x20, 223}};
}

using Alloc = bool (*)(CompilerState&, std::int32_t, std::int32_t&);

// Runs one allocator and returns its address. The odd starting value exposes an allocator that
// fails without setting -1 or succeeds without setting an address.
std::int32_t Take(CompilerState& st, Alloc alloc, std::int32_t n) {
  std::int32_t address = 12345;
  bool ok = alloc(st, n, address);
  EXPECT_EQ(ok, address != -1) << n;
  return address;
}

// Shows the chunk list as text, starts and sizes in decimal, so a failed comparison prints the
// whole map. $30 appears as 48.
std::string Chunks(const CompilerState& st) {
  std::string s;
  for (const RamChunk& c : st.Symbols.BankChunk) s += "{" + std::to_string(c.start) + "," + std::to_string(c.size) + "}";
  return s;
}

// Must format exactly as Chunks does, since the two results are compared as strings.
std::string ChunkList(std::initializer_list<RamChunk> chunks) {
  std::string s;
  for (const RamChunk& c : chunks) s += "{" + std::to_string(c.start) + "," + std::to_string(c.size) + "}";
  return s;
}

TEST(RamAllocation, BytesAndWordsFromTheLowArea) {
  Table t;
  Sx28Map(t.st);
  std::int32_t a = 0;
  ASSERT_TRUE(AllocRamByte(t.st, a));
  EXPECT_EQ(a, 0x0D);
  ASSERT_TRUE(AllocRamWord(t.st, a));
  EXPECT_EQ(a, 0x0E);
  ASSERT_TRUE(AllocRamByte(t.st, a));
  EXPECT_EQ(a, 0x10);
  int bytes = 0;
  while (AllocRamByte(t.st, a)) ++bytes;
  // After $0D, the word at $0E-$0F and $10 are taken, $11-$1F remain, which is 15 bytes.
  EXPECT_EQ(bytes, 0x1F - 0x10);
  EXPECT_EQ(a, -1);
  EXPECT_FALSE(AllocRamWord(t.st, a));
  EXPECT_EQ(a, -1);

  // A word needs two free neighbours, which may lie on both sides of a 16-byte boundary.
  t.st.Symbols.RamFree.fill(0);
  // The word takes $0F-$10. That leaves $12 alone, without a neighbour, so the second word fails.
  t.st.Symbols.RamFree[0x0F] = t.st.Symbols.RamFree[0x10] = t.st.Symbols.RamFree[0x12] = 1;
  ASSERT_TRUE(AllocRamWord(t.st, a));
  EXPECT_EQ(a, 0x0F);
  EXPECT_FALSE(AllocRamWord(t.st, a));

  Sx52Map(t.st);
  ASSERT_TRUE(AllocRamByte(t.st, a));
  EXPECT_EQ(a, 0x0F);
  ASSERT_TRUE(AllocRamWord(t.st, a));
  EXPECT_EQ(a, 0x10);
}

TEST(RamAllocation, DefaultArraysOnASmallDevice) {
  Table t;
  Sx28Map(t.st);
  // 20 bytes take all 16 at $30 and 4 at $50, which moves the second chunk to $54 with 12 left.
  // The array's addresses are therefore not contiguous.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 20), 0x30);
  EXPECT_EQ(t.st.Symbols.BankChunk[1].start, 0x54);
  EXPECT_EQ(t.st.Symbols.BankChunk[1].size, 12);
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 12), 0x54);
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 8), 0x70);
  // Over 16 bytes: a run that starts in the tail of one window and goes on in the next ones.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 17), 0x78);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x40, 0}, {0x60, 0}, {0x80, 0}, {0x99, 7}, {0xB0, 16}, {0xD0, 16},
                                     {0xF0, 7}, {0, 0}}));
  // No run has room and there is no fallback.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 100), -1);
  // Up to 16 bytes: the first chunk with room, else a run of free low bytes.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 16), 0xB0);
  t.st.Symbols.BankChunk.clear();
  // With no chunks the array takes $0D-$10, and its bytes are marked used in the low map.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 4), 0x0D);
  EXPECT_EQ(t.st.Symbols.RamFree[0x10], 0);
  EXPECT_EQ(t.st.Symbols.RamFree[0x11], 1);
}

TEST(RamAllocation, AChunkRunEndsAtAUsedWindowAndNeverStartsAtTheLastChunk) {
  Table t;
  Sx28Map(t.st);
  t.st.Symbols.BankChunk = {{0x36, 10}, {0x60, 0}, {0x70, 16}, {0x90, 16}};
  // A run from $36 would have 10 bytes and then meet the empty chunk, which ends it. The run from
  // $70 takes 16 bytes and then 4 at $90.
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 20), 0x70);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x36, 10}, {0x60, 0}, {0x80, 0}, {0x94, 12}}));

  // The last chunk could hold all 18 bytes by itself, yet an array of more than 16 bytes does not
  // start a run there.
  t.st.Symbols.BankChunk = {{0x30, 0}, {0x50, 20}};
  EXPECT_EQ(Take(t.st, AllocArrayDefault, 18), -1);
  EXPECT_EQ(Take(t.st, AllocArraySpan, 18), -1);
}

TEST(RamAllocation, BankArraysStayInOneWindow) {
  Table t;
  Sx28Map(t.st);
  // The first array leaves 6 bytes at $3A, too few for the next 10, which go to $50. The request
  // for 6 then fills that rest exactly. 17 bytes can never fit a 16-byte window.
  EXPECT_EQ(Take(t.st, AllocArrayBank, 10), 0x30);
  EXPECT_EQ(Take(t.st, AllocArrayBank, 10), 0x50);
  EXPECT_EQ(Take(t.st, AllocArrayBank, 6), 0x3A);
  EXPECT_EQ(Take(t.st, AllocArrayBank, 17), -1);
  t.st.Symbols.BankChunk.clear();
  // Without a chunk: free low bytes inside one window ($0D-$10 would cross into the next).
  EXPECT_EQ(Take(t.st, AllocArrayBank, 4), 0x10);

  Sx52Map(t.st);
  t.st.Symbols.BankChunk = {{0, 0}, {0x27, 216}};
  // 10 bytes from $27 would reach $30 and cross a boundary, so the array moves up to $30. The
  // chunk splits into the 9 bytes below and 216 - 9 - 10 = 197 above, appended as a new chunk.
  EXPECT_EQ(Take(t.st, AllocArrayBank, 10), 0x30);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0, 0}, {0x27, 9}, {0x3A, 197}}));
  // The remaining 9 bytes below $30 hold 6 in one window; 9 more go past the next boundary.
  EXPECT_EQ(Take(t.st, AllocArrayBank, 6), 0x27);
  EXPECT_EQ(Take(t.st, AllocArrayBank, 9), 0x40);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0, 0}, {0x2D, 3}, {0x3A, 6}, {0x49, 182}}));

  // The first chunk with room decides: no other chunk is tried.
  t.st.Symbols.BankChunk = {{0, 0}, {0x27, 15}, {0x50, 16}};
  // The first chunk covers $27-$35 and has 15 bytes, enough by size, but only 6 of them lie from
  // $30 on. The request fails although $50 has a whole free window, and the list stays unchanged.
  EXPECT_EQ(Take(t.st, AllocArrayBank, 10), -1);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0, 0}, {0x27, 15}, {0x50, 16}}));
  // A split that leaves nothing behind still appends its empty chunk.
  t.st.Symbols.BankChunk = {{0x2C, 20}};
  EXPECT_EQ(Take(t.st, AllocArrayBank, 16), 0x30);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x2C, 4}, {0x40, 0}}));
}

TEST(RamAllocation, SpanAndAlignOnASmallDevice) {
  Table t;
  Sx28Map(t.st);
  EXPECT_EQ(Take(t.st, AllocArraySpan, 4), 0x30);
  // SPAN takes the 12 bytes left at $34 and 8 more at $50, which leaves $58 with 8.
  EXPECT_EQ(Take(t.st, AllocArraySpan, 20), 0x34);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x40, 0}, {0x58, 8}, {0x70, 16}, {0x90, 16}, {0xB0, 16}, {0xD0, 16},
                                     {0xF0, 7}, {0, 0}}));
  // ALIGN skips to the next window when the rest of the chunk cannot hold it.
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 8), 0x70);
  EXPECT_EQ(Take(t.st, AllocArrayAlignSpan, 20), 0x90);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x40, 0}, {0x58, 8}, {0x78, 8}, {0xA0, 0}, {0xB4, 12}, {0xD0, 16},
                                     {0xF0, 7}, {0, 0}}));
  // ALIGN+SPAN needs an aligned first chunk; $58 is not, $D0 is.
  EXPECT_EQ(Take(t.st, AllocArrayAlignSpan, 10), 0xD0);

  // Without room in the chunks: SPAN looks from $10 up, ALIGN tries $10 only.
  for (RamChunk& c : t.st.Symbols.BankChunk) c.size = 0;
  EXPECT_EQ(Take(t.st, AllocArraySpan, 4), 0x10);
  // The SPAN array above took $10-$13, so the one address ALIGN would accept here is gone.
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 4), -1);
  t.st.Symbols.RamFree.fill(1);
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 4), 0x10);
  // In low RAM, ALIGN+SPAN searches upward as SPAN does. It lands on $14, behind the ALIGN array,
  // and is not aligned.
  EXPECT_EQ(Take(t.st, AllocArrayAlignSpan, 4), 0x14);
}

TEST(RamAllocation, AlignSplitsAChunk) {
  Table t;
  Sx52Map(t.st);
  // The chunk covers $27-$37, so 8 bytes at $30 end exactly with it. ALIGN then appends no empty
  // chunk, unlike the BANK split that leaves {$40, 0}.
  t.st.Symbols.BankChunk = {{0x27, 17}};
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 8), 0x30);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x27, 9}}));
  t.st.Symbols.BankChunk = {{0x27, 216}};
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 8), 0x30);
  EXPECT_EQ(Chunks(t.st), ChunkList({{0x27, 9}, {0x38, 199}}));
  // After the split the free space starts at $38. That is a multiple of 8, but ALIGN means a
  // 16-byte window start, so $40 is next.
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 8), 0x40);
}

TEST(RamAllocation, OnABigDeviceSpanAndAlignSpanAreTheDefault) {
  for (Alloc alloc : {AllocArrayDefault, AllocArraySpan, AllocArrayAlignSpan}) {
    Table t;
    Sx52Map(t.st);
    // The three modes share one result: $20 + 10 = $2A, then $2A + 100 = $8E, with 223 - 110 = 113
    // bytes left. An array of 200 no longer fits.
    EXPECT_EQ(Take(t.st, alloc, 10), 0x20);
    EXPECT_EQ(Take(t.st, alloc, 100), 0x2A);
    EXPECT_EQ(Take(t.st, alloc, 200), -1);
    EXPECT_EQ(Chunks(t.st), ChunkList({{0, 0}, {0x8E, 113}}));
  }
}

TEST(RamAllocation, AnySizeIsRefusedCleanly) {
  // Zero, negative and oversized requests, with the two extremes of the type, where adding the
  // size to an address could overflow.
  const std::int32_t sizes[] = {0, -1, 257, 100000, std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()};
  for (Alloc alloc : {AllocArrayDefault, AllocArrayBank, AllocArraySpan, AllocArrayAlign, AllocArrayAlignSpan}) {
    for (bool big : {false, true}) {
      Table t;
      if (big) {
        Sx52Map(t.st);
      } else {
        Sx28Map(t.st);
      }
      // With every low byte free, a refusal must come from the size and not from a lack of room.
      t.st.Symbols.RamFree.fill(1);
      std::string chunks = Chunks(t.st);
      for (std::int32_t n : sizes) EXPECT_EQ(Take(t.st, alloc, n), -1) << n;
      EXPECT_EQ(Chunks(t.st), chunks);
    }
  }
}

TEST(RamAllocation, AFullChunkListIsNeverOverrun) {
  Table t;
  Sx52Map(t.st);
  // The list is filled to its limit with empty chunks, so a split that has to append one finds no
  // place.
  t.st.Symbols.BankChunk.assign(kMaxChunks, RamChunk{0, 0});
  t.st.Symbols.BankChunk[0] = {0x27, 216};
  // Ten bytes would go to $30 and leave free space on both sides, which needs an extra chunk, so
  // BANK refuses. ALIGN meets the same limit but falls back to low RAM at $10.
  EXPECT_EQ(Take(t.st, AllocArrayBank, 10), -1);
  EXPECT_EQ(Take(t.st, AllocArrayAlign, 8), 0x10);
  EXPECT_EQ(t.st.Symbols.BankChunk.size(), static_cast<std::size_t>(kMaxChunks));
}

TEST(TextSubstitutions, LookupAndCapacity) {
  Table t;
  EXPECT_TRUE(AddTextSubstitution(t.st, "Msg", "first"));
  // A second substitution with the same name is accepted, not refused as a symbol would be, and
  // the lookup returns the newer text.
  EXPECT_TRUE(AddTextSubstitution(t.st, "MSG", "second"));
  EXPECT_EQ(LookupTextSubstitution(t.st, "msg"), "second");
  // A word without a substitution comes back unchanged, so callers need no check of their own
  // first.
  EXPECT_EQ(LookupTextSubstitution(t.st, "Other"), "Other");
  EXPECT_TRUE(HasTextSubstitution(t.st, "mSg"));
  EXPECT_FALSE(HasTextSubstitution(t.st, "Other"));

  const std::string name40(40, 'n');
  EXPECT_TRUE(AddTextSubstitution(t.st, name40, std::string(200, 't')));
  // The stored name is cut to 32 characters and the text to 128, but the word looked up is not
  // cut. The 40-character word therefore finds nothing, the reverse of FindSymbol, which cuts the
  // word and not the stored name.
  EXPECT_EQ(t.st.TextSubstitutions.back().Name, std::string(32, 'n'));
  EXPECT_EQ(LookupTextSubstitution(t.st, name40.substr(0, 32)), std::string(128, 't'));
  EXPECT_EQ(LookupTextSubstitution(t.st, name40), name40);

  while (static_cast<int>(t.st.TextSubstitutions.size()) < kMaxTextSubstitutions) {
    // The current size goes into the name, so each new entry gets a different one.
    ASSERT_TRUE(AddTextSubstitution(t.st, "s" + std::to_string(t.st.TextSubstitutions.size()), "x"));
  }
  // A full list refuses by returning false, and the late word then stands for itself.
  EXPECT_FALSE(AddTextSubstitution(t.st, "late", "x"));
  EXPECT_EQ(t.st.TextSubstitutions.size(), static_cast<std::size_t>(kMaxTextSubstitutions));
  EXPECT_EQ(LookupTextSubstitution(t.st, "late"), "late");
}

}  // namespace
}  // namespace vortel
