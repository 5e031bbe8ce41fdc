// SUB and FUNC declarations, their bodies with locals on the stack in RAM, ENDSUB, ENDFUNC and
// STACK: the table entries, the lines written and the errors.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "core/name_tables.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// --- declarations --------------------------------------------------------------------------

struct DeclarationCase {
  const char* line;
  std::vector<int> errors;
  // 1 for FUNC, 0 for SUB; both kinds share one table and differ by this field.
  std::uint8_t isFunc;
  // A SUB keeps a result size of 1. Without counts on the line, the argument range is 0 to 4.
  std::int32_t resultBytes, minArgs, maxArgs;
  // Types are coded 0 for none given or refused, 1 for BYTE and 2 for WORD, here and in argTypes.
  std::uint8_t funcType;
  std::array<std::uint8_t, 6> argTypes;  // entries 1..5
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.line; }

class RoutineDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

// The entry and its two lines are expected in every case, including those with errors: a bad count
// or type is reported, but the routine still exists and later lines can refer to it.
TEST_P(RoutineDeclaration, FillsItsEntryAndWritesTheJumpTableEntry) {
  const DeclarationCase& c = GetParam();
  StatementRig d{Listing::kCodeOnly};
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_TRUE(r.taken);
  // The label and the jump target keep the source spelling, while the table stores the name in
  // upper case.
  EXPECT_EQ(r.code, (Lines{"__Beep:", "  JMP @Beep"}));
  ASSERT_EQ(d.st.SubTable.size(), 1u);
  const SubEntry& e = d.st.SubTable[0];
  EXPECT_EQ(e.Name, "BEEP");
  EXPECT_EQ(e.IsFunc, c.isFunc);
  EXPECT_EQ(e.ResultBytes, c.resultBytes);
  EXPECT_EQ(e.MinArgs, c.minArgs);
  EXPECT_EQ(e.MaxArgs, c.maxArgs);
  EXPECT_EQ(e.FuncType, c.funcType);
  EXPECT_EQ(e.ArgType, c.argTypes);
  EXPECT_EQ(e.Used, 0);
}

