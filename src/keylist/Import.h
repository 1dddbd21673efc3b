#pragma once
// The "Load CSV/TXT..." import: resets the key grid, loads the file, then
// writes the header letters, the row numbers and the centring suffixes.
#include <QString>
#include <functional>

#include "keylist/KeyGrid.h"
#include "platform/Error.h"

namespace tolvane::keylist {

// The one message every failed import shows.
inline constexpr char kImportErrorText[] = "Cannot load data!\n\nFile must be in CSV (Text) format!";
inline constexpr char kImportErrorTitle[] = "Import error";

// Raised by loadKeyFile for every failure; what() is always kImportErrorText.
class ImportError : public Error {
public:
    ImportError() : Error(kImportErrorText) {}
};

// The header text of key column `col` (1-based): "A".."Z", then the next
// character codes "[" .. "~" up to column 62; from column 63 on, the column
// number in decimal digits (the next code would be DEL, a control character,
// and codes beyond it are control characters or letters that look alike).
QString headerLetters(int col);

// Steps 2 to 8 of the import around `load`, which fills the grid once it
// has been reset as the loader finds it (origin (1,1), 2x2, empty). When
// `load` fails the grid is reset again and the error goes on unchanged.
void importWith(KeyGrid& grid, const std::function<void(KeyGrid&)>& load);

// Steps 2 to 8 of the import: origin (1,1), reset to 2x2, LoadFromCSV with
// no row limit, header letters, row numbers, the centring suffix on every
// data cell. Throws ImportError on any failure; the grid is then 2x2 and
// empty (the state the reset left).
void loadKeyFile(KeyGrid& grid, const QString& path);

// loadKeyFile, and on failure the "Import error" message box through
// platform::ui(). Returns true when the file was loaded.
bool runImport(KeyGrid& grid, const QString& path);

}  // namespace tolvane::keylist
