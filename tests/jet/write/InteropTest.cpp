// Files written by our engine, read by three readers that share no code with
// it: mdbtools, mdb-reader (npm) and our own reader with its index walks.
// CI installs both tools (scripts/install-deps); a missing tool fails the test.
#include "jet/read/Database.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using namespace tolvane;
using namespace tolvane::jet;

namespace {

using Rows = std::vector<std::pair<int, std::string>>;  // ID, SerialHash, in scan order

// A named recipe: make writes the file at path and returns the rows, in scan order, that every
// reader must report; the name also becomes the test's suffix.
struct Scenario {
    std::string name;
    std::function<Rows(const std::string& path)> make;  // writes the file, returns what it must hold
};

// Pads to 128 characters with '0', so n = 42 gives "d42-" followed by 124 zeros; each key is
// unique because it embeds n.
std::string digestLike(long n) {
    std::string s = "d" + std::to_string(n) + "-";
    s.resize(128, '0');
    return s;
}

void writeTemplate(const std::string& path) {
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Column 0 is read as the ID and column 1 as the text, in our reader's scan order; all three
// readers are compared against rows in this order.
Rows readOurs(const std::string& path) {
    Rows rows;
    auto db = Database::open(path);
    auto t = db.table("Hash");
    for (auto c = t.cursor(); c.next();) {
        const auto v = c.values();
        rows.emplace_back(v[0].asInt32(), v[1].asText());
    }
    return rows;
}

// Keys start at the table's autoNumber + 1, so each SerialHash carries the number the next rows
// count on; the expectation returned is what our reader sees after the close.
Rows append(const std::string& path, long count) {
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    const long first = static_cast<long>(t.definition().autoNumber) + 1;
    for (long i = first; i < first + count; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
    db->close();
    return readOurs(path);
}

// Rows are found by their SerialHash, not by location; a key that is not found fails the test, but
// its row is still dropped from the expected rows.
Rows removeIds(const std::string& path, const std::set<int>& ids, Rows rows) {
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    for (const auto& [id, text] : rows)
        if (ids.count(id)) {
            const auto at = t.rows().findFirst("SerialHash", Value::text(text));
            EXPECT_TRUE(at) << id;
            if (at) t.deleteRow(*at);
        }
    db->close();
    std::erase_if(rows, [&](const auto& r) { return ids.count(r.first) > 0; });
    return rows;
}

// For last = 3000: IDs 1, 2, 3, 2998, 2999, 3000 and the run 1500 to 1899.
std::set<int> endsAndMiddle(int last) {
    std::set<int> ids = {1, 2, 3, last - 2, last - 1, last};
    for (int i = last / 2; i < last / 2 + 400; ++i) ids.insert(i);
    return ids;
}

// Static, so SetUp and the test-name generator below index the same list; its size must match the
// Range in INSTANTIATE_TEST_SUITE_P.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"EmptyTemplate", [](const std::string& p) { writeTemplate(p); return Rows{}; }},
        {"Rows3000", [](const std::string& p) { writeTemplate(p); return append(p, 3000); }},
        {"Rows100000", [](const std::string& p) { writeTemplate(p); return append(p, 100000); }},
        {"DeletedEndsAndMiddle", [](const std::string& p) {
             writeTemplate(p);
             return removeIds(p, endsAndMiddle(3000), append(p, 3000));
         }},
        {"JackcessFileAppendedAndDeleted", [](const std::string& p) {
             // The fixture holds 3000 rows; the deletes add 1500 and IDs either side of 3000 to
             // the ends and middle of 5000.
             std::filesystem::copy_file(test::jetFixture("jackcess-hash-3000.mdb"), p);
             Rows rows = append(p, 2000);
             std::set<int> ids = endsAndMiddle(5000);
             ids.insert({1500, 2999, 3000, 3001});
             return removeIds(p, ids, rows);
         }},
    };
    return all;
}

// A missing tool records a failure but the command still runs, so the test goes on and its output
// checks fail as well.
test::RunResult run(const std::string& tool, const std::string& args) {
    const auto which = test::runCommand("command -v " + tool);
    if (which.status != 0)
        ADD_FAILURE() << tool << " is not installed: install Debian package mdbtools (scripts/install-deps)";
    return test::runCommand(tool + " " + args);
}

// Only the package's presence is checked; the script that calls it is returned.
std::string mdbReaderScript() {
    const auto module = test::sourceDir() / "tools" / "node_modules" / "mdb-reader" / "package.json";
    if (!std::filesystem::exists(module))
        ADD_FAILURE() << "mdb-reader is not installed in tools/node_modules: run scripts/install-deps";
    return (test::sourceDir() / "tools" / "mdb-read.mjs").string();
}

// The parameter indexes scenarios(); each test rebuilds its file in a fresh temporary folder.
class Interop : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const Scenario& s = scenarios()[GetParam()];
        // Only this scenario depends on the shared fixture file.
        if (s.name == "JackcessFileAppendedAndDeleted") {
            TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
        }
        // The blank tests the quoting done by shellQuote in every command.
        path_ = (dir_ / "our file.mdb").string();  // a blank in the path on purpose
        expected_ = s.make(path_);
    }
    test::TempDir dir_;
    std::string path_;
    Rows expected_;
};