// A lone count sets both ends of the range, so "SUB 2" gives 2 and 2. A refused maximum leaves
// that state, and a refused first count leaves 0 and 4. 65538 is 65536 + 2 and guards against the
// value being cut to 16 bits before the check. A refused type leaves 0 in its place and reading
// goes on, so after LONG the WORD still lands in entry 2.
INSTANTIATE_TEST_SUITE_P(
    Subs, RoutineDeclaration,
    ::testing::Values(
        DeclarationCase{"Beep SUB", {}, 0, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep SUB 2", {}, 0, 1, 2, 2, 0, {}},
        DeclarationCase{"Beep sub 1, 3, WORD, byte", {}, 0, 1, 1, 3, 0, {0, 2, 1, 0, 0, 0}},
        DeclarationCase{"Beep SUB 5", {}, 0, 1, 5, 5, 0, {}},
        DeclarationCase{"Beep SUB 5, 5", {}, 0, 1, 5, 5, 0, {}},
        // Five argument bytes leave no room for the count in __PARAMCNT.
        DeclarationCase{"Beep SUB 2, 5", {8}, 0, 1, 2, 2, 0, {}},
        DeclarationCase{"Beep SUB 6", {8}, 0, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep SUB -1", {8}, 0, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep SUB 65538", {8}, 0, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep SUB 0, 4, BYTE, BYTE, WORD, WORD, BYTE", {}, 0, 1, 0, 4, 0, {0, 1, 1, 2, 2, 1}},
        DeclarationCase{"Beep SUB 1, 2, LONG, WORD", {8}, 0, 1, 1, 2, 0, {0, 0, 2, 0, 0, 0}},
        // Without a constant first count nothing further is read.
        DeclarationCase{"Beep SUB many, 2, WORD", {4}, 0, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep SUB 1, many, WORD", {4}, 0, 1, 1, 1, 0, {0, 2, 0, 0, 0, 0}}));

// A FUNC line gives the result bytes first, then the two counts, the result type and the argument
// types. "2, 1, 2, WORD, BYTE, WORD" therefore means two bytes returned, one or two arguments,
// type 2 for the result, and 1 and 2 for the arguments. A refused result type still uses up its
// position: after LONG, the WORD goes to argument 1.
INSTANTIATE_TEST_SUITE_P(
    Funcs, RoutineDeclaration,
    ::testing::Values(
        DeclarationCase{"Beep FUNC", {}, 1, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep FUNC 2, 1, 2, WORD, BYTE, WORD", {}, 1, 2, 1, 2, 2, {0, 1, 2, 0, 0, 0}},
        DeclarationCase{"Beep FUNC 0", {}, 1, 0, 0, 4, 0, {}},
        DeclarationCase{"Beep FUNC 6", {8}, 1, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep FUNC 65537", {8}, 1, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep FUNC 1, 5, 5", {}, 1, 1, 5, 5, 0, {}},
        DeclarationCase{"Beep FUNC 1, 2, 5", {8}, 1, 1, 2, 2, 0, {}},
        DeclarationCase{"Beep FUNC 1, 6", {8}, 1, 1, 0, 4, 0, {}},
        DeclarationCase{"Beep FUNC 2, 0, 0, byte", {}, 1, 2, 0, 0, 1, {}},
        DeclarationCase{"Beep FUNC 2, 0, 0, LONG, WORD", {8}, 1, 2, 0, 0, 0, {0, 2, 0, 0, 0, 0}},
        DeclarationCase{"Beep FUNC 1, 0, 4, WORD, BYTE, BYTE, BYTE, BYTE, WORD", {}, 1, 1, 0, 4, 2,
                        {0, 1, 1, 1, 1, 2}},
        // A FUNC goes on reading after a count that is not a constant.
        DeclarationCase{"Beep FUNC bytes, 1, 2", {4}, 1, 1, 1, 2, 0, {}},
        DeclarationCase{"Beep FUNC 2, many, lots, WORD", {4, 4}, 1, 2, 0, 4, 2, {}}));

// A plain TEST may share its name with the parameterized fixture, because the instantiated suites
// carry the prefixes Subs/ and Funcs/. The two lines tried here cover both kinds, since a SUB and
// a FUNC may not share a name either.
TEST(RoutineDeclaration, DuplicateNameIsRefusedWhateverItsCase) {
  StatementRig d{Listing::kCodeOnly};
  d.Line("Beep SUB 1");
  for (const char* line : {"BEEP SUB 2", "beep FUNC 1"}) {
    LineResult r = d.Line(line);
    EXPECT_EQ(r.errors, std::vector<int>{2}) << line;
    EXPECT_TRUE(r.code.empty()) << line;
    EXPECT_FALSE(r.taken) << line;
  }
  ASSERT_EQ(d.st.SubTable.size(), 1u);
  // The first declaration's count of 1 survives, so a refused duplicate does not overwrite the
  // stored entry.
  EXPECT_EQ(d.st.SubTable[0].MinArgs, 1);
}

TEST(RoutineDeclaration, TableHoldsAtMost126Routines) {
  StatementRig d{Listing::kCodeOnly};
  // SUB and FUNC alternate to show that the limit applies to both kinds together. The assertion
  // stops at the first refused line, so that an early failure is not buried under later ones.
  for (int i = 1; i <= kMaxSubs; ++i) {
    LineResult r = d.Line("R" + std::to_string(i) + (i % 2 ? " SUB" : " FUNC 1"));
    ASSERT_TRUE(r.errors.empty()) << i;
  }
  for (const char* line : {"Extra SUB", "Extra FUNC 2"}) {
    LineResult r = d.Line(line);
    EXPECT_EQ(r.errors, std::vector<int>{25}) << line;
    EXPECT_TRUE(r.code.empty()) << line;
    EXPECT_FALSE(r.taken) << line;
  }
  EXPECT_EQ(static_cast<int>(d.st.SubTable.size()), kMaxSubs);
}

TEST(RoutineDeclaration, NamesAreStoredUpperCasedAndCutTo32) {
  StatementRig d{Listing::kCodeOnly};
  const std::string longName(40, 'q');
  d.Line(longName + " SUB");
  ASSERT_EQ(d.st.SubTable.size(), 1u);
  EXPECT_EQ(d.st.SubTable[0].Name, std::string(32, 'Q'));
  // FindSub compares the name it is given in full: 40 letters do not match the 32 stored and give
  // 0, which means not found. A match is returned as a position counted from 1, so the first entry
  // gives 1, not 0.
  EXPECT_EQ(FindSub(d.st, longName), 0);
  EXPECT_EQ(FindSub(d.st, std::string(32, 'q')), 1);
}

TEST(RoutineDeclaration, NameGivenToUsesBeforeIsUsedAtOnce) {
  StatementRig d{Listing::kCodeOnly};
  // The directive has to come before the declaration, because the flag is set when the entry is
  // made.
  d.Line("'{$USES Later}");
  d.Line("Later SUB");
  d.Line("Other FUNC 1");
  ASSERT_EQ(d.st.SubTable.size(), 2u);
  EXPECT_EQ(d.st.SubTable[0].Used, 1);
  EXPECT_EQ(d.st.SubTable[1].Used, 0);
}

// --- bodies --------------------------------------------------------------------------------

TEST(RoutineBody, SubBodyOpensAScopeThatEndSubCloses) {
  StatementRig d{Listing::kCodeOnly};
  // The order fixes the address checked at the end: the stack pointer takes the first global byte,
  // $0D, and x the next, $0E.
  d.Lines({"STACK 4", "x VAR BYTE", "Beep SUB"});
  LineResult start = d.Line("SUB Beep");
  EXPECT_EQ(start.code, Lines{"Beep:"});
  EXPECT_TRUE(start.taken);
  EXPECT_TRUE(d.st.Body.InSub);
  EXPECT_FALSE(d.st.Body.InFunc);
  d.Lines({"loc VAR BYTE", "x CON 7"});  // a local constant shadows the global byte
  ASSERT_NE(d.Find("loc"), nullptr);
  EXPECT_EQ(d.Find("loc")->OperandIsLocal(), 1);
  EXPECT_EQ(OperandKind(*d.Find("x")), kConstant);
  LineResult end = d.Line("ENDSUB");
  // One byte is given back, for loc. The local constant x takes no stack space.
  EXPECT_EQ(end.code, (Lines{"  DEC __STACKPTR", "  RETP", ""}));
  EXPECT_TRUE(end.errors.empty());
  EXPECT_FALSE(d.st.Body.InSub);
  EXPECT_EQ(d.st.Body.LocalBytes, 0);
  // Closing the body drops its names, so loc is gone and x is again the global byte at its old
  // address.
  EXPECT_EQ(d.Find("loc"), nullptr);
  ASSERT_NE(d.Find("x"), nullptr);
  EXPECT_EQ(OperandKind(*d.Find("x")), kByteVar);
  EXPECT_EQ(d.Find("x")->OperandAddress(), 0x0E);
}

struct ReleaseCase {
  // Declarations placed inside the body, whose total size decides how the stack pointer is
  // lowered.
  std::vector<std::string> locals;
  Lines end;
};

class BodyRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(BodyRelease, EndSubGivesBackTheStackBytes) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"STACK 8", "Beep SUB", "SUB Beep"});
  d.Lines(GetParam().locals);
  EXPECT_EQ(d.Line("ENDSUB").code, GetParam().end);
}

// No locals need no adjustment, one byte uses the shorter DEC, and more use SUB: a BYTE and a WORD
// make 3. Two BIT variables share one byte, so they also end in a DEC. The empty string is the
// blank line that follows a body.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BodyRelease,
    ::testing::Values(ReleaseCase{{}, {"  RETP", ""}},
                      ReleaseCase{{"a VAR BYTE"}, {"  DEC __STACKPTR", "  RETP", ""}},
                      ReleaseCase{{"a VAR BYTE", "b VAR WORD"}, {"  SUB __STACKPTR,#3", "  RETP", ""}},
                      ReleaseCase{{"f VAR BIT", "g VAR BIT"}, {"  DEC __STACKPTR", "  RETP", ""}}));

TEST(RoutineBody, FuncBodyEndsWithOrWithoutItsOwnReturn) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"STACK 4", "Calc FUNC 2, 0, 0, WORD", "FUNC Calc", "t VAR BYTE", "t2 VAR BYTE"});
  EXPECT_TRUE(d.st.Body.InFunc);
  // Taken from the declared result type when the body opens; 2 is WORD.
  EXPECT_EQ(d.st.Body.FuncTypeByte, 2);
  d.Line("RETURN 1");
  // The RETURN ended the body: nothing more is needed.
  LineResult end = d.Line("ENDFUNC");
  // Only the blank line remains, because RETURN has already released the two local bytes and left
  // the function.
  EXPECT_EQ(end.code, Lines{""});
  EXPECT_TRUE(end.warnings.empty());

  // No RETURN at all: warning 3, and the function returns by itself.
  d.Lines({"Empty FUNC 1", "FUNC Empty", "t VAR BYTE"});
  LineResult bare = d.Line("ENDFUNC");
  EXPECT_EQ(bare.warnings, std::vector<int>{3});
  EXPECT_EQ(bare.code, (Lines{"  DEC __STACKPTR", "  RETP", ""}));
  // Empty was declared without a result type, so opening its body replaced the 2 left by Calc with
  // 0.
  EXPECT_EQ(d.st.Body.FuncTypeByte, 0);
}

