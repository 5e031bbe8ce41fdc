// The driver: one run from the command line to the exit code.
#pragma once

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

}  // namespace vortel
