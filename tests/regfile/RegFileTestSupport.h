#pragma once
// Helpers of the registration-file tests: filling the key grid, writing a
// file from a key list, reading a file back with mdbtools, making a file
// immutable. The windows' fixture is in RegFileWindowSupport.h.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "keylist/KeyGrid.h"

namespace tolvane::test {

// Fills the program's key grid as the import leaves it: header row and
// column, every data cell carrying the centring suffix.
void setGrid(const std::vector<std::vector<QString>>& rows);
// `count` data rows of one key column: "KEY-1", "KEY-2", ...
void setNumberedGrid(int count);

// The SerialHash column of table Hash in file order, read by mdb-export.
std::vector<std::string> exportedDigests(const std::filesystem::path& file);
// The row count of table Hash as mdb-count gives it; -1 when it fails.
long long mdbCount(const std::filesystem::path& file);
// mdbCount() where Linux programs run; in the Windows build, which has no
// mdbtools, the count our own reader gives.
long long hashRowCount(const std::filesystem::path& file);

// The key list in `file` (written with `text` first), loaded as the import does.
keylist::KeyGrid loadKeys(const std::filesystem::path& file, const std::string& text);
// Writes every row of `grid` into `file` as create and append do, or with
// known keys skipped as --skip-existing does; returns the rows skipped.
std::int64_t writeGrid(const keylist::KeyGrid& grid, const std::filesystem::path& file, const QString& id,
                       bool skipKnown);
// A new registration file holding the entry digest of each key, in order
// (repeats included).
void writeRegFile(const std::filesystem::path& file, const std::vector<QString>& keys, const QString& id);

// The entry digest, formed here from the plain key text and ID string.
std::string digestOf(const QString& key, const QString& id);

QString qpath(const std::filesystem::path& p);

// Sets the immutable attribute while alive: not even root can write the file.
class ImmutableFile {
public:
    explicit ImmutableFile(std::filesystem::path file);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

private:
    std::filesystem::path file_;
};

// How many of this process's open descriptors refer to `file`.
int openDescriptorsOn(const std::filesystem::path& file);

}  // namespace tolvane::test