// A RETURN followed by a label (the end of an IF block, a jump target) leaves the end
// reachable: ENDFUNC then returns too, without a warning since a value was returned elsewhere.
TEST(RoutineBody, EndFuncReturnsWhenCodeFollowsTheLastReturn) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"STACK 4", "Calc FUNC 1", "FUNC Calc", "t VAR BYTE", "RETURN t"});
  // The label alone is enough to make the end count as reachable; no instruction has to follow it.
  d.Line("Skip:");
  LineResult end = d.Line("ENDFUNC");
  EXPECT_EQ(end.code, (Lines{"  DEC __STACKPTR", "  RETP", ""}));
  EXPECT_TRUE(end.warnings.empty());
}

TEST(RoutineBody, FuncTypeStaysForALaterSubBody) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"Calc FUNC 2, 0, 0, WORD", "Beep SUB", "FUNC Calc", "ENDFUNC", "SUB Beep"});
  EXPECT_EQ(d.st.Body.FuncTypeByte, 2);
  // Opening a SUB body does not reset the type byte, so this RETURN still writes a two-byte value:
  // 5 in the low byte and 0 in the high one.
  EXPECT_EQ(d.Line("RETURN 5").code, (Lines{"  MOV __PARAM1,#5", "  CLR __PARAM2", "  RETP"}));
}

