#include "regfile/KeyListCheck.h"

#include "jet/file/Recovery.h"

#include <algorithm>
#include <array>
#include <memory>

#include "digest/sha2.h"
#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"

namespace tolvane::regfile {
namespace {

// The entry digest of `key` + `idAnsi` as bytes.
EntryDigestSet::Digest entryDigestOf(digest::Sha512Hasher& hasher, std::string_view key, std::string_view idAnsi) {
    EntryDigestSet::Digest bytes;
    hasher.bytesInto(key, idAnsi, bytes.data());
    return bytes;
}

}  // namespace

KeyListCheck checkKeyList(const keylist::KeyGrid& grid, const EntryDigestSet& entries, QStringView idString) {
    const std::string idAnsi = platform::toAnsi(idString);
    digest::Sha512Hasher hasher;
    KeyListCheck result;
    std::string row;
    // A block of rows is hashed, then looked up together.
    constexpr int kBlock = 64;
    std::array<EntryDigestSet::Digest, kBlock> digests;
    std::array<bool, kBlock> found;
    for (int first = 1; first < grid.RowCount(); first += kBlock) {
        const int n = std::min(kBlock, grid.RowCount() - first);
        for (int k = 0; k < n; ++k) {
            row.clear();
            grid.AppendRowTextAnsi(first + k, row);
            digests[static_cast<std::size_t>(k)] = entryDigestOf(hasher, row, idAnsi);
        }
        entries.containsEach(std::span(digests.data(), static_cast<std::size_t>(n)), found.data());
        for (int k = 0; k < n; ++k) {
            if (found[static_cast<std::size_t>(k)])
                ++result.present;
            else
                result.missingRows.push_back(first + k);
        }
    }
    return result;
}

keylist::KeyGenerator::Avoid avoidEntriesOf(const QString& regFile, const QString& idString) {
    struct Avoidance {
        EntryDigestSet entries;
        std::string idAnsi;
        digest::Sha512Hasher hasher;
    };
    auto avoidance = std::make_shared<Avoidance>();
    try {
        avoidance->entries = EntryDigestSet::readFile(regFile);
    } catch (const jet::file::JournalError&) {
        throw;  // says what is the matter: a journal to roll back or to look at
    } catch (const std::exception&) {
        throw Error(text::kNotRegFile.toStdString());
    }
    avoidance->idAnsi = platform::toAnsi(trimmedIdString(idString));
    // Generated keys are ASCII, so their bytes are their Windows-1252 text.
    return [avoidance](std::string_view key) {
        return avoidance->entries.contains(entryDigestOf(avoidance->hasher, key, avoidance->idAnsi));
    };
}

}  // namespace tolvane::regfile
