// Damaged copies of registration files, changed through the writer:
// adding a key, appending rows, deleting one, counting. The whole-file check
// is the judge: a file it calls damaged is refused by every write before a
// byte changes, and a file it calls sound takes every write and comes out
// sound, with every index in order and naming exactly the live rows. Never
// a crash, a hang or a read outside a page (the sanitizer build checks the
// last), never a wrong count.
//
// The copies live in memory (MemoryEnv): the flipped-byte loops write and
// re-reads a file some thousand times, which the system's files (proven by
// their own tests) would only slow down, under Wine by minutes.
#include "platform/Error.h"
#include "jet/check/Checker.h"
#include "jet/testing/MemoryEnv.h"
#include "jet/write/DatabaseCreator.h"
#include "jet/format/DataPage.h"
#include "jet/format/IndexKey.h"
#include "jet/read/Database.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/IndexTree.h"
#include "regfile/template/RegistrationSchema.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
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

// What the whole-file check says: "" for a sound file, else its first
// problem.
std::string checkVerdict(const std::string& path, file::Env& env) {
    try {
        const check::CheckResult r = check::checkDatabase(path, env);
        return r.ok() ? "" : r.problems.front().line();
    } catch (const std::exception& e) {
        return std::string("cannot be checked: ") + e.what();
    }
}

// The key the delete takes: the middle row in scan order, as the command
// line finds a key.
std::string middleKey(TableWriter& t, std::uint64_t rows) {
    std::optional<std::string> key;
    std::uint64_t seen = 0;
    std::size_t keyAt = 0;
    while (keyAt < t.rows().columns().size() && t.rows().columns()[keyAt].name != "SerialHash") ++keyAt;
    if (keyAt == t.rows().columns().size()) throw Error("Table Hash has no column SerialHash");
    for (RowCursor c = t.rows().cursor(); c.next();) {
        if (++seen != rows / 2 + 1) continue;
        const Value v = c.value(keyAt);
        if (v.kind() == Value::Kind::Text) key = v.asText();
        else if (!v.isNull()) throw Error("Column SerialHash is not text");
    }
    if (!key) throw Error("no middle row");
    return *key;
}

std::string flippedAt(std::string bytes, std::size_t at) {
    if (at < bytes.size()) bytes[at] = char(~bytes[at]);
    return bytes;
}

struct Operation {
    const char* name;
    std::function<void(const std::string& path, file::Env& env, std::uint64_t rows)> run;
    std::int64_t rowsChange;  // 0: the operation changes nothing
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        // One key, refused when it is there already, as the command line
        // adds it.
        {"add a key",
         [](const std::string& path, file::Env& env, std::uint64_t) {
             auto db = DatabaseWriter::open(path, env);
             TableWriter& t = db->table("Hash");
             const std::string key(128, 'n');
             if (t.rows().findFirst("SerialHash", Value::text(key))) throw Error("already exists");
             t.insertRow({{"SerialHash", key}});
             db->close();
         },
         1},
        // A list of keys, with a commit part-way.
        {"append 40 rows",
         [](const std::string& path, file::Env& env, std::uint64_t) {
             auto db = DatabaseWriter::open(path, env);
             TableWriter& t = db->table("Hash");
             for (int i = 0; i < 40; ++i) {
                 t.insertRow({{"SerialHash", std::string(128, char('a' + i % 26)) + std::to_string(i)}});
                 if (i == 19) db->commit();
             }
             db->close();
         },
         40},
        {"delete one row",
         [](const std::string& path, file::Env& env, std::uint64_t rows) {
             auto db = DatabaseWriter::open(path, env);
             TableWriter& t = db->table("Hash");
             const auto at = t.rows().findFirst("SerialHash", Value::text(middleKey(t, rows)));
             if (!at) throw Error("Serial key not found!");
             t.deleteRow(*at);
             db->close();
         },
         -1},
    };
    return ops;
}

struct Outcome {
    bool damaged = false;  // as the check judged it
    int failed = 0;
};

