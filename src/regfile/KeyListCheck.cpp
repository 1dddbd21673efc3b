#include "regfile/KeyListCheck.h"

#include "jet/file/Recovery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "digest/DigestPipeline.h"
#include "digest/sha2.h"
#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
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

KeyListCheck checkKeyList(const keylist::KeyGrid& grid, const EntryDigestSet& entries, QStringView idString,
                          const CheckProgress& progress) {
    const std::string idAnsi = platform::toAnsi(idString);
    KeyListCheck result;
    // Blocks of rows are hashed on worker threads; this one looks each
    // block up together, in row order.
    constexpr long kBlock = 256;
    constexpr std::size_t kBytes = sizeof(EntryDigestSet::Digest);
    digest::DigestPipeline hashed(1, grid.RowCount(), kBlock, kBytes,
                                  [&grid, &idAnsi](digest::Sha512Hasher& hasher, std::string& row, long first, long count,
                                                   char* out) {
                                      for (long k = 0; k < count; ++k) {
                                          row.clear();
                                          grid.AppendRowTextAnsi(static_cast<int>(first + k), row);
                                          hasher.bytesInto(row, idAnsi,
                                                           reinterpret_cast<unsigned char*>(out + static_cast<std::size_t>(k) * kBytes));
                                      }
                                  });
    std::array<EntryDigestSet::Digest, kBlock> digests;
    std::array<bool, kBlock> found;
    // About a hundredth of a second of work between two reports.
    constexpr long kReportEvery = 16 * kBlock;
    for (digest::DigestPipeline::Block block = hashed.next(); block.count != 0; block = hashed.next()) {
        const auto n = static_cast<std::size_t>(block.count);
        std::memcpy(digests.data(), block.digests, n * kBytes);
        entries.containsEach(std::span(digests.data(), n), found.data());
        for (std::size_t k = 0; k < n; ++k) {
            if (found[k])
                ++result.present;
            else
                result.missingRows.push_back(static_cast<int>(block.first + static_cast<long>(k)));
        }
        const long done = block.first + block.count - 1;
        if (progress && (done % kReportEvery == 0 || done == grid.RowCount() - 1) && !progress(static_cast<int>(done))) {
            result.complete = false;
            break;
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
        // A FIFO or a device would hold the engine's open up: refused at once.
        if (!platform::regularFileProblem(regFile).empty()) throw Error("not a regular file");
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
