// tolvane-cli grid FILE: imports FILE as "Load CSV/TXT..." does and prints the
// grid: "<columns> <rows>", then each data row's stripped key texts joined by
// TAB, with backslash, TAB, CR and LF escaped. UTF-8, LF line ends.
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/TextEscape.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"

namespace tolvane::cli {
namespace {

bool needsEscape(std::string_view text) {
    for (const char ch : text)
        if (ch == '\\' || ch == '\t' || ch == '\r' || ch == '\n') return true;
    return false;
}

int runGrid(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Usage: tolvane-cli grid FILE\n");
        return kExitError;
    }
    keylist::KeyGrid grid;
    try {
        keylist::loadKeyFile(grid, QString::fromStdString(args[0]));
    } catch (const keylist::ImportError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitNo;
    }
    constexpr std::size_t kFlushAt = 1 << 20;
    std::string out;
    out.reserve(kFlushAt + 4096);
    out += std::to_string(grid.ColCount()) + " " + std::to_string(grid.RowCount()) + "\n";
    std::string raw;
    for (int r = 1; r < grid.RowCount(); ++r) {
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (c > 1) out.push_back('\t');
            // The text goes straight into the output; the rare one that
            // needs escaping is taken back out and escaped.
            const std::size_t at = out.size();
            grid.AppendStrippedUtf8(c, r, out);
            if (needsEscape(std::string_view(out).substr(at))) {
                raw.assign(out, at);
                out.resize(at);
                appendEscaped(raw, out);
            }
        }
        out.push_back('\n');
        if (out.size() >= kFlushAt) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitError;
}

const CommandRegistration kGrid("grid", "grid FILE   load FILE as \"Load CSV/TXT...\" does and print the grid", runGrid);

}  // namespace
}  // namespace tolvane::cli
