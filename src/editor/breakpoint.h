#pragma once
// The document's single breakpoint, set and cleared by a click in the editor's gutter.

enum class BreakpointChange { None, Set, Cleared };

// A click on the gutter beside 1-based editor line `line`. A click on the marked line clears the
// breakpoint; without a breakpoint, a click beside a line that is not empty, below the first, sets
// it; anything else changes nothing (another line's mark is cleared on its own line first).
// breakpointLine is -1 when there is none.
BreakpointChange clickBreakpoint(int& breakpointLine, int line, bool lineEmpty);
