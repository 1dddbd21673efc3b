#pragma once
// Many keys against one registration file at once: which rows of a key list
// have their entry in the file, and the look-up that keeps new keys out of
// it. The file is read once into an EntryDigestSet; each key is then one
// digest and one probe.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

#include "keylist/KeyGenerator.h"
#include "regfile/EntryDigestSet.h"

namespace tolvane::keylist {
class KeyGrid;
}

namespace tolvane::regfile {

struct KeyListCheck {
    std::int64_t present = 0;
    std::vector<int> missingRows;  // data rows without an entry, in grid order
    bool complete = true;          // false: `progress` stopped it part-way

    std::int64_t missing() const { return static_cast<std::int64_t>(missingRows.size()); }
};

// Every data row's entry digest (its row text followed by `idString`, taken
// as given) looked up in `entries`. Rows count one by one: a key listed
// twice counts twice. `progress`, when given, is told the rows checked so
// far every few thousand rows and at the end; false from it stops the check.
using CheckProgress = std::function<bool(std::int64_t rowsDone)>;
KeyListCheck checkKeyList(const keylist::KeyGrid& grid, const EntryDigestSet& entries, QStringView idString,
                          const CheckProgress& progress = {});

// What the key generator avoids: keys whose entry digest, with the ID string
// trimmed as create and append trim it, is in the registration file at
// `regFile`. Raises tolvane::Error when the file cannot be read.
keylist::KeyGenerator::Avoid avoidEntriesOf(const QString& regFile, const QString& idString);

}  // namespace tolvane::regfile
