// Damaged copies of a 3,000-row registration file, changed through the
// writer: adding rows, deleting one, counting. Each either fails with an
// Error and leaves the file byte for byte as it was, or succeeds and leaves
// a file our reader reads whole, with every index in order and naming
// exactly the live rows, or, when the damage lies where the operation does
// not read, exactly what the operation makes of the undamaged file with the
// same damage. Never a crash, a hang or a read outside a page
// (the sanitizer build checks the last), never a wrong count.
//
// The copies live in memory (MemoryEnv): the flipped-byte loop writes and
// re-reads a file some thousand times, which the system's files (proven by
// their own tests) would only slow down, under Wine by minutes.
#include "platform/Error.h"
#include "jet/file/MemoryEnv.h"
#include "jet/format/DataPage.h"
#include "jet/format/IndexKey.h"
#include "jet/read/Database.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/IndexTree.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace tolvane;
using namespace tolvane::jet;
using file::MemoryEnv;

namespace {

constexpr std::uint32_t kRows = 3000;
constexpr std::uint32_t kHashDefinition = 24;  // page of table Hash's definition in the fixture

std::string original() {
    static const std::string bytes = test::readFile(test::jetFixture("jackcess-hash-3000.mdb"));
    return bytes;
}

std::uint8_t pageType(const std::string& file, std::uint32_t page) { return std::uint8_t(file[page * kPageSize]); }

std::uint32_t pageOwner(const std::string& file, std::uint32_t page) {
    return le32(reinterpret_cast<const std::uint8_t*>(file.data() + page * kPageSize + 4));
}

// The pages of table Hash of the given type, ascending.
std::vector<std::uint32_t> hashPages(std::uint8_t type) {
    const std::string f = original();
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 3; p < f.size() / kPageSize; ++p)
        if (pageType(f, p) == type && pageOwner(f, p) == kHashDefinition) out.push_back(p);
    return out;
}

// "" when the file holds `rows` rows of Hash and both indexes name each of
// them once, in key order, under its ID; otherwise what is wrong.
std::string problems(const std::string& path, std::uint64_t rows, file::Env& env) {
    try {
        const Database db = Database::open(path, OpenMode::ReadOnly, env);
        const Table t = db.table("Hash");
        std::map<RowLocation, std::int32_t> idAt;
        for (auto c = t.cursor(); c.next();) idAt[c.location()] = c.values()[0].asInt32();
        if (idAt.size() != rows) return std::to_string(idAt.size()) + " rows";
        if (t.countRows() != rows) return "count " + std::to_string(t.countRows());
        for (const Index& index : t.indexes()) {
            std::size_t entries = 0;
            std::vector<std::uint8_t> last;
            for (auto walk = t.walkIndex(index.name); walk.next(); ++entries) {
                const auto it = idAt.find(walk.entry().location());
                if (it == idAt.end()) return index.name + " names " + walk.entry().location().toString();
                const Bytes key = longIntegerKey(it->second);
                if (walk.entry().key != std::vector<std::uint8_t>(key.begin(), key.end()))
                    return index.name + ": wrong key for ID " + std::to_string(it->second);
                if (entries && !(last < walk.entry().key.bytes())) return index.name + " out of order";
                last = walk.entry().key.bytes();
            }
            if (entries != rows) return index.name + " has " + std::to_string(entries) + " entries";
        }
        return "";
    } catch (const std::exception& e) {  // also a value of another kind than the column's
        return e.what();
    }
}

struct Operation {
    const char* name;
    std::function<void(const std::string& path, file::Env& env)> run;
    std::uint64_t rowsAfter;  // 0: the operation changes nothing
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"add 10 rows",
         [](const std::string& path, file::Env& env) {
             auto db = DatabaseWriter::open(path, env);
             TableWriter& t = db->table("Hash");
             for (int i = 0; i < 10; ++i) t.insertRow({{"SerialHash", std::string(128, char('a' + i))}});
             db->close();
         },
         kRows + 10},
        {"delete one row",
         [](const std::string& path, file::Env& env) {
             auto db = DatabaseWriter::open(path, env);
             TableWriter& t = db->table("Hash");
             // A key from the middle of the table, found by a scan as the
             // command line does it.
             std::optional<std::string> key;
             std::uint32_t seen = 0;
             for (RowCursor c = t.rows().cursor(); c.next();)
                 if (++seen == kRows / 2) key = c.value(1).asText();
             if (!key) throw Error("no middle row");
             const auto at = t.rows().findFirst("SerialHash", Value::text(*key));
             if (!at) throw Error("Serial key not found!");
             t.deleteRow(*at);
             db->close();
         },
         kRows - 1},
        // The number the command line prints: the true one, or an error.
        {"count",
         [](const std::string& path, file::Env& env) {
             EXPECT_EQ(Database::open(path, OpenMode::ReadOnly, env).table("Hash").countRows(), kRows);
         },
         0},
    };
    return ops;
}

