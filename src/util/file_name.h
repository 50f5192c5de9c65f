#pragma once
// Parts of a path, and names made from another file's name that must still fit the file system's
// limit on a name (255 bytes on most): such names cut the file's name, never inside a UTF-8
// character, since names are UTF-8 on disk.
#include <cstddef>
#include <string>
#include <string_view>

// The folder of a file ("." for a bare name, "/" for a file in the root) and its name.
std::string folderPart(const std::string& path);
std::string namePart(const std::string& path);

// The longest name, in bytes, that a file in folder may have; 255 when the system does not say.
size_t fileNameLimit(const std::string& folder);

// The longest start of name of at most maxBytes bytes that does not end inside a valid UTF-8
// character. Bytes that form no valid character count one by one, so any name can be cut.
std::string_view cutFileName(std::string_view name, size_t maxBytes);

// path + suffix, a file beside path; its name part is cut (see cutFileName) as far as the whole
// name needs to fit the folder's limit.
std::string pathWithSuffix(const std::string& path, std::string_view suffix);
