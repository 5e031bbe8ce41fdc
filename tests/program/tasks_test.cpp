// TASK declarations and bodies, ENDTASK, the TASKS statements and PAUSETICKS: the lines they
// write, the slot tables they create and the errors of each form.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "program/tasks.hpp"
#include "core/text.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Builds expected code from fragments, in order, as the wait cases at the end do with a load
// followed by a shared loop.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// --- TASK declarations and bodies ----------------------------------------------------------

struct DeclarationCase {
  const char* line;
  std::vector<int> errors;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.line; }

class TaskDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

// The entry is made and written first; its two values are only checked.
TEST_P(TaskDeclaration, WritesTheJumpTableEntry) {
  const DeclarationCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  // A variable gives the cases an operand that exists but is not a constant, which is error 4.
  d.Line("x VAR BYTE");
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, c.errors);
  // Expected in the error cases too, so a later TASK body or TASKS SET can still find the name
  // after a bad value.
  EXPECT_EQ(r.code, (Lines{"__Blink:", "  JMP @Blink"}));
  ASSERT_EQ(d.st.TaskTable.size(), 1u);
  EXPECT_EQ(d.st.TaskTable[0].Name, "BLINK");
}

// The two values come together or not at all: one alone, a missing comma or a third value is error
// 9. Both are limited to a byte, so 255 passes and 256 gives error 8.
INSTANTIATE_TEST_SUITE_P(Forms, TaskDeclaration,
                         ::testing::Values(DeclarationCase{"Blink TASK", {}}, DeclarationCase{"Blink TASK 3, 255", {}},
                                           DeclarationCase{"Blink TASK 3", {9}}, DeclarationCase{"Blink TASK 3 4", {9}},
                                           DeclarationCase{"Blink TASK x, 4", {4}},
                                           DeclarationCase{"Blink TASK 256, 4", {8}},
                                           DeclarationCase{"Blink TASK 3, x", {4}},
                                           DeclarationCase{"Blink TASK 3, 256", {8}},
                                           DeclarationCase{"Blink TASK 3, 4, 5", {9}}));

// Tasks honour the directive as SUB and FUNC do: Later is marked while it is being declared,
// before anything refers to it.
TEST(TaskDeclaration, TakesTheUsedFlagFromUses) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Line("'{$USES Later}");
  d.Lines({"Early TASK", "Later TASK"});
  ASSERT_EQ(d.st.TaskTable.size(), 2u);
  EXPECT_EQ(d.st.TaskTable[0].Used, 0);
  EXPECT_EQ(d.st.TaskTable[1].Used, 1);
}

TEST(TaskDeclaration, RefusesADuplicateName) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Line("Blink TASK");
  // The different case shows that names are compared without regard to it.
  LineResult r = d.Line("blink TASK");
  EXPECT_FALSE(r.taken);
  EXPECT_EQ(r.errors, std::vector<int>{2});
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.st.TaskTable.size(), 1u);
}

// A 30th task is not stored and the line is an unknown command.
TEST(TaskDeclaration, StoresTwentyNineTasks) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  for (int i = 1; i <= 29; ++i) EXPECT_TRUE(d.Line("T" + std::to_string(i) + " TASK").errors.empty());
  LineResult r = d.Line("T30 TASK");
  EXPECT_FALSE(r.taken);
  // The full table gives the general unknown-command error, unlike SUB and FUNC, which have error
  // 25 for their own limit.
  EXPECT_EQ(r.errors, std::vector<int>{16});
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.st.TaskTable.size(), 29u);
}

TEST(TaskBody, OpensAndClosesTheBody) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Lines({"STACK 8", "Blink TASK", "outer VAR BYTE"});
  LineResult open = d.Line("TASK blink");
  EXPECT_TRUE(open.taken);
  EXPECT_EQ(open.code, Lines{"blink:"});
  // A task body sets InSub as well as InTask. InTask is what tells its end statement apart from
  // that of an ordinary SUB.
  EXPECT_TRUE(d.st.Body.InSub);
  EXPECT_TRUE(d.st.Body.InTask);
  EXPECT_FALSE(d.st.Body.InFunc);
  d.Lines({"a VAR BYTE", "b VAR BYTE(2)"});
  // One byte for a plus two for b; ENDTASK below has to give back the same 3.
  EXPECT_EQ(d.st.Body.LocalBytes, 3);
  // The refused inner TASK leaves the open body as it was, so the ENDTASK that follows still
  // releases its locals.
  EXPECT_EQ(d.Line("TASK Blink").errors, std::vector<int>{35});
  LineResult end = d.Line("ENDTASK");
  EXPECT_TRUE(end.taken);
  EXPECT_EQ(end.code, (Lines{"  SUB __STACKPTR,#3", "  RETP", ""}));
  EXPECT_FALSE(d.st.Body.InSub);
  EXPECT_FALSE(d.st.Body.InTask);
  EXPECT_EQ(d.st.Body.LocalBytes, 0);
  EXPECT_EQ(d.Find("a"), nullptr);
  // Only names declared inside the body go away; outer was declared before it and stays.
  EXPECT_NE(d.Find("outer"), nullptr);
}