struct Outcome {
    int failed = 0;
    int succeeded = 0;
};

// What each operation makes of the undamaged file.
const std::vector<std::string>& undamagedResults() {
    static const std::vector<std::string> results = [] {
        std::vector<std::string> out;
        MemoryEnv disk;
        const std::string path = "undamaged.mdb";
        for (const Operation& op : operations()) {
            disk.store(path, original());
            op.run(path, disk);
            out.push_back(disk.contents(path));
        }
        return out;
    }();
    return results;
}

constexpr std::size_t kNoFlip = std::string::npos;

std::string flippedAt(std::string bytes, std::size_t at) {
    if (at < bytes.size()) bytes[at] = char(~bytes[at]);
    return bytes;
}

// Runs every operation on the damaged bytes. `mustFail`: the damage is one
// the writer relies on, so every change must be refused. `flip`: the byte
// flipped to make `damaged`, if that is the damage.
Outcome runAll(const std::string& damaged, const std::string& what, bool mustFail = false, std::size_t flip = kNoFlip) {
    MemoryEnv disk;
    const std::string path = "damaged.mdb";
    Outcome outcome;
    for (std::size_t k = 0; k < operations().size(); ++k) {
        const Operation& op = operations()[k];
        disk.store(path, damaged);
        std::string error;
        try {
            op.run(path, disk);
        } catch (const Error& e) {
            error = e.what();
        }
        if (!error.empty()) {
            ++outcome.failed;
            // Rows added before the one that failed stay (each insert is
            // an operation of its own), in a consistent file.
            bool earlierRowsOnly = false;
            for (std::uint64_t rows = kRows + 1; rows < op.rowsAfter && !earlierRowsOnly; ++rows)
                earlierRowsOnly = problems(path, rows, disk).empty();
            EXPECT_TRUE(disk.contents(path) == damaged || earlierRowsOnly)
                << what << ", " << op.name << ": failed (" << error << ") but changed the file";
            continue;
        }
        ++outcome.succeeded;
        if (op.rowsAfter == 0) continue;
        EXPECT_FALSE(mustFail) << what << ", " << op.name << ": succeeded on a file it cannot rely on";
        const std::string after = problems(path, op.rowsAfter, disk);
        // Damage away from the pages the operation reads is not its concern
        // (that is what the whole-file check is for): it stays as it was.
        if (!after.empty() && flip != kNoFlip && disk.contents(path) == flippedAt(undamagedResults()[k], flip)) continue;
        EXPECT_EQ(after, "") << what << ", " << op.name;
    }
    return outcome;
}

// Every case here damages the 3,000-row file another library wrote.
class WriteDamagedFiles : public ::testing::Test {
protected:
    void SetUp() override { TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb"); }
};

}  // namespace

TEST_F(WriteDamagedFiles, TheUndamagedFileTakesEveryOperation) {
    const Outcome o = runAll(original(), "undamaged");
    EXPECT_EQ(o.failed, 0);
}

TEST_F(WriteDamagedFiles, TruncatedFilesAreRefusedUnchanged) {
    const std::string bytes = original();
    for (std::size_t pages = 3; pages < bytes.size() / kPageSize; pages += 9)
        runAll(bytes.substr(0, pages * kPageSize), "cut to " + std::to_string(pages) + " pages", true);
}

