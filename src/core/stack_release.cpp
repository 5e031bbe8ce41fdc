/*
 * Writes at most one line; a LocalBytes of zero or below writes nothing and counts no words.
 */
#include "core/stack_release.hpp"

#include "core/text.hpp"

namespace vortel {

int EmitStackRelease(const CompilerState& st, CodeSink& sink) {
  if (st.Body.LocalBytes == 1) return sink.Line("  DEC __STACKPTR");
  if (st.Body.LocalBytes > 1) return sink.Line("  SUB __STACKPTR,#" + IntText(st.Body.LocalBytes));
  return 0;
}

}  // namespace vortel
