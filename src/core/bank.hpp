// The bank restore after FSR was moved.
#pragma once

#include <cstdint>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// --- RestoreBank -----------------------------------------------------------------------------
// Re-selects CurrentBank after FSR was used: "  BANK b" on the SX18/20/28; "  CLR FSR" for bank
// 0 or "  MOV FSR,#b" on the SX48/52; "  MOV FSR,#v" on every device when BANK named a variable.
// Before any DEVICE the bank is the constant $00.
int RestoreBank(CompilerState& st, CodeSink& sink);

}  // namespace vortel
