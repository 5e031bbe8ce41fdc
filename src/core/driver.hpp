// The driver: one run from the command line to the exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/state.hpp"

namespace vortel {

inline constexpr const char* kVersionText = "2.00.30";
inline constexpr const char* kDateText = "07/31/2009";
inline constexpr int kVersionExitCode = 20030;

// args are the command-line arguments after the program name; programFolder is the folder of
// the executable (where INVALID.TXT must be), found before any change of folder.
int RunCompiler(CompilerState& st, const std::vector<std::string>& args, const std::string& programFolder);

std::string BannerLine();

// Everything the run writes between creating the two files and closing them: the header
// comment, the main source file (compiled by compileMainFile), the task routine, the missing
// PROGRAM report and the memory map.
void CompileToOutputs(CompilerState& st, const std::function<void(CompilerState&)>& compileMainFile);

}  // namespace vortel
