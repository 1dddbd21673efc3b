#pragma once
// The row loop of create and append, without any window: every data row of a
// key grid becomes one entry digest inserted through the store command. The
// windows and tolvane-cli both write rows through this class.
#include <QString>
#include <QStringView>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "digest/sha2.h"

namespace tolvane::keylist {
class KeyGrid;
}

namespace tolvane::regfile {

class StoreCommand;
class EntryDigestSet;

// The insert statement for one entry digest (a digest is hexadecimal, so it
// never needs escaping).
std::string insertStatement(std::string_view digest);

// The ID string as create and append use it: blanks and control characters
// removed at both ends.
QString trimmedIdString(QStringView idString);

class RegFileWriter {
public:
    // Called after each row with its index; returning false ends the loop
    // (the rows written so far stay).
    using AfterRow = std::function<bool(int row)>;

    // `idString` is taken as given: trimming is the caller's decision.
    RegFileWriter(StoreCommand& command, QStringView idString);

    // Writes rows 1..RowCount()-1 in order, one statement each, committing
    // at least once a second and when stopped. Returns true when every row
    // was written, false when `afterRow` stopped the loop.
    bool writeRows(const keylist::KeyGrid& grid, const AfterRow& afterRow);

    // From now on a row whose entry digest is in `known` is skipped, and
    // each row written adds its digest there: given the file's own digests,
    // no key is written that the file holds or that an earlier row wrote.
    // Without this call every row is written (create and append as the
    // windows run them look nothing up).
    void skipKnown(EntryDigestSet& known) { known_ = &known; }
    std::int64_t skipped() const { return skipped_; }

private:
    void commit();
    // Adds the digest to known_; false when it was there.
    bool isNew(std::string_view hex);

    StoreCommand& command_;
    std::chrono::steady_clock::time_point lastCommit_;
    std::string idAnsi_;
    std::string statement_;  // the statement being built, reused
    EntryDigestSet* known_ = nullptr;
    std::int64_t skipped_ = 0;
};

}  // namespace tolvane::regfile
