#pragma once
// What the writer relies on in an existing file, checked before a byte of
// it changes: the whole-file check (check/Checker.h), so that the writer
// takes exactly the files `check` calls sound. A file with any problem is
// refused, whatever part of it an operation would touch: a write into a
// damaged file leaves it damaged at best, and the check's rules are the
// writer's (the same decoding of pages, rows, definitions and index
// entries).
#include <string>

#include "jet/file/File.h"

namespace tolvane::jet::write {

// Raises tolvane::jet::Error "The database "FILE" is damaged and cannot be
// changed: " and the first problems found. Reads through `env`, the
// writer's.
void checkBeforeChanging(const std::filesystem::path& path, file::Env& env);

}  // namespace tolvane::jet::write
