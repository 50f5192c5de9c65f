#pragma once
// Reading files that the program finds by name, where anything may stand instead: a FIFO or a device
// would hold a plain open() or read() for good, so only regular files are read.
#include <string>

// The reason given for a file that is neither a regular file nor a folder (a FIFO, a device, a
// socket) where the program reads or replaces a file.
inline constexpr const char kNotRegularFileText[] = "Not a regular file";

// Opens a regular file for reading without waiting on whatever else the name may stand for. -1 when
// it cannot: errno is the system's reason (ENOENT for none, EISDIR for a folder) or EINVAL for
// another kind of file, and *reason (when given) says it in words.
int openRegularFile(const std::string& path, std::string* reason = nullptr);

// Reads a whole regular file; false (errno and *reason as for openRegularFile) when it cannot.
bool readRegularFile(const std::string& path, std::string& bytes, std::string* reason = nullptr);

// True when path (a symbolic link followed) names a FIFO, a device or a socket.
bool isSpecialFile(const std::string& path);
