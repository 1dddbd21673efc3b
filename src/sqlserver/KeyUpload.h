#pragma once
// The bulk upload: every data row of the key grid into a key table, as the
// SQL script export would store it (the row text followed by the ID string as
// typed, hashed or plain), so that a table filled by the upload equals one
// filled by running the script. What the window's "Upload to SQL Server
// table..." and "tolvane-cli sqlserver upload" both run, without a display.
//
// Rows go in arrays of bound parameters inside transactions, one commit per
// batch of about a second's work; a stop (cancel, error, killed process)
// keeps whole committed batches and nothing else. With `skipExisting` the
// field's values are read first and only rows whose value is not there yet
// go in, each value once, so that a rerun after a stop completes the table.
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/BulkRun.h"
#include "sqlserver/KeyTableOperation.h"

namespace tolvane::keylist {
class KeyGrid;
}

namespace tolvane::sqlserver {

struct UploadSettings {
    KeyTableSettings table;
    bool skipExisting = false;
};

enum class UploadOutcome { Done, Cancelled, Failed };

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::Done;
    std::int64_t stored = 0;   // rows the table received (committed)
    std::int64_t skipped = 0;  // rows left out: their value was there, or came earlier in the grid
    QString error;             // Failed: the database's message, its secrets scrubbed
    bool counted = true;       // false: a table without rollback could not be counted after a failure
};

// The value stored for data row `row` of `grid`.
QString uploadValue(const keylist::KeyGrid& grid, int row, const KeyTableSettings& settings);

// Connection failures, a missing table or field and the like throw
// tolvane::Error before anything is stored (MissingObjectError for a
// missing table or field); errors once rows go in end in Failed. The front
// is told the collation warning (kFoldsCaseWarning) before the rows go in,
// then begin() over the rows to store, advance() after each array of rows
// (false stops the run, keeping what is stored: it is committed), and end().
// The final message (uploadMessage) is the caller's to show.
UploadResult uploadKeys(const keylist::KeyGrid& grid, const UploadSettings& settings, platform::BulkFront& front);

// The message that ends an upload: how many rows the table received.
QString uploadMessage(const UploadResult& result);
inline const QString kUploadTitle = QStringLiteral("Upload to SQL Server table");
inline const QString kUploadCaption = QStringLiteral("Uploading keys to the table...");
inline const QString kUploadCancelQuestion = QStringLiteral("Are you sure you want to cancel the upload?");
inline const QString kUploadCancelTitle = kUploadTitle;
inline const QString kFoldsCaseWarning = QStringLiteral(
    "The field's collation does not tell upper from lower case (or accents): keys that differ only so count as "
    "the same key in this table.");

}  // namespace tolvane::sqlserver