TEST_P(Interop, MdbtoolsReadsTheFile) {
    const auto q = test::shellQuote(path_);
    // With -1 the tables come one per line; Hash must be the only one listed.
    EXPECT_EQ(run("mdb-tables", "-1 " + q).out, "Hash\n");
    EXPECT_EQ(run("mdb-count", q + " Hash").out, std::to_string(expected_.size()) + "\n");
    const auto schema = run("mdb-schema", q + " access").out;
    EXPECT_NE(schema.find("[ID]\t\t\tLong Integer"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[SerialHash]\t\t\tText (255)"), std::string::npos) << schema;
    const auto pg = run("mdb-schema", q + " postgres").out;
    // The postgres output must show ID as an autonumber column and as the primary key.
    EXPECT_NE(pg.find("\"id\"\t\t\tSERIAL"), std::string::npos) << pg;
    EXPECT_NE(pg.find("PRIMARY KEY (\"id\")"), std::string::npos) << pg;

    std::istringstream csv(run("mdb-export", q + " Hash").out);
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "ID,SerialHash");
    Rows got;
    while (std::getline(csv, line)) {
        const auto comma = line.find(',');
        got.emplace_back(std::stoi(line.substr(0, comma)), line.substr(comma + 2, line.size() - comma - 3));
    }
    EXPECT_EQ(got, expected_);
}

TEST_P(Interop, MdbReaderReadsTheFile) {
    const auto script = test::shellQuote(mdbReaderScript());
    const auto q = test::shellQuote(path_);
    EXPECT_EQ(run("node", script + " " + q).out, "Hash\n");
    const auto n = std::to_string(expected_.size());
    // With "count" the script prints two numbers for the table; both must equal the expected rows.
    EXPECT_EQ(run("node", script + " " + q + " Hash count").out, n + " " + n + "\n");
    std::istringstream tsv(run("node", script + " " + q + " Hash").out);
    std::string line;
    std::getline(tsv, line);
    // The output starts with a row total and a header before the tab-separated rows; the text is
    // taken as is after the tab.
    EXPECT_EQ(line, "rows " + n);
    std::getline(tsv, line);
    EXPECT_EQ(line, "ID\tSerialHash");
    Rows got;
    while (std::getline(tsv, line)) {
        const auto tab = line.find('\t');
        got.emplace_back(std::stoi(line.substr(0, tab)), line.substr(tab + 1));
    }
    EXPECT_EQ(got, expected_);
}

TEST_P(Interop, OurReaderReadsRowsAndWalksBothIndexes) {
    EXPECT_EQ(readOurs(path_), expected_);
    auto db = Database::open(path_);
    auto t = db.table("Hash");
    EXPECT_EQ(t.rowCount(), expected_.size());
    std::set<RowLocation> live;
    for (auto c = t.cursor(); c.next();) live.insert(c.location());
    for (const char* index : {"PrimaryKey", "ID"}) {
        std::vector<std::vector<uint8_t>> keys;
        std::size_t n = 0;
        // Each entry must name a location the scan found; keys are gathered to check order below.
        for (auto w = t.walkIndex(index); w.next(); ++n) {
            EXPECT_TRUE(live.count(w.entry().location())) << index << ": " << w.entry().location().toString();
            keys.push_back(w.entry().key.bytes());
        }
        EXPECT_EQ(n, expected_.size()) << index;
        // Sorted with no equal neighbours means the keys strictly increase.
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << index;
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << index << ": duplicate keys";
    }
    // The empty template has no row to look up; otherwise the last row's text must lead back to
    // its ID.
    if (!expected_.empty()) {
        const auto at = t.findFirst("SerialHash", Value::text(expected_.back().second));
        ASSERT_TRUE(at);
        EXPECT_EQ(t.readRow(*at)[0].asInt32(), expected_.back().first);
    }
}

// Test names come from the scenarios, as Files/Interop.MdbtoolsReadsTheFile/Rows3000.
INSTANTIATE_TEST_SUITE_P(Files, Interop, ::testing::Range<std::size_t>(0, 5),
                         [](const auto& info) { return scenarios()[info.param].name; });

}  // namespace
