// Stripping and the compact storage, checked against plain reference code.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"

namespace tolvane::keylist {
namespace {

// One input of stripMarkup and the text it must give.
struct StripCase {
    const char* text;
    const char* stripped;
};

TEST(StripMarkup, FollowsTheAlgorithm) {
    // Line-break and rule tags in any letter case become CR LF, other closed tags vanish, and a
    // "<" with no ">" after it stays unless the centring suffix follows, as "ab<cd" plus suffix
    // gives "ab".
    const StripCase cases[] = {
        {"abc", "abc"},
        {"a<b>c", "ac"},
        {"a<BR>b<hr>c<Br>", "a\r\nb\r\nc\r\n"},
        {"ab<cd", "ab<cd"},
        {"a>b", "a>b"},
        // The ">" is searched from the start of the rest, so one before the "<" cuts there.
        {"a>b<c>d", "a>bbd"},
        {"<<x>>", ">"},
        {"x<P align=\"center\"></P>", "x"},
        {"ab<cd<P align=\"center\"></P>", "ab"},
        {"a>b<P align=\"center\"></P>", "a>bb"},
    };
    // The input is streamed with each failure so that the broken case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(stripMarkup(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped)) << c.text;
}

// Every way of storing a text (arena entry, number, empty; with one or two
// suffixes) strips exactly as the algorithm does on the full stored text.
TEST(KeyGridCells, StoredTextsStripLikeTheAlgorithm) {
    // The digit strings include "0", a leading zero and ten digits, and lengths run from empty to
    // 300, so every stored form must give back the exact text.
    const std::vector<std::string> all = {"", "ABCDE", "123", "0", "007", "1234567890", "ab<cd", "a>b", "a<b>c",
                                          "x<br>y", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC<i>", std::string(40, 'L'),
                                          std::string(300, 'L')};
    for (const std::string& t : all) {
        const QString text = QString::fromUtf8(t.c_str());
        // Zero, one and two centring suffixes each change both the stored text and what stripping
        // must yield.
        for (int suffixes = 0; suffixes <= 2; ++suffixes) {
            KeyGrid grid;
            grid.SetCell(1, 1, text);
            QString stored = text;
            for (int i = 0; i < suffixes; ++i) {
                grid.AppendCentringSuffix(1, 1);
                stored += centringSuffix();
            }
            // Cell returns the full stored text, suffixes included; only the stripped reads drop
            // the markup.
            EXPECT_EQ(grid.Cell(1, 1), stored) << t << " x" << suffixes;
            const QString expected = stripMarkup(stored);
            EXPECT_EQ(grid.GetStrippedCell(1, 1), expected) << t << " x" << suffixes;
            // The UTF-8 and ANSI appends must equal converting the stripped text, so they cannot
            // differ from GetStrippedCell.
            std::string utf8, ansi;
            grid.AppendStrippedUtf8(1, 1, utf8);
            grid.AppendStrippedAnsi(1, 1, ansi);
            EXPECT_EQ(utf8, expected.toStdString());
            EXPECT_EQ(ansi, platform::toAnsi(expected));
        }
    }
}

// Column 0 is left out of the row text, column 2 is empty and adds nothing, and each suffix is
// stripped, so only the texts of columns 1 and 3 are joined.
TEST(KeyGridCells, RowTextJoinsKeyColumns) {
    KeyGrid grid;
    grid.Reset(4, 2);
    grid.SetCell(0, 1, u"1");
    grid.SetCell(1, 1, u"AB\u00e9");
    grid.SetCell(3, 1, u"CD");
    for (int c = 0; c < 4; ++c) grid.AppendCentringSuffix(c, 1);
    EXPECT_EQ(grid.RowText(1), QString::fromUtf16(u"AB\u00e9CD"));
    EXPECT_EQ(grid.RowTextAnsi(1), "AB\xE9" "CD");
}

// A random mix of writes and resizes, compared with a plain vector of texts.
TEST(KeyGridCells, MatchesReferenceUnderRandomEdits) {
    // A fixed seed makes any failing step reproducible.
    std::mt19937 rng(7);
    KeyGrid grid;
    int cols = 7, rows = 2;
    std::vector<std::vector<QString>> ref(rows, std::vector<QString>(cols));
    // The reference grows the way the grid does on a write outside it, and shrinks when a count is
    // lowered.
    auto resizeRef = [&](int c, int r) {
        ref.resize(static_cast<std::size_t>(r), std::vector<QString>(static_cast<std::size_t>(c)));
        for (auto& row : ref) row.resize(static_cast<std::size_t>(c));
        cols = c;
        rows = r;
    };
    const QString words[] = {"", "K", "42", "a<b", "x>y", QString::fromUtf16(u"\u00e9\u20ac"), QString(50, 'Q')};
    for (int step = 0; step < 4000; ++step) {
        // Four in ten steps write a text, two append a suffix, one appends to a row, one each set
        // the column or row count, and the last resets only on every fiftieth step.
        const int op = static_cast<int>(rng() % 10);
        // Positions run to 8, past the 7 x 2 start, so writes grow the grid and counts can drop to
        // zero.
        const int c = static_cast<int>(rng() % 9);
        const int r = static_cast<int>(rng() % 9);
        if (op < 4) {
            const QString& w = words[rng() % std::size(words)];
            grid.SetCell(c, r, w);
            if (c >= cols || r >= rows) resizeRef(std::max(cols, c + 1), std::max(rows, r + 1));
            ref[r][c] = w;
        } else if (op < 6) {
            grid.AppendCentringSuffix(c, r);
            if (c >= cols || r >= rows) resizeRef(std::max(cols, c + 1), std::max(rows, r + 1));
            ref[r][c] += centringSuffix();
        } else if (op == 6) {
            // Appending to a row reaches columns c to the end, so a c at or past the column count
            // changes nothing.
            if (r < rows) {
                grid.AppendCentringSuffixToRow(r, c);
                for (int k = c; k < cols; ++k) ref[r][k] += centringSuffix();
            }
        } else if (op == 7) {
            grid.SetColCount(c);
            resizeRef(c, rows);
        } else if (op == 8) {
            grid.SetRowCount(r);
            resizeRef(cols, r);
        } else if (step % 50 == 0) {
            grid.Reset(c, r);
            // Shrinking to zero first drops every old text, as the reset does, before the new size
            // is set.
            resizeRef(0, 0);
            resizeRef(c, r);
        }
        ASSERT_EQ(grid.ColCount(), cols);
        ASSERT_EQ(grid.RowCount(), rows);
        for (int rr = 0; rr < rows; ++rr)
            for (int cc = 0; cc < cols; ++cc) {
                ASSERT_EQ(grid.Cell(cc, rr), ref[rr][cc]) << "step " << step << " cell " << cc << "," << rr;
                ASSERT_EQ(grid.GetStrippedCell(cc, rr), stripMarkup(ref[rr][cc]));
            }
        // The row text visits only the cells a row holds: it must still join every key column.
        for (int rr = 0; rr < rows; ++rr) {
            QString joined;
            // Column 0 never takes part in the row text.
            for (int cc = 1; cc < cols; ++cc) joined += stripMarkup(ref[rr][cc]);
            ASSERT_EQ(grid.RowText(rr), joined) << "step " << step << " row " << rr;
            ASSERT_EQ(grid.RowTextAnsi(rr), platform::toAnsi(joined)) << "step " << step << " row " << rr;
        }
    }
}

// Past the large-block size a buffer moves to page-granular memory and grows
// by moving its pages: every value survives each step, copies are deep and
// moves leave the source empty.
TEST(KeyGridStorage, LargeBuffersKeepTheirValuesWhileGrowing) {
    constexpr std::uint32_t kCount = 3u << 20;  // 12 MiB of values: several growths
    // Each index gets its own value, so a misplaced or zeroed element shows up in holdsAll.
    auto value = [](std::uint32_t i) { return i * 2654435761u; };
    storage::PodBuffer<std::uint32_t> buffer;
    for (std::uint32_t i = 0; i < kCount; ++i) buffer.push_back(value(i));
    auto holdsAll = [&](const storage::PodBuffer<std::uint32_t>& b) {
        if (b.size() != kCount) return false;
        for (std::uint32_t i = 0; i < kCount; ++i)
            if (b[i] != value(i)) return false;
        return true;
    };
    ASSERT_TRUE(holdsAll(buffer));
    // Changing the copy must leave the original untouched.
    storage::PodBuffer<std::uint32_t> copy = buffer;
    copy[0] = 1;
    EXPECT_EQ(buffer[0], value(0));
    copy[0] = value(0);
    EXPECT_TRUE(holdsAll(copy));
    storage::PodBuffer<std::uint32_t> moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(holdsAll(moved));
    // Reserving four times the size forces another growth with all values in place.
    buffer.reserve(std::size_t{kCount} * 4);
    EXPECT_TRUE(holdsAll(buffer));
    // Clearing the original must not reach the buffer that was moved out of the copy.
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(holdsAll(moved));
}

// Reads outside the grid, negative indices included, give an empty string instead of failing.
TEST(KeyGridCells, OutsideTheGridIsEmpty) {
    KeyGrid grid;
    EXPECT_EQ(grid.ColCount(), 7);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.GetStrippedCell(7, 0), QString());
    EXPECT_EQ(grid.GetStrippedCell(-1, 0), QString());
    EXPECT_EQ(grid.Cell(0, 2), QString());
}

}  // namespace
}  // namespace tolvane::keylist
