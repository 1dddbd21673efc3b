#include "regfile/RegFileWriter.h"

#include "digest/DigestPipeline.h"
#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"
#include "jet/write/DatabaseWriter.h"
#include "regfile/EntryDigestSet.h"
#include "regfile/StoreConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tolvane::regfile {
namespace {

constexpr std::string_view kInsertHead = "Insert into Hash(SerialHash) values ('";
constexpr std::string_view kInsertTail = "');";

// Rows are hashed a block at a time and then inserted: each of the two
// loops then keeps its code and data in the processor's caches, which
// alternating row by row does not (in the engine's benchmark, a quarter
// less time end to end).
constexpr int kRowsPerBlock = 256;

// A long run commits after its first block of rows and then at least once a
// second of work, so that a crash or a failed write loses at most the rows
// of the last second (a new file is in place from its first commit on); a
// stop (cancel) commits at once.
constexpr auto kCommitEvery = std::chrono::seconds(1);

}  // namespace

std::string insertStatement(std::string_view digest) {
    std::string s;
    s.reserve(kInsertHead.size() + digest.size() + kInsertTail.size());
    s.append(kInsertHead).append(digest).append(kInsertTail);
    return s;
}

QString trimmedIdString(QStringView idString) {
    // Blanks and control characters are everything up to U+0020.
    qsizetype begin = 0, end = idString.size();
    while (begin < end && idString[begin].unicode() <= u' ') ++begin;
    while (end > begin && idString[end - 1].unicode() <= u' ') --end;
    return idString.sliced(begin, end - begin).toString();
}

RegFileWriter::RegFileWriter(StoreCommand& command, QStringView idString)
    : command_(command), idAnsi_(platform::toAnsi(idString)) {
    // The statement keeps its head and tail; each row only rewrites the digest.
    statement_.assign(kInsertHead);
    statement_.append(digest::kSha512HexLength, '0');
    statement_.append(kInsertTail);
}

bool RegFileWriter::isNew(std::string_view hex) {
    EntryDigestSet::Digest digest;
    EntryDigestSet::parse(hex, digest);
    return known_->insert(digest);
}

bool RegFileWriter::writeRows(const keylist::KeyGrid& grid, const AfterRow& afterRow) {
    constexpr std::size_t kHex = digest::kSha512HexLength;
    char* digestOut = statement_.data() + kInsertHead.size();
    lastCommit_ = std::chrono::steady_clock::now() - kCommitEvery;  // the first block is committed at once
    // The blocks are hashed on worker threads while this one inserts the
    // block before; the rows go in in grid order all the same.
    const std::string& idAnsi = idAnsi_;
    digest::DigestPipeline hashed(1, grid.RowCount(), kRowsPerBlock, kHex,
                                  [&grid, &idAnsi](digest::Sha512Hasher& hasher, std::string& rowAnsi, long first,
                                                   long count, char* out) {
                                      for (long k = 0; k < count; ++k) {
                                          rowAnsi.clear();
                                          grid.AppendRowTextAnsi(static_cast<int>(first + k), rowAnsi);
                                          hasher.hexInto(rowAnsi, idAnsi, out + static_cast<std::size_t>(k) * kHex);
                                      }
                                  });
    for (digest::DigestPipeline::Block block = hashed.next(); block.count != 0; block = hashed.next()) {
        for (long k = 0; k < block.count; ++k) {
            const int row = static_cast<int>(block.first + k);
            const char* hex = block.digests + static_cast<std::size_t>(k) * kHex;
            if (known_ && !isNew(std::string_view(hex, kHex))) {
                ++skipped_;
            } else {
                std::memcpy(digestOut, hex, kHex);
                command_.setCommandText(statement_);
                command_.execute();
            }
            if (afterRow && !afterRow(row)) {
                commit();
                return false;
            }
        }
        if (std::chrono::steady_clock::now() - lastCommit_ >= kCommitEvery) commit();
    }
    return true;
}

void RegFileWriter::commit() {
    command_.connection().commit();
    lastCommit_ = std::chrono::steady_clock::now();
}

}  // namespace tolvane::regfile