struct BodyErrorCase {
  std::vector<std::string> before;
  const char* line;
  std::vector<int> errors;
  Lines src;
  bool handled;
};

void PrintTo(const BodyErrorCase& c, std::ostream* os) { *os << c.line; }

class BodyErrors : public ::testing::TestWithParam<BodyErrorCase> {};

TEST_P(BodyErrors, AreReported) {
  const BodyErrorCase& c = GetParam();
  StatementRig d{Listing::kCodeOnly};
  // Declares one routine of each kind, so that the cases can open, close and mismatch both.
  d.Lines({"Beep SUB", "Calc FUNC 1"});
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.taken, c.handled);
}

// Error 34 is an end without a matching open body, and 35 is a body opened inside another. "SUB
// Nothing" opens no body, which is why the ENDSUB after it gives 34. The last two cases write a
// label in the spelling of the body line, not that of the declaration.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyErrors,
    ::testing::Values(
        BodyErrorCase{{}, "SUB Nothing", {8}, {}, false},
        BodyErrorCase{{"SUB Nothing"}, "ENDSUB", {34}, {}, false},
        BodyErrorCase{{}, "ENDSUB", {34}, {}, false},
        BodyErrorCase{{}, "ENDFUNC", {34}, {}, false},
        BodyErrorCase{{"SUB Beep"}, "ENDFUNC", {34}, {}, false},
        BodyErrorCase{{"FUNC Calc"}, "ENDSUB", {34}, {}, false},
        BodyErrorCase{{"SUB Beep"}, "SUB Beep", {35}, {}, false},
        BodyErrorCase{{"SUB Beep"}, "FUNC Calc", {35}, {}, false},
        // The body of the other kind is opened all the same.
        BodyErrorCase{{}, "SUB Calc", {8}, {"Calc:"}, true},
        BodyErrorCase{{}, "FUNC beep", {8}, {"beep:"}, true}));

// --- STACK ---------------------------------------------------------------------------------

struct StackCase {
  const char* device;
  std::vector<std::string> before;
  const char* line;
  std::vector<int> errors;
  Lines src;
  bool declared;
  // Checked apart from the declared flag because the two can differ: STACK 17 on an SX28 records
  // the size 17 but declares no stack.
  std::int32_t size;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.device << ": " << c.line; }

