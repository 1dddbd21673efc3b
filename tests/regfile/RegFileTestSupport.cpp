/*
 * Test helpers for the registration-file tests. They fill the shared main key grid, and write
 * registration files through the program's own template, connection and RegFileWriter. They read
 * files back through the external mdb-export and mdb-count commands, or the jet reader on Windows.
 * digestOf gives the expected stored value, SHA-512 of key plus ID. ImmutableFile and
 * openDescriptorsOn use Linux chattr and /proc to pin files and count open handles.
 */
#include "RegFileTestSupport.h"

#include <QFile>
#include <sstream>

#include "digest/sha2.h"
#include "jet/read/Database.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "regfile/EntryDigestSet.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/TemplateFile.h"
#include "support/TestPaths.h"

namespace tolvane::test {

// Builds a grid one column and one row larger than the data, with letter headers in row 0 and row
// numbers in column 0. At least one key column exists even with no rows. For {{"a","b"},{"c"}} the
// grid is 3×3 with headers "A" and "B", and cell (2,2) is empty. Every cell gets
// AppendCentringSuffix.
void setGrid(const std::vector<std::vector<QString>>& rows) {
    auto& grid = keylist::mainKeyGrid();
    int cols = 1;
    for (const auto& r : rows) cols = std::max(cols, static_cast<int>(r.size()));
    grid.SetColCount(1);
    grid.SetRowCount(1);
    grid.SetColCount(cols + 1);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int c = 1; c <= cols; ++c) {
        grid.SetCell(c, 0, QString(QChar(64 + c)));
        grid.AppendCentringSuffix(c, 0);
    }
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        grid.SetCell(0, r, QString::number(r));
        for (int c = 1; c <= cols; ++c) {
            const auto& row = rows[r - 1];
            grid.SetCell(c, r, c <= static_cast<int>(row.size()) ? row[c - 1] : QString());
            grid.AppendCentringSuffix(c, r);
        }
    }
}

void setNumberedGrid(int count) {
    std::vector<std::vector<QString>> rows;
    rows.reserve(count);
    // Keys "KEY-1" to "KEY-count", one column each.
    for (int i = 1; i <= count; ++i) rows.push_back({QStringLiteral("KEY-%1").arg(i)});
    setGrid(rows);
}

// Exports table Hash with no header row (-H) and no quoting (-q ""). Each line keeps the text
// after its first comma, and lines with no comma are skipped.
std::vector<std::string> exportedDigests(const std::filesystem::path& file) {
    const auto r = runCommand("mdb-export -H -q \"\" " + shellQuote(file.string()) + " Hash");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> digests;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma != std::string::npos) digests.push_back(line.substr(comma + 1));
    }
    return digests;
}

long long mdbCount(const std::filesystem::path& file) {
    const auto r = runCommand("mdb-count " + shellQuote(file.string()) + " Hash");
    // -1 stands for a failed mdb-count, such as on a file that is no database.
    if (r.status != 0) return -1;
    return std::stoll(r.out);
}

// On Windows the jet reader counts the rows, and a throw becomes a test failure and -1. Elsewhere
// mdb-count does the work.
long long hashRowCount(const std::filesystem::path& file) {
#ifdef _WIN32
    try {
        return static_cast<long long>(jet::Database::open(file.string()).table("Hash").rowCount());
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return -1;
    }
#else
    return mdbCount(file);
#endif
}

keylist::KeyGrid loadKeys(const std::filesystem::path& file, const std::string& text) {
    writeFile(file, text);
    keylist::KeyGrid grid;
    keylist::loadKeyFile(grid, qpath(file));
    return grid;
}

// Known digests are read before the connection opens, and only when skipKnown is set. Returns the
// writer's skipped count.
std::int64_t writeGrid(const keylist::KeyGrid& grid, const std::filesystem::path& file, const QString& id,
                       bool skipKnown) {
    regfile::EntryDigestSet known;
    if (skipKnown) known = regfile::EntryDigestSet::readFile(qpath(file));
    regfile::StoreConnection connection;
    regfile::StoreCommand command(connection);
    connection.setConnectionString(regfile::ConnectionString::forFile(qpath(file)));
    regfile::RegFileWriter writer(command, id);
    if (skipKnown) writer.skipKnown(known);
    writer.writeRows(grid, {});
    connection.close();
    return writer.skipped();
}

void writeRegFile(const std::filesystem::path& file, const std::vector<QString>& keys, const QString& id) {
    regfile::writeTemplate(qpath(file));
    std::string list;
    for (const QString& key : keys) list += key.toStdString() + "\r\n";
    // The keys go as CR LF lines into written.txt beside the target, are imported like a user's
    // key list, and are written without skipping.
    writeGrid(loadKeys(file.parent_path() / "written.txt", list), file, id, false);
}

// An empty ID gives the digest of the key alone.
std::string digestOf(const QString& key, const QString& id) { return SHA512String(key + id); }

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Sets the immutable flag, which the file keeps until the destructor clears it. A failing chattr
// is recorded as a test failure but still builds the object.
ImmutableFile::ImmutableFile(std::filesystem::path file) : file_(std::move(file)) {
    const auto r = runCommand("chattr +i " + shellQuote(file_.string()));
    EXPECT_EQ(r.status, 0) << "chattr +i: " << r.err;
}

ImmutableFile::~ImmutableFile() { runCommand("chattr -i " + shellQuote(file_.string())); }

// Counts this process's descriptors whose link resolves to the canonical path. A missing file
// gives an empty target, which matches nothing, so the count is 0.
int openDescriptorsOn(const std::filesystem::path& file) {
    int n = 0;
    std::error_code ec;
    const auto target = std::filesystem::canonical(file, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const auto points = std::filesystem::read_symlink(fd.path(), linkError);
        if (!linkError && points == target) ++n;
    }
    return n;
}

}  // namespace tolvane::test
