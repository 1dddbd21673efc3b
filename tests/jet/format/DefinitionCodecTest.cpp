// Table definitions as the writer holds them: parsing the stored bytes and
// encoding the result gives the same bytes again, for every table of the
// shared fixtures (files of Access and of another library) and of our own
// template, system tables included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegistrationFiles.h"
#include "jet/read/Database.h"
#include "jet/format/DefinitionChain.h"
#include "jet/format/TableDefinition.h"

namespace tolvane::jet {
namespace {

// Every table definition of the file, as the reader joins its pages.
std::vector<std::pair<std::string, Bytes>> definitions(const std::string& path) {
    const Database db = Database::open(path);
    std::vector<std::pair<std::string, Bytes>> out;
    for (const CatalogEntry& e : db.catalog())
        if (e.isTable()) out.emplace_back(e.name, readDefinitionChain(e.definitionPage(), [&](uint32_t n) { return db.pager().page(n); }).bytes);
    return out;
}

// Bytes 0..7 of the first page are the page's (type, free space, next
// page), which the page layout fills; the definition proper follows.
void expectExactInverse(const std::string& file, const std::string& table, const Bytes& stored) {
    SCOPED_TRACE(file + ": " + table);
    const Bytes encoded = TableDefinition::parse(stored, 0).encode();
    ASSERT_EQ(encoded.size(), stored.size());
    for (std::size_t i = tdef::kLength; i < stored.size(); ++i) {
        if (encoded[i] != stored[i]) {
            ADD_FAILURE() << "first difference at offset " << i << ": stored " << int(stored[i]) << ", encoded "
                          << int(encoded[i]);
            return;
        }
    }
}

TEST(JetDefinitionCodec, ParseAndEncodeAreExactInversesOnTheFixtures) {
    TOLVANE_NEED_JET_FIXTURE("");
    for (const auto& entry : std::filesystem::directory_iterator(test::jetFixture(""))) {
        if (entry.path().extension() != ".mdb") continue;
        for (const auto& [table, bytes] : definitions(entry.path().string()))
            expectExactInverse(entry.path().filename().string(), table, bytes);
    }
}

TEST(JetDefinitionCodec, ParseAndEncodeAreExactInversesOnOurTemplate) {
    const test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir.path() / "template.mdb");
    const auto defs = definitions(path);
    ASSERT_FALSE(defs.empty());
    for (const auto& [table, bytes] : defs) expectExactInverse("template", table, bytes);
}

}  // namespace
}  // namespace tolvane::jet