TEST(TaskBody, EndTaskReturnsUnlessARetrunEndedTheBody) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  // In the source this is a single backslash, which passes the rest of the line on as an assembler
  // instruction.
  d.Lines({"Blink TASK", "TASK Blink", "\\  NOP"});
  EXPECT_EQ(d.Line("ENDTASK").code, (Lines{"  RETP", ""}));
  d.Lines({"TASK Blink", "RETURN"});
  // The RETURN has already left the task, so a second RETP could not be reached and only the blank
  // line is written.
  EXPECT_EQ(d.Line("ENDTASK").code, Lines{""});
  // Code after a RETURN (as after one inside an IF block) can reach the end.
  d.Lines({"TASK Blink", "RETURN", "Later:", "\\  NOP"});
  EXPECT_EQ(d.Line("ENDTASK").code, (Lines{"  RETP", ""}));
}

TEST(TaskBody, Errors) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  LineResult unknown = d.Line("TASK Nothing");
  EXPECT_FALSE(unknown.taken);
  EXPECT_EQ(unknown.errors, std::vector<int>{8});
  EXPECT_FALSE(d.st.Body.InSub);
  // The failed TASK opened nothing, so there is no body to close.
  EXPECT_EQ(d.Line("ENDTASK").errors, std::vector<int>{34});
  d.Lines({"Work SUB", "SUB Work"});
  // A SUB body is open here, yet ENDTASK refuses it, because the body is not a task's.
  EXPECT_EQ(d.Line("ENDTASK").errors, std::vector<int>{34});
}

// --- The statements and their devices ---------------------------------------------------------

TEST(TasksStatement, TheKernelRunsOnlyOnTheSx48AndSx52) {
  // The empty string stands for a program without a DEVICE line, which is treated like the devices
  // that have no kernel.
  for (const char* device : {"", "DEVICE SX18", "DEVICE SX20", "DEVICE SX28"}) {
    StatementRig d(Listing::kCodeOnly, device);
    // Some of these lines are malformed as well: "TASKS" alone gives error 9 on an SX48. Getting
    // just error 30 shows that the device is checked before the form.
    for (const char* line : {"TASKS INIT", "TASKS RUN , 10", "TASKS ENABLE", "TASKS START, 0", "TASKS", "PAUSETICKS 5"}) {
      LineResult r = d.Line(line);
      EXPECT_TRUE(r.taken) << device << " " << line;
      EXPECT_EQ(r.errors, std::vector<int>{30}) << device << " " << line;
      EXPECT_TRUE(r.code.empty()) << device << " " << line;
    }
    EXPECT_FALSE(d.st.Tasks.TasksDeclared);
  }
}

TEST(TasksStatement, FormErrors) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX48");
  EXPECT_EQ(d.Line("TASKS").errors, std::vector<int>{9});
  // The unknown word is reported by the TASKS statement itself, so the line counts as taken and no
  // unknown-command error is added.
  LineResult r = d.Line("TASKS GO");
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, std::vector<int>{8});
}

// --- TASKS INIT and the tables -------------------------------------------------------------

Lines TableLines(int base, int slots, int kernel) {
  // Pads names to 14 characters. Longer ones are not cut: __TASKSINTERVAL has 15 and is followed
  // directly by the rest of the line.
  auto def = [](const std::string& name, const std::string& rest) {
    std::string n = name;
    if (n.size() < 14) n.append(14 - n.size(), ' ');
    return n + rest;
  };
  // The bank name and the first table share the base address.
  Lines l{def("__TASKSBANK", "  EQU  " + HexText(base))};
  const char* tables[] = {"__TASKSRUNAT", "__TASKSINTERVAL", "__TASKSSTATUS"};
  for (int t = 0; t < 3; ++t) {
    // The three tables lie back to back with one byte for each slot. With base $30 and five slots
    // they start at $30, $35 and $3A.
    const int at = base + t * slots;
    // Two spaces follow EQU in a table's own line but one in the lines of its slots. The
    // comparison is exact, so the difference has to be kept.
    l.push_back(def(tables[t], "  EQU  " + HexText(at) + (t == 2 ? " ; Bits 0-4=TaskID; Bit5=RunOnce; Bit6=Stopped" : "")));
    for (int i = 0; i < slots; ++i) l.push_back(def(tables[t] + std::to_string(i), "  EQU " + HexText(at + i)));
  }
  l.push_back(def("__TASKKERNEL", "  EQU  " + HexText(kernel)));
  return l;
}

