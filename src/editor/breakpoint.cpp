#include "editor/breakpoint.h"

BreakpointChange clickBreakpoint(int& breakpointLine, int line, bool lineEmpty) {
  if (line >= 1 && breakpointLine == line) {
    breakpointLine = -1;
    return BreakpointChange::Cleared;
  }
  // The send never pauses before the first line, so it takes no breakpoint.
  if (breakpointLine == -1 && !lineEmpty && line >= 2) {
    breakpointLine = line;
    return BreakpointChange::Set;
  }
  return BreakpointChange::None;
}