class StackDeclaration : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackDeclaration, TakesItsRamAndDefinesThePointer) {
  const StackCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(d.st.Body.StackDeclared, c.declared);
  EXPECT_EQ(d.st.Body.StackSize, c.size);
}

// The largest stack accepted is 16 bytes on the SX28, and the SX52 accepts 32. The bytes come from
// banked RAM, at $30 or $20, and the pointer takes the next free global byte. Three byte variables
// before STACK use up $0D to $0F and push the pointer to $10; that is error 36, but the stack
// stays declared. A second STACK is refused and the first size is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackDeclaration,
    ::testing::Values(
        StackCase{"DEVICE SX28", {}, "STACK 4", {}, {"__STACK          EQU  $30", "__STACKPTR       EQU  $0D"}, true, 4},
        StackCase{"DEVICE SX28", {}, "STACK 16", {}, {"__STACK          EQU  $30", "__STACKPTR       EQU  $0D"}, true, 16},
        StackCase{"DEVICE SX28", {}, "STACK 17", {8}, {}, false, 17},
        StackCase{"", {}, "STACK 17", {8}, {}, false, 17},
        StackCase{"DEVICE SX52", {}, "STACK 32", {}, {"__STACK          EQU  $20", "__STACKPTR       EQU  $0F"}, true, 32},
        StackCase{"DEVICE SX28", {}, "STACK 2", {}, {"__STACK          EQU  $30", "__STACKPTR       EQU  $0D"}, true, 2},
        // Too small to be a stack: nothing is set or taken.
        StackCase{"DEVICE SX28", {}, "STACK 1", {8}, {}, false, 0},
        StackCase{"DEVICE SX28", {}, "STACK 0", {8}, {}, false, 0},
        StackCase{"DEVICE SX28", {}, "STACK -4", {8}, {}, false, 0},
        StackCase{"DEVICE SX28", {"minus CON -4"}, "STACK minus", {8}, {}, false, 0},
        StackCase{"DEVICE SX28", {}, "STACK", {10}, {}, false, 0},
        StackCase{"DEVICE SX28", {}, "STACK 4, 2", {10}, {}, false, 0},
        StackCase{"DEVICE SX28", {}, "STACK size", {4}, {}, false, 0},
        // The pointer must lie in the global RAM that every bank reaches.
        StackCase{"DEVICE SX28", {"a VAR BYTE", "b VAR BYTE", "c VAR BYTE"}, "STACK 4", {36},
                  {"__STACK          EQU  $30", "__STACKPTR       EQU  $10"}, true, 4},
        StackCase{"DEVICE SX28", {"STACK 4"}, "STACK 4", {2}, {}, true, 4}));

TEST(StackDeclaration, NoRoomLeavesTheStackUndeclared) {
  StatementRig d{Listing::kCodeOnly};
  // Takes 160 bytes in arrays of 16, so that no free block of 16 is left for the stack.
  for (int i = 0; i < 10; ++i) d.Line("a" + std::to_string(i) + " VAR BYTE(16)");
  LineResult r = d.Line("STACK 16");
  EXPECT_EQ(r.errors, std::vector<int>{3});
  // The statement was recognised although it failed, so the dispatcher does not add its
  // unknown-command error to the 3.
  EXPECT_TRUE(r.taken);
  EXPECT_TRUE(r.code.empty());
  EXPECT_FALSE(d.st.Body.StackDeclared);
  // No half-made symbol may remain, or later code could refer to a stack that has no RAM.
  EXPECT_EQ(d.Find("__STACK"), nullptr);
}

TEST(StackDeclaration, ARefusedSizeTakesNoRam) {
  StatementRig d{Listing::kCodeOnly};
  d.Line("STACK 1");
  // $0D is the byte the stack pointer would have taken.
  EXPECT_EQ(d.Line("x VAR BYTE").code, Lines{"x                EQU  $0D"});
  // Likewise $30 is where the stack itself would have begun, so the refused statement left both
  // kinds of RAM untouched.
  EXPECT_EQ(d.Line("a VAR BYTE(4)").code, Lines{"a                EQU  $30"});
}

}  // namespace
}  // namespace vortel