struct InitCase {
  const char* line;
  // The slot count after the statement, which for a refused count is the one used in its place.
  int slots;
  std::vector<int> errors;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.line; }

class TasksInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(TasksInit, CreatesTheTablesForTheSlots) {
  const InitCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Line("head VAR BYTE(3)");  // the slot tables then start at the next bank
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(d.st.Tasks.TaskSlots, c.slots);
  EXPECT_TRUE(d.st.Tasks.TasksInitDone);
  EXPECT_TRUE(d.st.Tasks.TasksDeclared);
  // Three bytes are needed for each slot. Five slots take 15 and stay in the 16-byte bank at $30,
  // leaving $40 for the kernel block. Six take 18, spill into the next bank and push the kernel to
  // $50.
  const int kernel = 3 * c.slots > 16 ? 0x50 : 0x40;
  Lines expected = TableLines(0x30, c.slots, kernel);
  // Guards the iterator range and the fixed positions below, which would read past the end of a
  // shorter result.
  ASSERT_GE(r.code.size(), expected.size() + 19);
  EXPECT_EQ(Lines(r.code.begin(), r.code.begin() + static_cast<long>(expected.size())), expected);
  // After the tables come 19 lines naming the kernel's own bytes and flags. The first, the
  // thirteenth and the last are sampled, and the total size shows that nothing follows them.
  EXPECT_EQ(r.code[expected.size()], "__kMisr_W       EQU  __TASKKERNEL + 0;kernelswitch save area");
  EXPECT_EQ(r.code[expected.size() + 12], "__kMisrFinished EQU  __kFlags.7");
  EXPECT_EQ(r.code.back(), "__kTaskPending  EQU  __TASKKERNEL + 15");
  EXPECT_EQ(r.code.size(), expected.size() + 19);
  for (const char* name : {"__TASKSRUNAT", "__TASKSINTERVAL", "__TASKSSTATUS", "__TASKKERNEL"}) {
    EXPECT_NE(d.Find(name), nullptr) << name;
  }
  // The status table is the third, so it lies two slot counts above the base.
  EXPECT_EQ(d.Find("__TASKSSTATUS")->OperandValue(), 0x30 + 2 * c.slots);
  EXPECT_EQ(d.Find("__TASKKERNEL")->OperandElementCount(), 16);
  // The kernel's inner names are written for the assembler but not entered as symbols, so a BASIC
  // line cannot refer to them.
  EXPECT_EQ(d.Find("__kFlags"), nullptr);
}

// A count above 8 is reported and held at 8, while zero, a negative or a variable falls back to
// the default of 5. With "=" in place of the comma the separator is reported, but the 4 is still
// used.
INSTANTIATE_TEST_SUITE_P(Forms, TasksInit,
                         ::testing::Values(InitCase{"TASKS INIT", 5, {}}, InitCase{"TASKS INIT, 1", 1, {}},
                                           InitCase{"TASKS INIT, 6", 6, {}}, InitCase{"TASKS INIT, 8", 8, {}},
                                           InitCase{"TASKS INIT, 9", 8, {8}}, InitCase{"TASKS INIT, 0", 5, {8}},
                                           InitCase{"TASKS INIT, -2", 5, {8}}, InitCase{"TASKS INIT, head", 5, {4}},
                                           InitCase{"TASKS INIT = 4", 4, {9}}));

TEST(TasksInit, WrongWordCountWritesNothing) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  LineResult r = d.Line("TASKS INIT, 3, 4");
  // A wrong word count is found before anything is allocated or marked, unlike a bad slot value,
  // which still creates the tables.
  EXPECT_EQ(r.errors, std::vector<int>{10});
  EXPECT_TRUE(r.code.empty());
  EXPECT_FALSE(d.st.Tasks.TasksInitDone);
  EXPECT_FALSE(d.st.Tasks.TasksDeclared);
  EXPECT_EQ(d.st.Tasks.TaskSlots, 0);
}

TEST(TasksInit, WarnsAfterNoPreserve) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52, OSC4MHZ");
  // NOPRESERVE has to come first, since the warning depends on the interrupt having been declared
  // that way. Both INIT and RUN give it.
  d.Line("INTERRUPT NOPRESERVE 1000");
  EXPECT_EQ(d.Line("TASKS INIT").warnings, std::vector<int>{5});
  EXPECT_EQ(d.Line("TASKS RUN , 4").warnings, std::vector<int>{5});
}

