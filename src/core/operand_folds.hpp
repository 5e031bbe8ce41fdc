// Folds "@name", "name(index)" and "name.bit" into single operands.
#pragma once

#include "core/state.hpp"

namespace vortel {

void FoldAddresses(CompilerState& st);
void FoldElements(CompilerState& st);
void FoldBits(CompilerState& st);

}  // namespace vortel
