// FOR and NEXT: the code that closes a counted loop.
#pragma once

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// The test-and-step code of the open loop r, up to (not including) its exit label, into the
// sink; returns its program words.
int EmitNextCode(CompilerState& st, CodeSink& sink, const ForRecord& r);

}  // namespace vortel
