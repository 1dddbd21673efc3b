// tolvane-cli grid FILE: imports FILE as "Load CSV/TXT..." does and prints the
// grid: "<columns> <rows>", then each data row's stripped key texts joined by
// TAB, with backslash, TAB, CR and LF escaped. UTF-8, LF line ends.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "cli/TextEscape.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"

namespace tolvane::cli {
namespace {

// The output in one buffer written out whenever it fills.
class Output {
public:
    static constexpr std::size_t kSize = std::size_t{64} << 10;  // stays in the cache
    Output() : buffer_(new char[kSize]) {}

    void put(char ch) {
        if (used_ == kSize) flush();
        buffer_[used_++] = ch;
    }
    void put(std::string_view text) {
        while (!text.empty()) {
            if (used_ == kSize) flush();
            const std::size_t n = std::min(text.size(), kSize - used_);
            std::memcpy(buffer_.get() + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
    }
    // A cell: copied byte by byte while no byte needs escaping (key texts
    // are short, so this beats a search and a copy); the rare text that
    // needs it goes through the shared escaping.
    void putCell(std::string_view text, std::string& scratch) {
        if (text.size() <= kSize - used_) {
            char* out = buffer_.get() + used_;
            std::size_t i = 0;
            while (i < text.size() && !needsEscape(text[i])) {
                out[i] = text[i];
                ++i;
            }
            if (i == text.size()) {
                used_ += i;
                return;
            }
        }
        scratch.clear();
        appendEscaped(text, scratch);
        put(scratch);
    }
    void flush() {
        if (used_) std::fwrite(buffer_.get(), 1, used_, stdout);
        used_ = 0;
    }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

int runGrid(const Arguments& args) {
    keylist::KeyGrid grid;
    const QString path = inputPath(args.operand(0), Presence::Optional);
    readingInput([&] { keylist::loadKeyFile(grid, path); });
    Output out;
    out.put(std::to_string(grid.ColCount()) + " " + std::to_string(grid.RowCount()) + "\n");
    std::string cell, escaped;
    for (int r = 1; r < grid.RowCount(); ++r) {
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (c > 1) out.put('\t');
            std::string_view text;
            if (!grid.StrippedUtf8View(c, r, text)) {
                cell.clear();
                grid.AppendStrippedUtf8(c, r, cell);
                text = cell;
            }
            out.putCell(text, escaped);
        }
        out.put('\n');
    }
    out.flush();
    return kExitOk;  // the write itself is checked by main
}

const CommandRegistration kGrid({.name = "grid",
                                 .operands = "FILE",
                                 .summary = "load FILE as \"Load CSV/TXT...\" does and print the grid",
                                 .minOperands = 1,
                                 .maxOperands = 1},
                                runGrid);

}  // namespace
}  // namespace tolvane::cli
