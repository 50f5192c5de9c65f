#pragma once
// Replacing a file so that a reader never sees it half written and a failed write leaves the old
// file as it was: a temporary file in the same folder, flushed to disk, then renamed over the target.
//
// The temporary files are hidden and named after the file they replace and the process that writes
// them (".<name>.tesvo-<pid>-XXXXXX.tmp"), so that one left behind by a process that was killed is
// recognised and removed by the next write of the same file or at the next start. When that name
// would pass the folder's limit on a name's length, it carries only the start of the file's name.
// A folder may be shared by several computers, where a process number says nothing: the writer
// holds a lock on its temporary file until the file has its final name, and a file that is locked,
// or that cannot be tested, is never removed.
#include <string>
#include <string_view>

// False when any step failed (the target is then unchanged); error gets the system's reason.
// A file that this program's user may not write is not replaced (see mayReplace), nor a FIFO, a
// device or a socket (kNotRegularFileText).
// A symbolic link is kept and its target replaced. mode -1 keeps the mode of the file being replaced
// (a new file gets 0666 less the umask); any other value sets that mode.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         int mode = -1);

// The file that a write of path replaces: the file a symbolic link points to, else path itself.
std::string resolveWriteTarget(const std::string& path);

// Creates an empty temporary file beside target (see above) with the mode a replacement of target
// gets, locked for as long as the returned handle (or a duplicate of it) is open: keep one open until
// the file is renamed or removed. -1 (errno set) when it cannot. tempPath gets its name.
int createTempBeside(const std::string& target, std::string& tempPath);

// Whether this program's user (its effective one) may write the file that target names, as the system
// decides: root may write a read-only file. True when there is none. A rename onto the name needs only
// the folder's permission, so without this a write-protected file would be replaced. A symbolic link
// at target is not followed: a rename replaces the link itself. False with errno set when not.
bool mayReplace(const std::string& target);

// Moves a finished temporary file over target and makes the rename durable. False (errno set) when
// target may not be replaced (mayReplace, asked right before the rename), is a FIFO, a device or a
// socket (EINVAL), or the rename failed; the temporary file then stays.
bool replaceWithTemp(const std::string& tempPath, const std::string& target);

// Moves a finished temporary file to a name that no file has yet; EEXIST when one has. Durable like
// replaceWithTemp. False (errno set) when it could not; the temporary file then stays.
bool moveToFreeName(const std::string& tempPath, const std::string& name);

// Whether a file name is one of our temporary files; *ownerPid and *forName (when given) get the
// process that made it and the name of the file it was to replace (its start, for a long name).
bool isOurTempFileName(const std::string& fileName, long* ownerPid = nullptr, std::string* forName = nullptr);

// Removes the temporary files of target (or of any file in a folder) whose process no longer runs.
// Those of running processes, this one included, are left alone, and so are those that a process
// of another computer or process-number space holds locked.
void removeStaleTempFiles(const std::string& target);
void removeStaleTempFilesIn(const std::string& folder);
// The same for the folder that holds file.
void removeStaleTempFilesBeside(const std::string& file);