TEST_F(WriteDamagedFiles, DamageToWhatTheWriterReliesOnIsRefused) {
    const std::size_t tdef = kHashDefinition * kPageSize;
    const std::size_t rootAt = Database::open(test::jetFixture("jackcess-hash-3000.mdb").string())
                                   .table("Hash").definition().indexData.at(0).rootPageOffset();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        putLe32(reinterpret_cast<std::uint8_t*>(s.data() + at), v);
    };
    const Database fixture = Database::open(test::jetFixture("jackcess-hash-3000.mdb").string());
    // The file offset of the usage map row `map` names.
    const auto mapRowAt = [](const std::string& s, std::uint32_t map) {
        const std::uint32_t page = rowPointerPage(map);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data() + page * kPageSize);
        return page * kPageSize + DataPage(bytes, page).row(std::uint16_t(rowPointerRow(map))).start;
    };
    // The inline map row `map` made to name page 100000 (its start page,
    // and the first bit set).
    const auto pastTheEnd = [&](std::string& s, std::uint32_t map) {
        const std::size_t at = mapRowAt(s, map);
        ASSERT_EQ(s[at], char(usage_map::kInline));
        put32(s, at + 1, 100000);
        s[at + usage_map::kInlineBitmap] |= 1;
    };
    const auto owned = [&](const std::string& s) {
        return le32(reinterpret_cast<const std::uint8_t*>(s.data() + tdef + tdef::kOwnedPagesMap));
    };
    const std::vector<Case> cases = {
        {"owned-pages map pointer flipped", [&](std::string& s) { s[tdef + tdef::kOwnedPagesMap + 1] ^= char(0xFF); }},
        {"owned-pages map pointer to another row",
         [&](std::string& s) { put32(s, tdef + tdef::kOwnedPagesMap, owned(s) ^ 0x04); }},
        {"owned-pages map shorter than 5 bytes",
         [&](std::string& s) {
             const std::uint32_t map = owned(s);
             const std::size_t page = (map >> 8) * kPageSize;
             const std::size_t slot = page + data_page::kRowTable + 2 * (map & 0xFF);
             const std::uint16_t end = (map & 0xFF) == 0 ? kPageSize : le16(reinterpret_cast<std::uint8_t*>(s.data() + slot - 2)) & data_page::kOffsetMask;
             putLe16(reinterpret_cast<std::uint8_t*>(s.data() + slot), std::uint16_t(end - 3));
         }},
        {"index root outside the file", [&](std::string& s) { put32(s, tdef + rootAt, 100000); }},
        {"index root on a data page", [&](std::string& s) { put32(s, tdef + rootAt, hashPages(page_type::kData).at(0)); }},
        // Maps the writer never changes: the pages they name past the end
        // would be appended to Hash and then have two owners.
        {"a system table's owned-pages map naming a page past the end",
         [&](std::string& s) { pastTheEnd(s, fixture.table("MSysQueries").definition().ownedPagesMap); }},
        {"the catalog's long-value map naming a page past the end",
         [&](std::string& s) { pastTheEnd(s, fixture.catalogTable().definition().longValueMaps.at(0).ownedPages); }},
        {"a long value of the catalog stored past the end",
         [&](std::string& s) {
             // A memo of a catalog row on page 14, stored as one row elsewhere
             // (flags 0x40, row 3 of long-value page 23).
             const std::size_t header = 14 * kPageSize + 2380;
             ASSERT_EQ(le32(reinterpret_cast<const std::uint8_t*>(s.data() + header)) >> 24, 0x40u);
             ASSERT_EQ(le32(reinterpret_cast<const std::uint8_t*>(s.data() + header + 4)), makeRowPointer(23, 3));
             put32(s, header + 4, makeRowPointer(100000, 3));
         }},
    };
    for (const Case& c : cases) {
        std::string bytes = original();
        c.damage(bytes);
        runAll(bytes, c.what, true);
    }
}

// The slots after a deleted row are moved with it, so the delete relies on
// them: a live one outside the page (here: a row count raised over the
// zeros between the slot table and the rows, once a whole-page move that
// wiped the page's header) stops the delete before anything changes; a
// deleted one with such offsets is left as it is.
TEST_F(WriteDamagedFiles, SlotsAfterADeletedRowOutsideThePage) {
    // The row the delete operation takes: the middle one in scan order.
    RowLocation middle;
    {
        const Database db = Database::open(test::jetFixture("jackcess-hash-3000.mdb").string());
        const Table hash = db.table("Hash");
        std::uint32_t seen = 0;
        for (auto c = hash.cursor(); c.next();)
            if (++seen == kRows / 2) middle = c.location();
    }
    const std::size_t page = middle.page * kPageSize;
    const auto rowCount = [&](const std::string& s) {
        return le16(reinterpret_cast<const std::uint8_t*>(s.data() + page + data_page::kRowCount));
    };
    const auto setWord = [](std::string& s, std::size_t at, std::uint16_t v) {
        putLe16(reinterpret_cast<std::uint8_t*>(s.data() + at), v);
    };
    ASSERT_NE(middle.page, 0u);
    ASSERT_LT(middle.row + 1u, rowCount(original()));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"row count raised by six", [&](std::string& s) { setWord(s, page + data_page::kRowCount, rowCount(s) + 6); }, true},
        {"the next slot pointing into the header",
         [&](std::string& s) { setWord(s, page + data_page::kRowTable + 2 * (middle.row + 1), 8); }, true},
        {"a deleted last slot pointing into the header",
         [&](std::string& s) {
             const std::uint16_t n = rowCount(s);
             setWord(s, page + data_page::kRowCount, n + 1);
             setWord(s, page + data_page::kRowTable + 2 * n, data_page::kDeleted | 8);
         },
         false},
    };
    MemoryEnv disk;
    const std::string path = "damaged.mdb";
    for (const Case& c : cases) {
        std::string bytes = original();
        c.damage(bytes);
        disk.store(path, bytes);
        std::string error;
        try {  // straight to the row, as after a look-up through an index
            auto db = DatabaseWriter::open(path, disk);
            db->table("Hash").deleteRow(middle);
            db->close();
        } catch (const Error& e) {
            error = e.what();
        }
        if (c.refused) {
            EXPECT_NE(error.find("data page " + std::to_string(middle.page) + " is malformed"), std::string::npos)
                << c.what << ": " << error;
            EXPECT_TRUE(disk.contents(path) == bytes) << c.what << ": the file changed";
        } else {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_EQ(problems(path, kRows - 1, disk), "") << c.what;
        }
    }
}

