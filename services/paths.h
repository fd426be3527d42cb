#pragma once
// Path helpers and existence tests on POSIX paths ("/" is the separator; the root "/" plays
// the drive root). None of them throws.

#include <string>
#include <string_view>

namespace ostrel {

// Trimmed of spaces at both ends, "/" appended unless empty or already there.
std::string AddBackslash(std::string_view path);
// Up to and including the last "/"; "" without one.
std::string GetFileDir(std::string_view path);
// GetFileDir without its final "/", except that "/" (the root) is kept whole.
std::string GetParentDir(std::string_view path);
// The text after the last "/"; the whole path without one.
std::string GetFileName(std::string_view path);
// GetFileName cut before its first ".".
std::string GetFileTitle(std::string_view path);

// False for an empty path. Otherwise the path becomes AddBackslash(path), in the caller's
// variable too, and the result is whether the folder can be entered. errorText, when given,
// is set empty on success.
bool DirExists(std::string& path, std::string* errorText = nullptr);
// True when at least one file (not a folder) matches the path; wildcards "*" and "?" in the
// last component are allowed. A failed lookup gives False; errors other than 52, 53, 68, 71,
// 75 and 76 are shown with the context "IsFileExist".
bool IsFileExist(std::string_view pathOrPattern);
// How names compare: letter case counts, as the file system has it, or is ignored (Unicode case
// folding), where a rule compares names as a case-blind file system would.
enum class LetterCase { Counts, Ignored };
// Whether a file name matches a pattern of "*" and "?" (letter case counts unless ignored, a
// leading dot is matched like any other character); "*.*" matches every name.
bool nameMatchesPattern(std::string_view pattern, std::string_view name,
                        LetterCase letterCase = LetterCase::Counts);
// IsFileExist; when false, the warning "Файл не найден: " + path.
bool CheckFileExists(std::string_view path);

}  // namespace ostrel
