#pragma once
// Replacing a file so that a reader never sees it half written and a failed write leaves the old
// file as it was: a temporary file in the same folder, flushed to disk, then renamed over the target.
#include <string>
#include <string_view>

// False when any step failed (the target is then unchanged); error gets the system's reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
