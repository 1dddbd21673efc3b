#include "keylist/ExportStream.h"

#include "keylist/ExportText.h"
#include "platform/CodePage.h"

namespace tolvane::keylist {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// Collects saved lines and writes them out a block at a time.
class BlockWriter {
public:
    explicit BlockWriter(TextFileWriter& out) : out_(out) { buffer_.reserve(kBlockBytes + 4096); }
    // Adds one line as the view would receive it (Windows-1252 bytes).
    void addLine(std::string_view line) {
        appendSavedLinesAnsi(line, buffer_);
        if (buffer_.size() >= kBlockBytes) flush();
    }
    // The buffer, for a line that is known to be kept as it is: the caller
    // appends it and then calls endVerbatimLine.
    std::string& buffer() { return buffer_; }
    void endVerbatimLine() {
        buffer_ += "\r\n";
        if (buffer_.size() >= kBlockBytes) flush();
    }
    void finish() {
        flush();
        out_.close();
    }

private:
    void flush() {
        out_.write(buffer_);
        buffer_.clear();
    }
    TextFileWriter& out_;
    std::string buffer_;
};

// Saves the key line of each row that `forEachRow` passes to its argument.
template <typename ForEachRow>
void writeKeyLines(const KeyGrid& grid, TextFileWriter& out, ForEachRow&& forEachRow) {
    BlockWriter writer(out);
    std::string line;
    forEachRow([&](int r) {
        line.clear();
        appendKeyLineAnsi(grid, r, line);
        writer.addLine(line);
    });
    writer.finish();
}

}  // namespace

void writePlainTextExport(const KeyGrid& grid, TextFileWriter& out) {
    writeKeyLines(grid, out, [&](const auto& add) {
        for (int r = 1; r < grid.RowCount(); ++r) add(r);
    });
}

void writePlainTextExport(const KeyGrid& grid, std::span<const int> rows, TextFileWriter& out) {
    writeKeyLines(grid, out, [&](const auto& add) {
        for (const int r : rows) add(r);
    });
}

void writeSqlScriptExport(const KeyGrid& grid, const SqlScriptOptions& options, TextFileWriter& out) {
    BlockWriter writer(out);
    for (const QString& table : sqlTableLines(options)) writer.addLine(platform::toAnsi(table));
    SqlInsertBuilder inserts(options);
    if (inserts.linesAreVerbatim()) {
        // Hashed values are hex digits: with names free of tabs and line
        // breaks every INSERT line is saved exactly as formed.
        for (int r = 1; r < grid.RowCount(); ++r) {
            inserts.appendLineAnsi(grid, r, writer.buffer());
            writer.endVerbatimLine();
        }
    } else {
        std::string line;
        for (int r = 1; r < grid.RowCount(); ++r) {
            line.clear();
            inserts.appendLineAnsi(grid, r, line);
            writer.addLine(line);
        }
    }
    writer.finish();
}

}  // namespace tolvane::keylist
