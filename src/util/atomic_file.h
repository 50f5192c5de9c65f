#pragma once
// Replacing a file so that a reader never sees it half written and a failed write leaves the old
// file as it was: a temporary file in the same folder, flushed to disk, then renamed over the target.
#include <string>
#include <string_view>

// False when any step failed (the target is then unchanged); error gets the system's reason.
// A symbolic link is kept and its target replaced. mode -1 keeps the mode of the file being replaced
// (a new file gets 0666 less the umask); any other value sets that mode.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         int mode = -1);
