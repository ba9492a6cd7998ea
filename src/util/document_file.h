// Reading files, and the safe replacement of one file's contents.
#ifndef ZARQUEL_UTIL_DOCUMENT_FILE_H_
#define ZARQUEL_UTIL_DOCUMENT_FILE_H_

#include <fstream>
#include <string>

#include "util/text_pieces.h"

// Replaces the contents of the existing file `path` with `content` as a
// FileBatch of one file does: the text goes to a temporary file beside it,
// which takes the file's mode, owner, group and attributes and is renamed
// over it once completely written (a symbolic link is followed and stays);
// where that would lose them, the text is written into the file itself after
// a copy of the old text. Where neither is possible, the file is left
// unchanged. A file its user may not write is refused and left unchanged.
// Raises "Error writing <path>: <system error text>".
void replace_file_contents(const std::string& path, const std::string& content);

// Whether `path` names a regular file (after symbolic links).
bool is_regular_file(const std::string& path);

// Opens `path` for reading into `in`; returns 0, or the error number of the
// failure: a directory, which would open but read as nothing, gives EISDIR.
int open_for_reading(const std::string& path, std::ifstream& in);

// Reads the whole of `path` into `content`; returns 0, or the error number of
// the failure (EISDIR for a directory).
int read_file(const std::string& path, std::string& content);

// Whether the file at `path` can be read and holds exactly `content`; read
// block by block, without a copy of the file in memory.
bool file_holds(const std::string& path, const std::string& content);
bool file_holds(const std::string& path, const TextPieces& content);

#endif  // ZARQUEL_UTIL_DOCUMENT_FILE_H_
