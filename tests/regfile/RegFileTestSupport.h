#pragma once
// Helpers of the registration-file tests: filling the key grid, reading a
// file back with mdbtools, making a file immutable, and the program's
// windows and data module created once as at start-up.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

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

// Creates DM1 and the three windows of the subsystem once, as start-up does.
class RegFileWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

}  // namespace tolvane::test
