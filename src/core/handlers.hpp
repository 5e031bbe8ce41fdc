// Every statement compiler that the keyword dispatch can call, and the end-of-run writers. They
// are declared here, in core, and defined in the rooms (program/, flow/, assign/, statements/),
// so that the dispatch table and the driver name them without including a room. Each statement
// compiler takes the line from the word table in the state and returns whether it took the
// line; one that declines leaves the words as it found them.
#pragma once

#include "core/state.hpp"

namespace vortel {

// End of run: the main-level half of the task kernel, after TASKS INIT or TASKS RUN (nothing
// when no task was declared).
void WriteRunTasksRoutine(CompilerState& st);

// Declarations and bodies.
bool CompileVarDeclaration(CompilerState& st);
bool CompilePinDeclaration(CompilerState& st);
bool CompileConDeclaration(CompilerState& st);
bool CompileWconDeclaration(CompilerState& st);
bool CompileFuncDeclaration(CompilerState& st);
bool CompileSubDeclaration(CompilerState& st);
bool BeginSubBody(CompilerState& st);
bool BeginFuncBody(CompilerState& st);
bool CompileEndSub(CompilerState& st);
bool CompileEndFunc(CompilerState& st);
bool CompileStackDeclaration(CompilerState& st);
bool CompileTaskDeclaration(CompilerState& st);
bool BeginTaskBody(CompilerState& st);
bool CompileEndTask(CompilerState& st);
bool CompileTasksStatement(CompilerState& st);
bool CompilePauseTicksStatement(CompilerState& st);

// Program-level statements.
bool BeginAsmBlock(CompilerState& st);
bool EndAsmBlock(CompilerState& st);
bool PassAsmLine(CompilerState& st);
bool CompileInterruptStatement(CompilerState& st);
bool CompileInterruptSub(CompilerState& st);
bool CompileReturnIntStatement(CompilerState& st);
bool CompileDeviceStatement(CompilerState& st);
bool CompileFreqStatement(CompilerState& st);
bool CompileProgramStatement(CompilerState& st);
bool CompileIncludeStatement(CompilerState& st);
bool CompileLoadStatement(CompilerState& st);
bool CompileEndStatement(CompilerState& st);
bool CompileGotoStatement(CompilerState& st);
bool CompileGosubStatement(CompilerState& st);
bool CompileReturnStatement(CompilerState& st);
bool CompileExitStatement(CompilerState& st);
bool CompileBankStatement(CompilerState& st);
bool CompileRemStatement(CompilerState& st);
bool CompileSleepStatement(CompilerState& st);
bool CompileResetWdtStatement(CompilerState& st);
bool CompileAddressStatement(CompilerState& st);
bool CompileIrcCalStatement(CompilerState& st);
bool CompileBreakStatement(CompilerState& st);
bool CompileWatchStatement(CompilerState& st);
bool CompileNopStatement(CompilerState& st);

// Assignment.
bool CompileLetStatement(CompilerState& st);
bool CompileIncStatement(CompilerState& st);
bool CompileDecStatement(CompilerState& st);

// Control flow.
bool CompileBranchStatement(CompilerState& st);
bool CompileOnStatement(CompilerState& st);
bool CompileIfStatement(CompilerState& st);
bool CompileElseStatement(CompilerState& st);
bool CompileElseIfStatement(CompilerState& st);
bool CompileEndIfStatement(CompilerState& st);
bool CompileDoStatement(CompilerState& st);
bool CompileLoopStatement(CompilerState& st);
bool CompileForStatement(CompilerState& st);
bool CompileNextStatement(CompilerState& st);

// Device and library statements.
bool CompileLookupStatement(CompilerState& st);
bool CompileLookdownStatement(CompilerState& st);
bool CompileGetStatement(CompilerState& st);
bool CompilePutStatement(CompilerState& st);
bool CompileStrStatement(CompilerState& st);
bool CompileHexStrStatement(CompilerState& st);
bool CompileValStatement(CompilerState& st);
bool CompileHexValStatement(CompilerState& st);
bool CompilePauseStatement(CompilerState& st);
bool CompilePauseUsStatement(CompilerState& st);
bool CompileHighStatement(CompilerState& st);
bool CompileLowStatement(CompilerState& st);
bool CompileToggleStatement(CompilerState& st);
bool CompileInputStatement(CompilerState& st);
bool CompileOutputStatement(CompilerState& st);
bool CompileReverseStatement(CompilerState& st);
bool CompileDataStatement(CompilerState& st);
bool CompileWdataStatement(CompilerState& st);
bool CompileReadStatement(CompilerState& st, int incForm);
bool CompileCdataStatement(CompilerState& st);
bool CompileCreadStatement(CompilerState& st, int incForm);
bool CompileRandomStatement(CompilerState& st);
bool CompileSeroutStatement(CompilerState& st);
bool CompileSerinStatement(CompilerState& st);
bool CompileShiftoutStatement(CompilerState& st);
bool CompileShiftinStatement(CompilerState& st);
bool CompileRctimeStatement(CompilerState& st);
bool CompileAnalogInStatement(CompilerState& st);
bool CompilePwmStatement(CompilerState& st);
bool CompilePulsinStatement(CompilerState& st);
bool CompilePulsoutStatement(CompilerState& st);
bool CompileCountStatement(CompilerState& st);
bool CompileFreqoutStatement(CompilerState& st);
bool CompileSoundStatement(CompilerState& st);
bool CompileDjnzStatement(CompilerState& st);
bool CompileIdStatement(CompilerState& st);
bool CompileSwapStatement(CompilerState& st);
bool CompileXoutStatement(CompilerState& st);
bool CompilePutBitStatement(CompilerState& st);
bool CompileGetBitStatement(CompilerState& st);
bool CompileI2cStartStatement(CompilerState& st);
bool CompileI2cStopStatement(CompilerState& st);
bool CompileI2cSendStatement(CompilerState& st);
bool CompileI2cRecvStatement(CompilerState& st);
bool CompileI2cSpeedStatement(CompilerState& st);
bool CompileOwResetStatement(CompilerState& st);
bool CompileOwRdBitStatement(CompilerState& st);
bool CompileOwRdByteStatement(CompilerState& st);
bool CompileOwWrBitStatement(CompilerState& st);
bool CompileOwWrByteStatement(CompilerState& st);
bool CompileTimerStatement(CompilerState& st, int timer);
bool CompileCompareStatement(CompilerState& st);
bool CompilePullupStatement(CompilerState& st);
bool CompileSchmittStatement(CompilerState& st);
bool CompileCmosStatement(CompilerState& st);
bool CompileTtlStatement(CompilerState& st);

}  // namespace vortel
