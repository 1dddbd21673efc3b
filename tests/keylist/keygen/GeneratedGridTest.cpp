// A generated batch in the grid is exactly what importing its plain-text
// export gives: the same cells, markup included, and the same size.
#include <gtest/gtest.h>

#include <QString>

#include "keylist/ExportStream.h"
#include "keylist/GeneratedKeys.h"
#include "keylist/Import.h"
#include "platform/Error.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

using keylist::KeyFormat;
using keylist::KeyGrid;

void expectSameCells(const KeyGrid& a, const KeyGrid& b) {
    ASSERT_EQ(a.ColCount(), b.ColCount());
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < a.ColCount(); ++c)
            ASSERT_EQ(a.Cell(c, r), b.Cell(c, r)) << "cell " << c << "," << r;
}

TEST(GeneratedGrid, EqualsTheImportOfItsExport) {
    const struct {
        KeyFormat format;
        long long count;
    } cases[] = {
        {{}, 3000},                       // the defaults: three groups of five
        {{1, 1, "ABCDEFGHJK"}, 1},        // one key of one character: one key column
        {{1, 16, "0123456789"}, 50},      // digits only, leading zeros kept
        {{8, 16, "abcXYZ!$%"}, 2},        // the widest key
    };
    TempDir dir;
    for (const auto& c : cases) {
        keylist::KeyGenerator generator(c.format, c.count);
        const KeyGrid generated = *keylist::generateKeyGrid(generator);
        EXPECT_EQ(generated.ColCount(), 1 + c.format.groups);
        EXPECT_EQ(generated.RowCount(), 1 + c.count);

        const QString exported = QString::fromStdString((dir / "export.txt").string());
        {
            keylist::TextFileWriter out(exported);
            keylist::writePlainTextExport(generated, out);
        }
        KeyGrid imported;
        keylist::loadKeyFile(imported, exported);
        expectSameCells(generated, imported);
        EXPECT_EQ(generated.Cell(1, 0), QStringLiteral("A") + keylist::centringSuffix());
        EXPECT_EQ(generated.Cell(0, 1), QStringLiteral("1") + keylist::centringSuffix());
    }
}

TEST(GeneratedGrid, AFailureIsRaisedAsItIs) {
    // The avoidance leaves nothing: the generator's own message, not the import's.
    keylist::KeyGenerator generator({1, 1, "AB"}, 1, [](std::string_view) { return true; });
    try {
        keylist::generateKeyGrid(generator);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Only 0 different keys"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tolvane::test