// The number `count` prints for the file: the stored count once every slot
// agrees with it, or an error.
std::optional<std::uint64_t> countOf(const std::string& path, file::Env& env) {
    try {
        return Database::open(path, OpenMode::ReadOnly, env).table("Hash").countRows();
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The rows a scan finds, or nothing when the scan fails.
std::optional<std::uint64_t> scannedRows(const std::string& path, file::Env& env) {
    try {
        const Database db = Database::open(path, OpenMode::ReadOnly, env);
        const Table t = db.table("Hash");
        std::uint64_t n = 0;
        for (auto c = t.cursor(); c.next();) ++n;
        return n;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// What table Hash is (its columns and indexes as the writer uses them, and
// whether it can take rows), or "" when it cannot be read. A flipped byte can leave a sound file of
// another table: a column renamed, shorter, of another type, an index on
// another column. The operations, written for the registration table, may
// then be refused as they would be on any such table.
std::string schemaOf(const std::string& path, file::Env& env) {
    try {
        const Database db = Database::open(path, OpenMode::ReadOnly, env);
        const Table t = db.table("Hash");
        const TableDefinition& d = t.definition();
        std::string s;
        for (const Column& c : d.columns) {
            s += c.name + "/" + std::to_string(c.type) + "/" + std::to_string(c.length) + "/" +
                 std::to_string(c.flags) + "/" + std::to_string(c.number) + ";";
        }
        for (const IndexData& x : d.indexData) {
            s += "index/" + std::to_string(x.flags);
            for (const IndexColumn& ic : x.columns) s += "/" + std::to_string(ic.columnNumber) + (ic.ascending ? "+" : "-");
            s += ";";
        }
        // A sound table whose AutoNumber is used up takes no more rows.
        if (d.autoNumber >= std::uint32_t(INT32_MAX)) s += "AutoNumber used up";
        return s;
    } catch (const Error&) {
        return "";
    }
}

// Judges `damaged` by the check, then runs every operation on it: refused
// unchanged when the check calls it damaged, else done and sound. A count
// gives the true number or fails, and fails only on a damaged file.
Outcome runAll(const std::string& damaged, const std::string& what, const std::string& undamaged) {
    MemoryEnv disk;
    const std::string path = "damaged.mdb";
    disk.store(path, damaged);
    const std::string verdict = checkVerdict(path, disk);
    Outcome outcome;
    outcome.damaged = !verdict.empty();
    const std::optional<std::uint64_t> count = countOf(path, disk);
    const std::optional<std::uint64_t> scanned = scannedRows(path, disk);
    disk.store("undamaged.mdb", undamaged);
    const bool otherSchema = !outcome.damaged && schemaOf(path, disk) != schemaOf("undamaged.mdb", disk);
    if (!outcome.damaged && !otherSchema) {  // a sound file may name its table otherwise
        EXPECT_TRUE(count && count == scanned) << what << ": count fails on a sound file";
    }
    if (count) {
        EXPECT_EQ(count, scanned) << what << ": count gives a wrong number (" << verdict << ")";
    }
    const std::uint64_t rows = count.value_or(0);
    for (const Operation& op : operations()) {
        disk.store(path, damaged);
        std::string error;
        try {
            op.run(path, disk, rows);
        } catch (const Error& e) {
            error = e.what();
        }
        if (!error.empty()) ++outcome.failed;
        if (outcome.damaged) {
            EXPECT_NE(error, "") << what << ", " << op.name << ": succeeded on a file the check calls damaged ("
                                 << verdict << ")";
            EXPECT_TRUE(disk.contents(path) == damaged) << what << ", " << op.name << ": failed (" << error
                                                        << ") but changed the file";
            continue;
        }
        if (!error.empty() && otherSchema) {
            EXPECT_TRUE(disk.contents(path) == damaged) << what << ", " << op.name << ": failed (" << error
                                                        << ") but changed the file";
            continue;
        }
        EXPECT_EQ(error, "") << what << ", " << op.name << ": refused a file the check calls sound";
        if (!error.empty()) continue;
        EXPECT_EQ(checkVerdict(path, disk), "") << what << ", " << op.name << ": the check finds the result damaged";
        EXPECT_EQ(problems(path, std::uint64_t(std::int64_t(rows) + op.rowsChange), disk), "") << what << ", " << op.name;
    }
    return outcome;
}

// Damage to the 3,000-row file another library wrote.
Outcome runAll(const std::string& damaged, const std::string& what) { return runAll(damaged, what, original()); }

// Every case here damages the 3,000-row file another library wrote.
class WriteDamagedFiles : public ::testing::Test {
protected:
    void SetUp() override { TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb"); }
};

}  // namespace

TEST_F(WriteDamagedFiles, TheUndamagedFileTakesEveryOperation) {
    const Outcome o = runAll(original(), "undamaged");
    EXPECT_FALSE(o.damaged);
    EXPECT_EQ(o.failed, 0);
}

TEST_F(WriteDamagedFiles, TruncatedFilesAreRefusedUnchanged) {
    const std::string bytes = original();
    for (std::size_t pages = 3; pages < bytes.size() / kPageSize; pages += 9)
        EXPECT_TRUE(runAll(bytes.substr(0, pages * kPageSize), "cut to " + std::to_string(pages) + " pages").damaged);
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
        // What count reports and delete used to take.
        {"stored row count one too high",
         [&](std::string& s) { put32(s, tdef + tdef::kRowCount, kRows + 1); }},
        // Where appended rows go: the table's last data page.
        {"a malformed last data page (its slot table past the page)",
         [&](std::string& s) {
             putLe16(reinterpret_cast<std::uint8_t*>(s.data() + hashPages(page_type::kData).back() * kPageSize +
                                                     data_page::kRowCount),
                     0x0FFF);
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
        EXPECT_TRUE(runAll(bytes, c.what).damaged) << c.what;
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
            failed += runAll(flippedAt(original(), flip), std::string(r.what) + " byte " + std::to_string(at)).failed;
        }
    }
    EXPECT_GT(failed, 50);  // most of these bytes matter
}

// A damaged page that an insert meets only part-way (the left neighbour of
// the right-edge leaf, read when that leaf splits): the insert fails, the
// file keeps the last commit, and nothing more is written. The check at the
// open refuses such a file, so the page is damaged after it, as a failing
// disk might.
TEST_F(WriteDamagedFiles, AnInsertStoppedPartWayCommitsNothing) {
    std::string bytes = original();
    std::uint32_t neighbour = 0;
    for (const std::uint32_t p : hashPages(page_type::kIndexLeaf))
        if (le32(reinterpret_cast<const std::uint8_t*>(bytes.data() + p * kPageSize + index_page::kNextPage)) == 0) {
            neighbour = le32(reinterpret_cast<const std::uint8_t*>(bytes.data() + p * kPageSize + index_page::kPrevPage));
            break;
        }
    ASSERT_NE(neighbour, 0u);
    MemoryEnv disk;
    const std::string path = "damaged.mdb";
    disk.store(path, bytes);

    auto db = DatabaseWriter::open(path, disk);
    {
        std::unique_ptr<file::File> f;
        ASSERT_EQ(disk.open(path, file::OpenMode::ReadWrite, f), 0);
        const char type = char(page_type::kData);
        ASSERT_EQ(f->write(std::uint64_t(neighbour) * kPageSize, &type, 1), 0);
        bytes[neighbour * kPageSize] = type;
    }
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

// What other readers of the format refuse, and what our writer used to
// refuse while the check passed it: a leaf's tail page (a reader follows
// it), an intermediate entry naming a row past the end, a partial page at
// the end, and every byte of the table's definition.
TEST_F(WriteDamagedFiles, WhatOtherReadersRefuseIsRefused) {
    const std::vector<std::uint32_t> leaves = hashPages(page_type::kIndexLeaf);
    ASSERT_GE(leaves.size(), 2u);
    for (const std::uint32_t leaf : leaves) {
        std::string bytes = original();
        bytes[leaf * kPageSize + index_page::kTailPage + 2] ^= 0x5A;
        EXPECT_TRUE(runAll(bytes, "leaf " + std::to_string(leaf) + ", tail page byte 0x16").damaged) << leaf;
    }
    for (const std::uint32_t node : hashPages(page_type::kIndexNode)) {
        for (std::size_t at = index_page::kEntries; at < index_page::kEntries + 64; ++at)
            runAll(flippedAt(original(), node * kPageSize + at), "intermediate page " + std::to_string(node) +
                                                                      " byte " + std::to_string(at));
    }
    EXPECT_TRUE(runAll(original() + std::string(100, '\0'), "a partial page at the end").damaged);
    EXPECT_TRUE(runAll(original().substr(0, original().size() - 100), "cut inside the last page").damaged);
    const std::size_t length =
        le32(reinterpret_cast<const std::uint8_t*>(original().data() + kHashDefinition * kPageSize + tdef::kLength));
    for (std::size_t at = 0; at < length && at < kPageSize; ++at)
        runAll(flippedAt(original(), kHashDefinition * kPageSize + at), "table definition byte " + std::to_string(at));
}

// Files of our own writer, built in memory, so these run without the
// shared fixtures.
namespace {

constexpr std::uint64_t kSmallRows = 700;  // two leaves and a root above them in each index

std::string registrationFile(std::uint64_t rows, file::MemoryEnv& disk, const std::string& path,
                             std::uint64_t firstId = 1) {
    if (firstId == 1) {
        const Bytes empty = regfile::newRegistrationDatabase();
        disk.store(path, std::string(empty.begin(), empty.end()));
    }
    auto db = DatabaseWriter::open(path, disk);
    TableWriter& t = db->table("Hash");
    for (std::uint64_t i = firstId; i < firstId + rows; ++i) {
        std::string key = "k" + std::to_string(i) + "-";
        key.resize(128, 'e');
        t.insertRow({{"SerialHash", key}});
    }
    db->close();
    return disk.contents(path);
}

const std::string& smallFile() {
    static const std::string bytes = [] {
        MemoryEnv disk;
        return registrationFile(kSmallRows, disk, "small.mdb");
    }();
    return bytes;
}

// TOLVANE_FLIP_EVERY=n flips every n-th byte (1: all of them, a run of
// hours, for changes to the check or the writer); without it a fixed
// sample.
std::size_t flipEvery() {
    const char* n = std::getenv("TOLVANE_FLIP_EVERY");
    return n ? std::max(1, std::atoi(n)) : 0;
}

}  // namespace

// Every byte of a small file flipped (or a sample: each page's header, and
// bytes spread over the rest), each copy judged by the check and then added
// to, appended to, deleted from and counted.
TEST(WriteDamagedOwnFiles, AFlipCampaignOverASmallFile) {
    const std::string& file = smallFile();
    ASSERT_EQ(checkVerdict("small.mdb", [&]() -> file::Env& {
                  static MemoryEnv disk;
                  disk.store("small.mdb", file);
                  return disk;
              }()),
              "");
    int damaged = 0, flips = 0;
    const std::size_t every = flipEvery();
    for (std::size_t at = 0; at < file.size(); ++at) {
        // The sample: bytes of each page's header and of the rest of its
        // first 512 bytes (index bitmaps, definitions, slot tables). A flip
        // the check calls sound costs every write and a check of each
        // result, so the sample stays small.
        const std::size_t inPage = at % kPageSize;
        const bool sampled = (inPage < 32 && inPage % 7 == 1) || (inPage < 0x200 && inPage % 251 == 3);
        if (every ? at % every != 0 : !sampled) continue;
        std::string bytes = file;
        // Most bytes all bits flipped; some one bit (off by one: a neighbour
        // page, a count one too high).
        bytes[at] = char(at % 3 == 0 ? bytes[at] ^ 0x01 : ~bytes[at]);
        ++flips;
        damaged += runAll(bytes, "byte " + std::to_string(at) + " (page " + std::to_string(at / kPageSize) + ")", file).damaged;
        if (::testing::Test::HasFailure() && !every) break;  // one finding at a time
    }
    EXPECT_GT(damaged, flips / 3);  // most header bytes matter
}

// Page 0's format name ("Standard Jet DB" at byte 4): a file with any of
// its characters damaged is one the check calls damaged and every write
// refuses; the NUL after it is looked at by neither.
TEST(WriteDamagedOwnFiles, TheHeaderNameIsJudgedAlikeByTheCheckAndTheWrites) {
    const std::string& file = smallFile();
    for (std::size_t at = 4; at <= 19; ++at)
        EXPECT_EQ(runAll(flippedAt(file, at), "header byte " + std::to_string(at), file).damaged, at < 19) << at;
}

// A commit torn by a crash, the file then copied without its journal: some
// of the commit's pages written, the others not. The check calls each mix
// sound or damaged, and the writes follow it.
TEST(WriteDamagedOwnFiles, TornCommitsCopiedWithoutTheirJournal) {
    const std::string& before = smallFile();
    MemoryEnv disk;
    disk.store("torn.mdb", before);
    const std::string after = registrationFile(700, disk, "torn.mdb", kSmallRows + 1);
    ASSERT_GT(after.size(), before.size());
    std::vector<std::uint32_t> changed;  // pages that existed and changed
    for (std::uint32_t p = 0; p < before.size() / kPageSize; ++p)
        if (before.compare(p * kPageSize, kPageSize, after, p * kPageSize, kPageSize) != 0) changed.push_back(p);
    ASSERT_GE(changed.size(), 4u);
    // The appended pages are written first: all of them, or none (zeros).
    const auto torn = [&](const std::vector<bool>& written, bool appended) {
        std::string bytes = appended ? after : before + std::string(after.size() - before.size(), '\0');
        for (std::size_t i = 0; i < changed.size(); ++i) {
            const std::string& from = written[i] ? after : before;
            bytes.replace(changed[i] * kPageSize, kPageSize, from, changed[i] * kPageSize, kPageSize);
        }
        return bytes;
    };
    int damaged = 0, mixes = 0;
    for (const bool appended : {true, false}) {
        for (std::size_t i = 0; i < changed.size(); ++i) {
            std::vector<bool> only(changed.size(), false), allBut(changed.size(), true), prefix(changed.size(), false);
            only[i] = true;
            allBut[i] = false;
            for (std::size_t j = 0; j <= i; ++j) prefix[j] = true;
            for (const auto& [what, written] : {std::pair{"only", only}, std::pair{"all but", allBut},
                                                std::pair{"up to", prefix}}) {
                const std::string name = std::string(what) + " page " + std::to_string(changed[i]) +
                                         (appended ? ", appended pages written" : ", appended pages zero");
                damaged += runAll(torn(written, appended), name, before).damaged;
                ++mixes;
            }
        }
    }
    EXPECT_GT(damaged, mixes / 2);
}