// One flipped byte anywhere in a page of each kind the writer reads on its
// way: never a crash, and every success leaves a consistent file.
TEST_F(WriteDamagedFiles, AFlippedByteInAnyPageKindIsSafe) {
    // The right-edge leaf, where added rows go, and one in the middle.
    std::uint32_t rightLeaf = 0, middleLeaf = 0;
    for (const std::uint32_t p : hashPages(page_type::kIndexLeaf)) {
        const auto next = le32(reinterpret_cast<const std::uint8_t*>(original().data() + p * kPageSize + index_page::kNextPage));
        const auto prev = le32(reinterpret_cast<const std::uint8_t*>(original().data() + p * kPageSize + index_page::kPrevPage));
        if (next == 0 && !rightLeaf) rightLeaf = p;
        if (next != 0 && prev != 0 && !middleLeaf) middleLeaf = p;
    }
    const std::uint32_t node = hashPages(page_type::kIndexNode).at(0);
    const std::vector<std::uint32_t> data = hashPages(page_type::kData);
    const std::uint32_t dataPage = data.at(data.size() / 2);
    struct Region {
        const char* what;
        std::uint32_t page;
        std::size_t from, to, step;
    };
    int failed = 0;
    for (const Region& r : {Region{"right-edge leaf header and bitmap", rightLeaf, 0, index_page::kEntries, 4},
                            Region{"right-edge leaf entries", rightLeaf, index_page::kEntries, kPageSize, 61},
                            Region{"middle leaf header and bitmap", middleLeaf, 0, index_page::kEntries, 11},
                            Region{"middle leaf entries", middleLeaf, index_page::kEntries, kPageSize, 97},
                            Region{"intermediate index page", node, 0, 0x200, 9},
                            Region{"data page header and slots", dataPage, 0, 80, 2},
                            Region{"data page rows", dataPage, 80, kPageSize, 127},
                            Region{"table definition", kHashDefinition, 0, 0x200, 5}}) {
        for (std::size_t at = r.from; at < r.to; at += r.step) {
            const std::size_t flip = r.page * kPageSize + at;
            failed += runAll(flippedAt(original(), flip), std::string(r.what) + " byte " + std::to_string(at), false, flip).failed;
        }
    }
    EXPECT_GT(failed, 50);  // most of these bytes matter
}

// A damaged page that an insert meets only part-way (the left neighbour of
// the right-edge leaf, read when that leaf splits): the insert fails, the
// file keeps the last commit, and nothing more is written.
TEST_F(WriteDamagedFiles, AnInsertStoppedPartWayCommitsNothing) {
    std::string bytes = original();
    std::uint32_t neighbour = 0;
    for (const std::uint32_t p : hashPages(page_type::kIndexLeaf))
        if (le32(reinterpret_cast<const std::uint8_t*>(bytes.data() + p * kPageSize + index_page::kNextPage)) == 0) {
            neighbour = le32(reinterpret_cast<const std::uint8_t*>(bytes.data() + p * kPageSize + index_page::kPrevPage));
            break;
        }
    ASSERT_NE(neighbour, 0u);
    bytes[neighbour * kPageSize] = char(page_type::kData);
    MemoryEnv disk;
    const std::string path = "damaged.mdb";
    disk.store(path, bytes);

    auto db = DatabaseWriter::open(path, disk);
    TableWriter& t = db->table("Hash");
    std::string committed = bytes;
    std::string error;
    for (int i = 0; i < 3000 && error.empty(); ++i) {
        try {
            t.insertRow({{"SerialHash", std::to_string(i)}});
            db->commit();
            committed = disk.contents(path);
        } catch (const Error& e) {
            error = e.what();
        }
    }
    EXPECT_NE(error.find("not an index page"), std::string::npos) << error;
    EXPECT_THROW(t.insertRow({{"SerialHash", "after"}}), Error);
    EXPECT_THROW(db->commit(), Error);
    db->close();
    EXPECT_TRUE(disk.contents(path) == committed);
}
