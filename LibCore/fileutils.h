#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

namespace Orvalin {

// Files. The operations answer an error value and raise their failures naming the file.

// True when the file can be opened for reading: the one test of whether a file is there to read.
// It is told without opening the file, so a named pipe never holds it up waiting for a writer.
bool ov_file_exists(const std::string& path);
bool ov_file_exists(const char* path);
bool ov_directory_exists(const std::string& path);
// Creates the directory and its missing parents; an existing one is a warning unless okIfExists.
int ov_make_directory(const std::string& path, bool okIfExists);
// Deletes a file; a missing one is an error only with mustExist. A file that is still there
// afterwards, readable or not, is an error.
int ov_file_delete(const std::string& path, bool mustExist);
// Renames or moves a file. With overwrite an existing target is replaced in one atomic step, so
// it is never lost: after a failure it is still there as it was.
int ov_file_rename(const std::string& from, const std::string& to, bool overwrite);
// Copies a file durably, with the source's permissions; an existing target is replaced
// atomically (with overwrite) and survives a failed copy.
int ov_file_copy(const std::string& from, const std::string& to, bool overwrite);
// Gives the file a second name, replacing an existing target atomically: a hard link, or a
// durable copy where the file system has no hard links. A symbolic link is followed: the name
// is given to its target. Only for files that are always replaced whole, never written in
// place, since a link shares every later change.
int ov_file_link(const std::string& from, const std::string& to);
// 0 identical, 1 different, 10 the first cannot be opened, 11 the second (plain numbers, with a
// warning naming the file).
int ov_file_compare(const char* first, const char* second);
int ov_file_compare(const std::string& first, const std::string& second);
// True when the file's last byte is there and is not a line end: an append to it was cut short.
// Only a regular file is looked at, no link followed: a pipe or a link has no last line.
bool ov_file_ends_mid_line(const std::string& path);
// Opens a file to read, a link followed, only when it is a regular file: the one way a file is
// opened to be read. The open never waits (as it would on a named pipe with no writer, or on a
// device), and the kind is told on the descriptor that is then read, so nothing can take the
// file's place between the check and the read. Answers the descriptor, which the caller closes,
// or -1: then errno is the system's reason, and why (when given) says, as ov_file_not_regular
// does, what the entry is when it was opened but is no regular file, and is empty otherwise.
int ov_file_open_regular(const std::string& path, std::string* why = nullptr);
// The whole file into data, read in one piece; false when it cannot be opened or read, with why
// as ov_file_open_regular gives it.
bool ov_file_read(const std::string& path, std::string& data, std::string* why = nullptr);
// An open file into data, from where the descriptor stands to the end (the whole file, when just
// opened); false when a read failed. The descriptor stays open.
bool ov_file_read(int fd, std::string& data);
// Opens a file to read that must be looked at before it is read: no link is followed (a link
// fails with ELOOP) and no named pipe waits for a writer, and info comes from the descriptor,
// so that what is checked is the file then read, whatever takes its name meanwhile. The
// descriptor, or -1 with errno telling why.
int ov_file_open_to_check(const std::string& path, struct stat& info);
// Why an entry, as lstat (no link followed) or fstat tells it, is not a regular file, as the rest
// of a sentence that names it: "is a symbolic link", "is a named pipe", "is a socket", "is a
// device", "is a folder"; empty for a regular file.
std::string ov_file_not_regular(const struct stat& info);
// Why an entry is not a file of the user's own that no one else may have written: a regular file
// owned by the user the program runs as, which its group and others may write only as far as
// writers (their write permission bits) allows. Empty when it is; otherwise the reason, as
// above, or "is owned by another user (uid N)", "can be written by others (mode 0NNN)". The one
// rule for every file the program reads back as its own: the clipboard, a database's side files.
std::string ov_file_not_own(const struct stat& info, int writers);
// The same for a file that the program writes in place (a journal, an index): also no other
// name may share it, or "has N hard links", since a write through this name would change the
// file under the other.
std::string ov_file_not_own_only(const struct stat& info, int writers);

// How a file that only its user may have written was found.
enum class OvPrivateRead { Read, Missing, Refused };
// Reads the whole file into data only when it is the user's own: a regular file (no link
// followed, no device or pipe) owned by the user the program runs as and writable by no one
// else, as a shell treats its start-up files. Missing when it cannot be opened at all (usually:
// there is none); Refused for any other file, or when it cannot be read to its end.
OvPrivateRead ov_file_read_private(const std::string& path, std::string& data);

// Paths; slash and backslash both separate.

// The part after the last separator; the whole path without one.
std::string ov_file_name(const std::string& path);
// The part up to and including the last separator; "./" without one ("../" for "..").
std::string ov_file_directory(const std::string& path);
// The path without its extension (a dot before the last separator is no extension).
std::string ov_file_strip_extension(const std::string& path);
// The text after the extension's dot; empty without an extension.
std::string ov_file_extension(const std::string& path);
// Starts with a separator or a drive ("C:").
bool ov_file_is_absolute(const std::string& path);
// Backslashes to slashes (with toSlashes), then doubled separators made single from the third
// character on, so a leading pair (a network path) stays.
std::string ov_file_normalise(const std::string& path, bool toSlashes);
// name = the file name; dirs = the non-empty pieces of the directory part, in order.
void ov_file_split_path(const std::string& path, std::vector<std::string>& dirs, std::string& name);

// The running program's own file, links resolved (read once, from /proc/self/exe), so that a
// start through the search path still names the directory the program lies in; empty when the
// system cannot tell.
const std::string& ov_program_path();

} // namespace Orvalin
