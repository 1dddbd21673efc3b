#include "keylist/Import.h"

#include <charconv>
#include <exception>

#include "platform/Ui.h"

namespace tolvane::keylist {

QString headerLetters(int col) {
    if (col >= 1 && col <= 62) return QString(QChar(static_cast<char16_t>(64 + col)));
    return QString::number(col);
}

void importWith(KeyGrid& grid, const std::function<void(KeyGrid&)>& load) {
    try {
        grid.SetCsvOrigin(1, 1);
        grid.Reset(2, 2);
        load(grid);
    } catch (...) {
        // Whatever went wrong (unreadable, not text, out of memory), the grid
        // goes back to the reset state rather than keeping half a file.
        try {
            grid.Reset(2, 2);
        } catch (...) {
        }
        throw;
    }
    const int cols = grid.ColCount();
    const int rows = grid.RowCount();
    for (int c = 1; c < cols; ++c) {
        const QByteArray letters = headerLetters(c).toUtf8();
        grid.SetCellUtf8(c, 0, std::string_view(letters.constData(), static_cast<std::size_t>(letters.size())));
        grid.AppendCentringSuffix(c, 0);
    }
    // Row numbers, then the suffix on the row number and every data cell:
    // row by row gives the same cells as the column-by-column order of the
    // steps and keeps each row's storage together.
    char digits[16];
    for (int r = 1; r < rows; ++r) {
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, r);
        grid.SetCellUtf8(0, r, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        grid.AppendCentringSuffixToRow(r, 0);
    }
}

void loadKeyFile(KeyGrid& grid, const QString& path) {
    importWith(grid, [&](KeyGrid& g) {
        try {
            g.LoadFromCSV(path, -1);
        } catch (...) {
            throw ImportError();
        }
    });
}

bool runImport(KeyGrid& grid, const QString& path) {
    try {
        loadKeyFile(grid, path);
        return true;
    } catch (const std::exception&) {
        platform::showMessage(QString::fromUtf8(kImportErrorText), QString::fromUtf8(kImportErrorTitle),
                              platform::MsgIcon::Error);
        return false;
    }
}

}  // namespace tolvane::keylist