TEST(TasksInit, RamExhausted) {
  // The banked RAM taken: the slot tables fall back to the low bytes from $10, and the kernel
  // block finds no room: nothing from it on is defined.
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  // The array takes the size read from the symbol state, so the test does not depend on how much
  // banked RAM the device has.
  d.Line("all VAR BYTE(" + std::to_string(d.st.Symbols.BankChunk[1].size) + ")");
  LineResult r = d.Line("TASKS INIT");
  EXPECT_EQ(r.errors, std::vector<int>{3});
  // One line for the bank name plus, for three tables, a heading and five slots: 1 + 3 * 6 = 19.
  // The kernel's lines are missing.
  EXPECT_EQ(r.code.size(), 19u);
  EXPECT_EQ(r.code[0], "__TASKSBANK     EQU  $10");
  EXPECT_NE(d.Find("__TASKSSTATUS"), nullptr);
  EXPECT_EQ(d.Find("__TASKKERNEL"), nullptr);
  // And the low bytes taken too: no table at all.
  StatementRig full(Listing::kCodeOnly, "DEVICE SX52");
  full.Line("all VAR BYTE(" + std::to_string(full.st.Symbols.BankChunk[1].size) + ")");
  // Uses up the low bytes as well, so that the fallback from the first half of this test has no
  // room either.
  for (int i = 0; i < 17; ++i) full.Line("b" + std::to_string(i) + " VAR BYTE");
  LineResult none = full.Line("TASKS INIT");
  // The error appears once, because the statement stops at the first block it cannot place.
  EXPECT_EQ(none.errors, std::vector<int>{3});
  EXPECT_TRUE(none.code.empty());
  EXPECT_EQ(full.Find("__TASKSRUNAT"), nullptr);
}

// --- TASKS RUN ------------------------------------------------------------------------------

TEST(TasksRun, IntervalAndSlotErrors) {
  struct Case {
    const char* line;
    std::vector<int> errors;
    // Whether code is produced. TasksDeclared is compared with the same flag, so a refused
    // interval must leave the kernel undeclared.
    bool written;
  };
  // A bad interval stops the statement, but a bad slot count or separator is reported and the
  // scheduler is written anyway. 65541 is 65536 + 5 and would pass as 5 if it were cut to 16 bits
  // before the check.
  const Case cases[] = {{"TASKS RUN , 0", {8}, false},     {"TASKS RUN , 65536", {8}, false},
                        {"TASKS RUN , -3", {8}, false},    {"TASKS RUN , speed", {8}, false},
                        {"TASKS RUN", {10}, false},        {"TASKS RUN , 5, 3, 2", {10}, false},
                        {"TASKS RUN , 65535", {}, true},   {"TASKS RUN , 5 = 3", {9}, true},
                        {"TASKS RUN , 65541", {8}, false},
                        {"TASKS RUN , 5, 0", {8}, true},   {"TASKS RUN , 5, 9", {8}, true},
                        {"TASKS RUN , 5, speed", {4}, true}};
  for (const Case& c : cases) {
    StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
    LineResult r = d.Line(c.line);
    EXPECT_TRUE(r.taken) << c.line;
    EXPECT_EQ(r.errors, c.errors) << c.line;
    EXPECT_EQ(!r.code.empty(), c.written) << c.line;
    EXPECT_EQ(d.st.Tasks.TasksDeclared, c.written) << c.line;
  }
}

TEST(TasksRun, SlotsAfterInitMustMatch) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Line("TASKS INIT, 3");
  LineResult r = d.Line("TASKS RUN , 10, 4");
  EXPECT_EQ(r.errors, std::vector<int>{8});
  // The count given to INIT wins, because the tables were already laid out for three slots.
  EXPECT_EQ(d.st.Tasks.TaskSlots, 3);
  EXPECT_EQ(r.code[0], "_HandleTasks:");  // nothing allocated again
  int compares = 0;
  // Matches on the start of the line, since a slot number follows the name. The scheduler holds
  // one such line for each slot, so their number shows how many slots it serves.
  for (const std::string& l : r.code) compares += l.rfind("  MOV W,__TASKSRUNAT", 0) == 0 ? 1 : 0;
  EXPECT_EQ(compares, 3);
  EXPECT_EQ(d.Line("TASKS RUN , 10, 3").errors, std::vector<int>{});
}

TEST(TasksRun, WithoutInitTakesFiveSlotsOrTheGivenCount) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX48");
  LineResult r = d.Line("TASKS RUN , 10, 7");
  EXPECT_EQ(d.st.Tasks.TaskSlots, 7);
  EXPECT_EQ(d.st.Tasks.TaskInterval, 10);
  // RUN makes the tables by itself but does not claim that INIT was given.
  EXPECT_FALSE(d.st.Tasks.TasksInitDone);
  // Nothing else is in banked RAM here, so the tables start at its first address on this device.
  EXPECT_EQ(r.code[0], "__TASKSBANK     EQU  $20");
  StatementRig five(Listing::kCodeOnly, "DEVICE SX48");
  five.Line("TASKS RUN , 10");
  EXPECT_EQ(five.st.Tasks.TaskSlots, 5);
}

