// Every statement compiler that the keyword dispatch can call, and the end-of-run writers. They
// are declared here, in core, and defined in the rooms (program/, flow/, assign/, statements/),
// so that the dispatch table and the driver name them without including a room. Each statement
// compiler takes the line from the word table in the state and sets StatementHandled when it
// accepts the line.
#pragma once

#include "core/state.hpp"

namespace vortel {

// End of run: the main-level half of the task kernel, after TASKS INIT or TASKS RUN (nothing
// when no task was declared).
void WriteRunTasksRoutine(CompilerState& st);

// Declarations and bodies.
void CompileVarDeclaration(CompilerState& st);
void CompilePinDeclaration(CompilerState& st);
void CompileConDeclaration(CompilerState& st);
void CompileWconDeclaration(CompilerState& st);
void CompileFuncDeclaration(CompilerState& st);
void CompileSubDeclaration(CompilerState& st);
void BeginSubBody(CompilerState& st);
void BeginFuncBody(CompilerState& st);
void CompileEndSub(CompilerState& st);
void CompileEndFunc(CompilerState& st);
void CompileStackDeclaration(CompilerState& st);
void CompileTaskDeclaration(CompilerState& st);
void BeginTaskBody(CompilerState& st);
void CompileEndTask(CompilerState& st);
void CompileTasksStatement(CompilerState& st);
void CompilePauseTicksStatement(CompilerState& st);

// Program-level statements.
void BeginAsmBlock(CompilerState& st);
void EndAsmBlock(CompilerState& st);
void PassAsmLine(CompilerState& st);
void CompileInterruptStatement(CompilerState& st);
void CompileInterruptSub(CompilerState& st);
void CompileReturnIntStatement(CompilerState& st);
void CompileDeviceStatement(CompilerState& st);
void CompileFreqStatement(CompilerState& st);
void CompileProgramStatement(CompilerState& st);
void CompileIncludeStatement(CompilerState& st);
void CompileLoadStatement(CompilerState& st);
void CompileEndStatement(CompilerState& st);
void CompileGotoStatement(CompilerState& st);
void CompileGosubStatement(CompilerState& st);
void CompileReturnStatement(CompilerState& st);
void CompileExitStatement(CompilerState& st);
void CompileBankStatement(CompilerState& st);
void CompileRemStatement(CompilerState& st);
void CompileSleepStatement(CompilerState& st);
void CompileResetWdtStatement(CompilerState& st);
void CompileAddressStatement(CompilerState& st);
void CompileIrcCalStatement(CompilerState& st);
void CompileBreakStatement(CompilerState& st);
void CompileWatchStatement(CompilerState& st);
void CompileNopStatement(CompilerState& st);

// Assignment.
void CompileLetStatement(CompilerState& st);
void CompileIncStatement(CompilerState& st);
void CompileDecStatement(CompilerState& st);

// Control flow.
void CompileBranchStatement(CompilerState& st);
void CompileOnStatement(CompilerState& st);
void CompileIfStatement(CompilerState& st);
void CompileElseStatement(CompilerState& st);
void CompileElseIfStatement(CompilerState& st);
void CompileEndIfStatement(CompilerState& st);
void CompileDoStatement(CompilerState& st);
void CompileLoopStatement(CompilerState& st);
void CompileForStatement(CompilerState& st);
void CompileNextStatement(CompilerState& st);

// Device and library statements.
void CompileLookupStatement(CompilerState& st);
void CompileLookdownStatement(CompilerState& st);
void CompileGetStatement(CompilerState& st);
void CompilePutStatement(CompilerState& st);
void CompileStrStatement(CompilerState& st);
void CompileHexStrStatement(CompilerState& st);
void CompileValStatement(CompilerState& st);
void CompileHexValStatement(CompilerState& st);
void CompilePauseStatement(CompilerState& st);
void CompilePauseUsStatement(CompilerState& st);
void CompileHighStatement(CompilerState& st);
void CompileLowStatement(CompilerState& st);
void CompileToggleStatement(CompilerState& st);
void CompileInputStatement(CompilerState& st);
void CompileOutputStatement(CompilerState& st);
void CompileReverseStatement(CompilerState& st);
void CompileDataStatement(CompilerState& st);
void CompileWdataStatement(CompilerState& st);
void CompileReadStatement(CompilerState& st, int incForm);
void CompileCdataStatement(CompilerState& st);
void CompileCreadStatement(CompilerState& st, int incForm);
void CompileRandomStatement(CompilerState& st);
void CompileSeroutStatement(CompilerState& st);
void CompileSerinStatement(CompilerState& st);
void CompileShiftoutStatement(CompilerState& st);
void CompileShiftinStatement(CompilerState& st);
void CompileRctimeStatement(CompilerState& st);
void CompileAnalogInStatement(CompilerState& st);
void CompilePwmStatement(CompilerState& st);
void CompilePulsinStatement(CompilerState& st);
void CompilePulsoutStatement(CompilerState& st);
void CompileCountStatement(CompilerState& st);
void CompileFreqoutStatement(CompilerState& st);
void CompileSoundStatement(CompilerState& st);
void CompileDjnzStatement(CompilerState& st);
void CompileIdStatement(CompilerState& st);
void CompileSwapStatement(CompilerState& st);
void CompileXoutStatement(CompilerState& st);
void CompilePutBitStatement(CompilerState& st);
void CompileGetBitStatement(CompilerState& st);
void CompileI2cStartStatement(CompilerState& st);
void CompileI2cStopStatement(CompilerState& st);
void CompileI2cSendStatement(CompilerState& st);
void CompileI2cRecvStatement(CompilerState& st);
void CompileI2cSpeedStatement(CompilerState& st);
void CompileOwResetStatement(CompilerState& st);
void CompileOwRdBitStatement(CompilerState& st);
void CompileOwRdByteStatement(CompilerState& st);
void CompileOwWrBitStatement(CompilerState& st);
void CompileOwWrByteStatement(CompilerState& st);
void CompileTimerStatement(CompilerState& st, int timer);
void CompileCompareStatement(CompilerState& st);
void CompilePullupStatement(CompilerState& st);
void CompileSchmittStatement(CompilerState& st);
void CompileCmosStatement(CompilerState& st);
void CompileTtlStatement(CompilerState& st);

}  // namespace vortel
