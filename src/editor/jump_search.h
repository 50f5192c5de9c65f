#pragma once
// The jump-target search of the editor's popup menu: from the caret's line to the header of the
// called program (M98 P1000, M198 P1000, G65 P9010) or to the sequence number of a GOTO inside the
// same program. Plain logic over the editor's lines and the program-number index.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/program_index.h"
#include "editor/text_lines.h"

struct JumpMessage {
  std::string caption;   // the box's caption; empty for the plain dialog titled by the application
  std::string text;
};

struct JumpSearchResult {
  bool found = false;
  int line = -1;               // 0-based line of the target
  std::int64_t length = 0;     // bytes to select from the line's start
  int indexItem = -1;          // the index item that was found (index path), else -1
  std::string status;          // edit status panel 6 while the search runs ("": not set)
  bool clearStatus = false;    // panel 6 is cleared when the search ends
  std::optional<JumpMessage> message;
};

// The search from the 0-based caret line. With items, a call is looked up in the index; without,
// the lines are scanned. An empty text gives an empty result (nothing happens). `searching` is
// given the status text (the result's `status`) as the search begins, before it reads the text.
JumpSearchResult findJumpTarget(const TextLines& lines, int caretLine, const std::vector<ProgramItem>& items,
                                const std::function<void(const std::string&)>& searching = {});
