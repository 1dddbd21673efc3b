// The bytes the writer produces from a fixed input never change: the
// template, files of 1,000, 100,000 and 1,000,000 rows, and those files after
// deletes at both ends and in the middle. Other programs read these files;
// a change of a single byte is a change of the file format we ship, so it is
// made on purpose, with the constants below, never by accident.
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"
#include "support/TestPaths.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <map>

using namespace tolvane;
using namespace tolvane::jet;

namespace {

std::string md5(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// 128 hex digits made from k, like the digest of a key.
std::string digestOf(std::uint64_t k) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    std::uint64_t x = k * 0x9E3779B97F4A7C15ull + 1;
    while (s.size() < 128) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        for (int i = 0; i < 16; ++i) s.push_back(hex[(x >> (4 * i)) & 15]);
    }
    return s;
}

std::string fileWithRows(const test::TempDir& dir, std::uint64_t rows) {
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    const auto path = (dir / ("rows" + std::to_string(rows) + ".mdb")).string();
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    auto db = DatabaseWriter::open(path);
    TableWriter& t = db->table("Hash");
    for (std::uint64_t k = 1; k <= rows; ++k) t.insertRow({{"SerialHash", digestOf(k)}});
    db->close();
    return path;
}

// Deletes the rows whose ID lies in [first, last], in ascending ID order.
void deleteIds(const std::string& path, int first, int last) {
    auto db = DatabaseWriter::open(path);
    TableWriter& t = db->table("Hash");
    std::map<int, RowLocation> at;
    for (RowCursor c = t.rows().cursor(); c.next();) {
        const int id = c.value(0).asInt32();
        if (id >= first && id <= last) at.emplace(id, c.location());
    }
    for (const auto& [id, where] : at) t.deleteRow(where);
    db->close();
}

struct Expected {
    std::uint64_t rows;
    const char* written;
    const char* afterDeletes;  // first 500, last 500 and 500 from the middle
};

}  // namespace

TEST(WrittenBytes, TemplateIsUnchanged) {
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    EXPECT_EQ(md5(std::string(bytes.begin(), bytes.end())), "2a34eaecd30be78c654de4a16e2c48d5");
    const auto empty = write::newAccessDatabase();
    EXPECT_EQ(md5(std::string(empty.begin(), empty.end())), "a4c55e74f7ddab2916ce41cd5265ab5f");
}

TEST(WrittenBytes, FilesOfRowsAndAfterDeletesAreUnchanged) {
    const Expected cases[] = {
        {1'000, "a406013c5b1a3088ef325cb12069d65e", "5b807b212693028850fcdac8fd216e54"},
        {100'000, "11d2ec271803fc9910bb144f51f1c0da", "04754be226f00da8fa8b0791e3ccd845"},
        {1'000'000, "ce052c3321c499731807b162ffd30154", "313ac0c596069f492121a860f50d651f"},
    };
    for (const Expected& e : cases) {
        test::TempDir dir;
        const std::string path = fileWithRows(dir, e.rows);
        EXPECT_EQ(md5(test::readFile(path)), e.written) << e.rows << " rows";
        const int n = static_cast<int>(e.rows);
        deleteIds(path, 1, 500);
        deleteIds(path, n - 499, n);
        deleteIds(path, n / 2 - 250, n / 2 + 249);
        EXPECT_EQ(md5(test::readFile(path)), e.afterDeletes) << e.rows << " rows, after deletes";
    }
}