// The counting part of the scheduler: nothing for one interrupt per tick, the low byte up to
// 256, both bytes above.
struct DivisionCase {
  int interval;
  Lines lines;
};

void PrintTo(const DivisionCase& c, std::ostream* os) { *os << c.interval; }

class TaskTickDivision : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(TaskTickDivision, CountsDownAndReloads) {
  const DivisionCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  // With the tables already made, the output of RUN begins at the scheduler's label and the
  // positions below hold.
  d.Line("TASKS INIT");
  LineResult r = d.Line("TASKS RUN , " + std::to_string(c.interval));
  // Makes sure the counting lines and the one after them exist before they are indexed.
  ASSERT_GT(r.code.size(), 2 + c.lines.size());
  EXPECT_EQ(r.code[0], "_HandleTasks:");
  EXPECT_EQ(r.code[1], "  MOV FSR,#__TASKKERNEL");
  EXPECT_EQ(Lines(r.code.begin() + 2, r.code.begin() + 2 + static_cast<long>(c.lines.size())), c.lines);
  // The tick counter is raised directly after the division, so this line also proves that no
  // further counting line follows.
  EXPECT_EQ(r.code[2 + c.lines.size()], "  INC __kMisr_Timer");
}

// The high count is lowered only when the low one reaches zero, and from then on the low count
// runs full passes of 256. 1000 is 232 + 3 * 256, four passes, so the reload is 232 and 4. 65280
// is 255 * 256: a low count of 0 stands for 256, which leaves 254 further passes and a high count
// of 255.
INSTANTIATE_TEST_SUITE_P(
    Intervals, TaskTickDivision,
    ::testing::Values(
        DivisionCase{1, {}},
        DivisionCase{2, {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  MOV __kMisr_CountLSB,#2"}},
        DivisionCase{255, {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  MOV __kMisr_CountLSB,#255"}},
        DivisionCase{256, {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  CLR __kMisr_CountLSB"}},
        DivisionCase{257,
                     {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  DJNZ __kMisr_CountMSB,@:TestMisr",
                      "  MOV __kMisr_CountLSB,#1", "  MOV __kMisr_CountMSB,#2"}},
        DivisionCase{1000,
                     {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  DJNZ __kMisr_CountMSB,@:TestMisr",
                      "  MOV __kMisr_CountLSB,#232", "  MOV __kMisr_CountMSB,#4"}},
        // A multiple of 256: the low byte's first pass is already 256 interrupts long.
        DivisionCase{512,
                     {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  DJNZ __kMisr_CountMSB,@:TestMisr",
                      "  MOV __kMisr_CountLSB,#0", "  MOV __kMisr_CountMSB,#2"}},
        DivisionCase{65280,
                     {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  DJNZ __kMisr_CountMSB,@:TestMisr",
                      "  MOV __kMisr_CountLSB,#0", "  MOV __kMisr_CountMSB,#255"}},
        // 256 passes of the high byte start from 0.
        DivisionCase{65535,
                     {"  DJNZ __kMisr_CountLSB,@:TestMisr", "  DJNZ __kMisr_CountMSB,@:TestMisr",
                      "  MOV __kMisr_CountLSB,#255", "  MOV __kMisr_CountMSB,#0"}}));

// The interval is put straight into a fresh state, so the preload can be checked without a program
// around it. These are the lines PROGRAM places in its kernel start. They have to agree with the
// scheduler's reload, or the first tick would have a different length from the later ones.
TEST(TaskTickPreload, GivesTheFirstTickTheSameCount) {
  struct Case {
    int interval;
    Lines lines;
  };
  // Intervals 0 and 1 still load the low count, although the scheduler writes no counting code for
  // 1. 65281 is 1 + 255 * 256, which makes 256 passes, held as 0.
  const Case cases[] = {{0, {"  MOV __kMisr_CountLSB,#0"}},
                        {1, {"  MOV __kMisr_CountLSB,#1"}},
                        {255, {"  MOV __kMisr_CountLSB,#255"}},
                        {256, {"  CLR __kMisr_CountLSB"}},
                        {300, {"  MOV __kMisr_CountLSB,#44", "  MOV __kMisr_CountMSB,#2"}},
                        {512, {"  MOV __kMisr_CountLSB,#0", "  MOV __kMisr_CountMSB,#2"}},
                        {65281, {"  MOV __kMisr_CountLSB,#1", "  MOV __kMisr_CountMSB,#0"}}};
  for (const Case& c : cases) {
    CompilerState st(true);
    st.Tasks.TaskInterval = c.interval;
    EXPECT_EQ(TaskTickPreload(st), c.lines) << c.interval;
  }
}

// --- The slot statements -------------------------------------------------------------------

struct SlotCase {
  const char* line;
  Lines lines;
  std::vector<int> errors;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.line; }

class TasksSlot : public ::testing::TestWithParam<SlotCase> {};

// On an SX52 with five slots; count at $0F, banked at $10, list an array at $20, the slot
// tables at $30.
TEST_P(TasksSlot, WritesTheSlotCode) {
  const SlotCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  // The order matters. It puts each variable at the address named above, and it numbers the tasks:
  // Blink is 1 and Beep is 2, the values seen in the status bytes. TASKS INIT comes last so that
  // the tables follow the array.
  d.Lines({"count VAR BYTE", "banked VAR BYTE", "wide VAR WORD", "list VAR BYTE(4)", "flag VAR BIT", "Blink TASK",
           "Beep TASK", "TASKS INIT"});
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.code, c.lines);
}

// START clears bit 6 of the slot's status and STOP sets it. SUSPEND adds ticks to the slot's run
// time. A variable is first copied to __PARAM1, because FSR must then point at the slot table and
// banked RAM is no longer in reach. The lines end by setting FSR back to $10. With five slots, 4
// is the last one accepted.
INSTANTIATE_TEST_SUITE_P(
    SwitchesAndSlots, TasksSlot,
    ::testing::Values(
        SlotCase{"TASKS ENABLE", {"  MOV FSR,#__TASKKERNEL", "  SETB __kMisrEnabled", "  MOV FSR,#$10"}, {}},
        SlotCase{"TASKS disable", {"  MOV FSR,#__TASKKERNEL", "  CLRB __kMisrEnabled", "  MOV FSR,#$10"}, {}},
        SlotCase{"TASKS ENABLE, 1", {}, {10}},
        SlotCase{"TASKS START, 4", {"  MOV FSR,#(__TASKSSTATUS+4)", "  CLRB IND.6", "  MOV FSR,#$10"}, {}},
        SlotCase{"TASKS STOP, 0", {"  MOV FSR,#(__TASKSSTATUS+0)", "  SETB IND.6", "  MOV FSR,#$10"}, {}},
        SlotCase{"TASKS START, 5", {}, {8}},
        SlotCase{"TASKS START, 65536", {}, {8}},
        SlotCase{"TASKS START, -1", {}, {8}},
        SlotCase{"TASKS STOP, count", {}, {4}},
        SlotCase{"TASKS STOP", {}, {10}},
        SlotCase{"TASKS SUSPEND, 1, 12",
                 {"  MOV FSR,#(__TASKSRUNAT+1)", "  ADD IND,#12", "  MOV FSR,#$10"},
                 {}},
        SlotCase{"TASKS SUSPEND, 1, banked",
                 {"  MOV __PARAM1,banked", "  MOV FSR,#(__TASKSRUNAT+1)", "  ADD IND,__PARAM1", "  MOV FSR,#$10"},
                 {}},
        SlotCase{"TASKS SUSPEND, 2, list(count)",
                 {"  MOV W,#list", "  ADD W,count", "  MOV FSR,W", "  MOV __PARAM1,IND", "  MOV FSR,#(__TASKSRUNAT+2)",
                  "  ADD IND,__PARAM1", "  MOV FSR,#$10"},
                 {}},
        SlotCase{"TASKS SUSPEND, 1, 256", {}, {8}},
        SlotCase{"TASKS SUSPEND, 1, wide", {}, {4}},
        SlotCase{"TASKS SUSPEND, 1, flag", {}, {4}},
        SlotCase{"TASKS SUSPEND, 7, 1", {}, {8}},
        SlotCase{"TASKS SUSPEND, 1", {}, {10}}));

// Reads the current tick while FSR selects the kernel block and keeps it in __PARAM1, from which
// the slot's first run time is worked out.
const Lines kSetHead = {"  MOV FSR,#__TASKKERNEL", "  MOV __PARAM1,__kMisr_Timer"};

// Expected code of TASKS SET. The value loads come first, while FSR still has its normal setting.
// The slot is then stopped, its run time and interval are filled in, and the status byte is
// written last. That final store gives the task number and clears the stopped bit together, so the
// scheduler cannot start a slot that is half set up.
Lines SetLines(const Lines& loads, const std::string& start, const std::string& slot, const std::string& interval,
               const Lines& status) {
  Lines l = loads;
  l.insert(l.end(), kSetHead.begin(), kSetHead.end());
  l.push_back(start);
  l.push_back("  MOV FSR,#(__TASKSSTATUS+" + slot + ")");
  l.push_back("  MOV IND,#$40 ; Suspend while updating");
  l.push_back("  MOV FSR,#(__TASKSRUNAT+" + slot + ")");
  l.push_back("  MOV IND,__PARAM1 ; Set RunAt");
  l.push_back("  MOV FSR,#(__TASKSINTERVAL+" + slot + ")");
  l.push_back(interval);
  // FSR was moved to the interval table, so it has to be pointed at the status byte again before
  // the final store.
  l.push_back("  MOV FSR,#(__TASKSSTATUS+" + slot + ")");
  l.insert(l.end(), status.begin(), status.end());
  l.push_back("  MOV FSR,#$10");
  return l;
}

// For an interval known only at run time. W gets the plain task number, and SNZ skips the second
// load unless __PARAM3 is zero, in which case the run-once bit $20 is added. The 2 is Beep's
// number, so these lines fit only cases that set Beep.
const Lines kVariableStatus = {"  MOV W,#2", "  TEST __PARAM3", "  SNZ", "  MOV W,#(2+$20)", "  MOV IND,W"};

// Without a start delay the first run is one tick away, hence INC; a delay of 3 becomes ADD. A
// missing or zero interval sets the run-once bit, so Beep is stored as 2+$20, while Blink with
// interval 10 is stored as plain 1. Unsuitable operands give error 8 here, even a WORD or a
// variable slot, for which SUSPEND and STOP report 4.
INSTANTIATE_TEST_SUITE_P(
    Set, TasksSlot,
    ::testing::Values(
        SlotCase{"TASKS SET, 2, Beep", SetLines({}, "  INC __PARAM1", "2", "  CLR IND", {"  MOV IND,#(2+$20)"}), {}},
        SlotCase{"TASKS SET, 0, blink, 10",
                 SetLines({}, "  INC __PARAM1", "0", "  MOV IND,#10 ; Set Interval", {"  MOV IND,#1"}),
                 {}},
        SlotCase{"TASKS SET, 0, Blink, 0",
                 SetLines({}, "  INC __PARAM1", "0", "  MOV IND,#0 ; Set Interval", {"  MOV IND,#(1+$20)"}),
                 {}},
        SlotCase{"TASKS SET, 1, Beep, 10, 3",
                 SetLines({}, "  ADD __PARAM1,#3", "1", "  MOV IND,#10 ; Set Interval", {"  MOV IND,#2"}),
                 {}},
        SlotCase{"TASKS SET, 1, Beep, banked, count",
                 SetLines({"  MOV __PARAM3,banked", "  MOV __PARAM4,count"}, "  ADD __PARAM1,__PARAM4", "1",
                          "  MOV IND,__PARAM3 ; Set Interval", kVariableStatus),
                 {}},
        // After an element, FSR is restored before the next value is read, and only then.
        SlotCase{"TASKS SET, 1, Beep, list(count), list(banked)",
                 SetLines({"  MOV W,#list", "  ADD W,count", "  MOV FSR,W", "  MOV __PARAM3,IND", "  MOV FSR,#$10",
                           "  MOV W,#list", "  ADD W,banked", "  MOV FSR,W", "  MOV __PARAM4,IND"},
                          "  ADD __PARAM1,__PARAM4", "1", "  MOV IND,__PARAM3 ; Set Interval", kVariableStatus),
                 {}},
        SlotCase{"TASKS SET, 1, Beep, list(count), banked",
                 SetLines({"  MOV W,#list", "  ADD W,count", "  MOV FSR,W", "  MOV __PARAM3,IND", "  MOV FSR,#$10",
                           "  MOV __PARAM4,banked"},
                          "  ADD __PARAM1,__PARAM4", "1", "  MOV IND,__PARAM3 ; Set Interval", kVariableStatus),
                 {}},
        SlotCase{"TASKS SET, 1, Beep, banked, list(count)",
                 SetLines({"  MOV __PARAM3,banked", "  MOV W,#list", "  ADD W,count", "  MOV FSR,W",
                           "  MOV __PARAM4,IND"},
                          "  ADD __PARAM1,__PARAM4", "1", "  MOV IND,__PARAM3 ; Set Interval", kVariableStatus),
                 {}},
        SlotCase{"TASKS SET, 5, Beep", {}, {8}},
        SlotCase{"TASKS SET, count, Beep", {}, {8}},
        SlotCase{"TASKS SET, 1, Nobody", {}, {8}},
        SlotCase{"TASKS SET, 1, Beep, wide", {}, {8}},
        SlotCase{"TASKS SET, 1, Beep, 300", {}, {8}},
        SlotCase{"TASKS SET, 1, Beep, 3, flag", {}, {8}},
        SlotCase{"TASKS SET, 1, Beep, 3, 256", {}, {8}},
        SlotCase{"TASKS SET, 1", {}, {10}},
        SlotCase{"TASKS SET, 1, Beep, 3, 4, 5", {}, {10}}));

TEST(TasksSet, MarksTheTaskUsed) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  d.Lines({"Blink TASK", "Beep TASK", "TASKS INIT", "TASKS SET, 0, Beep"});
  // Beep is put in slot 0 but is the second entry of the table, so the flag must follow the task
  // and not the slot number.
  EXPECT_EQ(d.st.TaskTable[0].Used, 0);
  EXPECT_EQ(d.st.TaskTable[1].Used, 1);
}

// --- PAUSETICKS ------------------------------------------------------------------------------

const Lines kShortWait = {"  MOV FSR,#__TASKKERNEL",
                          "  MOV W,__kMisr_Timer",
                          "  MOV __PARAM2,W",
                          "  ADD __PARAM1,W",
                          "  JC @$+15",
                          "  CJAE __kMisr_Timer,__PARAM1,@$+22",
                          "  CJAE __kMisr_Timer,__PARAM2,@$-5",
                          "  JMP @$+12",
                          "  CJAE __kMisr_Timer,__PARAM2,@$",
                          "  CJB __kMisr_Timer,__PARAM1,@$-5",
                          "  MOV FSR,#$10"};
// __PARAM1 becomes the timer value at which the low part of the count is over, and __PARAM2 counts
// passes, one more than the high byte. The first pass waits for that value; later ones wait for
// the timer to leave it and return, 256 ticks. For 256 the first pass ends at once and the second
// takes 256. For 65535 the increment wraps to 0, which DJNZ counts as 256 passes: 255 + 255 * 256.
const Lines kLongWait = {"  MOV FSR,#__TASKKERNEL",
                         "  INC __PARAM2",
                         "  ADD __PARAM1,__kMisr_Timer",
                         "  JMP @$+7 ; The first pass only waits for the tick",
                         "  CJE __PARAM1,__kMisr_Timer,@$",
                         "  CJNE __PARAM1,__kMisr_Timer,@$",
                         "  DJNZ __PARAM2,@$-10",
                         "  MOV FSR,#$10"};

// Byte values use the short wait; a WORD or a constant above 255 uses the long one. The short wait
// keeps the starting tick in __PARAM2 and the target in __PARAM1. Starting at 100 with a count of
// 200, the sum is 300, which leaves 44 and a carry, so the code first waits for the timer to wrap
// below 100 and then to reach 44. Without a carry, falling below the start means that the target
// has passed. A BIT is reported, but the wait is still written without its load.
INSTANTIATE_TEST_SUITE_P(
    PauseTicks, TasksSlot,
    ::testing::Values(SlotCase{"PAUSETICKS 200", Join({{"  MOV __PARAM1,#200"}, kShortWait}), {}},
                      SlotCase{"PAUSETICKS 255", Join({{"  MOV __PARAM1,#255"}, kShortWait}), {}},
                      SlotCase{"PAUSETICKS count", Join({{"  MOV __PARAM1,count"}, kShortWait}), {}},
                      SlotCase{"PAUSETICKS list(2)", Join({{"  MOV FSR,#list+2", "  MOV __PARAM1,IND"}, kShortWait}), {}},
                      SlotCase{"PAUSETICKS 256",
                               Join({{"  MOV __PARAM1,#256 & 255", "  MOV __PARAM2,#256 >> 8"}, kLongWait}),
                               {}},
                      SlotCase{"PAUSETICKS wide",
                               Join({{"  MOV __PARAM1,wide_LSB", "  MOV __PARAM2,wide_MSB"}, kLongWait}),
                               {}},
                      SlotCase{"PAUSETICKS 65535",
                               Join({{"  MOV __PARAM1,#65535 & 255", "  MOV __PARAM2,#65535 >> 8"}, kLongWait}),
                               {}},
                      // Counts beyond 16 bits and negative ones are no wait that could be written.
                      SlotCase{"PAUSETICKS 65536", {}, {8}},
                      SlotCase{"PAUSETICKS -1", {}, {8}},
                      SlotCase{"PAUSETICKS ~0", {}, {8}},
                      SlotCase{"PAUSETICKS flag", kShortWait, {8}},
                      SlotCase{"PAUSETICKS", {}, {10}},
                      SlotCase{"PAUSETICKS 1, 2", {}, {10}}));

}  // namespace
}  // namespace vortel
