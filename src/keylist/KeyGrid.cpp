#include "keylist/KeyGrid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

#include "platform/CodePage.h"
#include "platform/Error.h"

namespace tolvane::keylist {
namespace {

constexpr std::uint32_t kEmpty = 0;
constexpr std::uint32_t kSuffixOnly = 1;
constexpr std::uint32_t kFirstEntry = 2;  // the arena's first two bytes are never an entry
constexpr std::uint32_t kNumberBit = 0x80000000u;
constexpr std::uint32_t kNumberSuffixBit = 0x40000000u;
constexpr std::uint32_t kNumberMask = 0x3FFFFFFFu;
constexpr std::uint32_t kTailBit = 0x80000000u;
constexpr std::uint32_t kCountMask = 0x7FFFFFFFu;
constexpr std::size_t kArenaLimit = 0x7FFFFFF0u;  // offsets must leave the number bit free

constexpr unsigned char kFlagSuffix = 1;
constexpr unsigned char kFlagNonAscii = 2;
constexpr unsigned char kFlagMarkup = 4;
constexpr unsigned kInlineLengthMax = 30;  // 31 in the length bits: LEB128 length follows

// The entry flags that each byte value sets.
constexpr auto kByteFlags = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned b = 0x80; b < 256; ++b) t[b] = kFlagNonAscii;
    t['<'] = t['>'] = kFlagMarkup;
    return t;
}();

bool isNumber(std::uint32_t ref) { return (ref & kNumberBit) != 0; }

// 1 to 9 decimal digits without a leading zero: kept in the reference itself.
bool smallNumber(std::string_view s, std::uint32_t& value) {
    if (s.empty() || s.size() > 9 || (s[0] == '0' && s.size() > 1)) return false;
    std::uint32_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    value = v;
    return true;
}

QString fromStored(std::string_view s, bool nonAscii) {
    const auto n = static_cast<qsizetype>(s.size());
    return nonAscii ? QString::fromUtf8(s.data(), n) : QString::fromLatin1(s.data(), n);
}

}  // namespace

QString stripMarkup(QStringView input) {
    // 1. <BR> and <HR>, in any letter case, become CR LF.
    QString text = input.toString();
    text.replace(QLatin1String("<BR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<HR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    // 2./3. Remove every "<...>"; an unclosed "<" keeps the rest as it is. The
    // ">" is searched from the start of the rest, not from the "<": a ">"
    // before the "<" cuts there (so "a>b<c>" strips to "a>bb"), as the
    // grid always did; stored digests depend on it.
    QString result;
    QStringView rest(text);
    for (;;) {
        const qsizetype lt = rest.indexOf(QLatin1Char('<'));
        if (lt < 0) break;
        result += rest.left(lt);
        const qsizetype gt = rest.indexOf(QLatin1Char('>'));
        if (gt < 0) {
            rest = rest.mid(lt);
            break;
        }
        rest = rest.mid(gt + 1);
    }
    result += rest;
    return result;
}

KeyGrid& mainKeyGrid() {
    static KeyGrid grid;
    return grid;
}

KeyGrid::KeyGrid() { Reset(7, 2); }

void KeyGrid::Reset(int cols, int rows) {
    spans_.clear();
    refs_.clear();
    arena_.clear();
    arena_.resize(kFirstEntry);
    cols_ = std::max(cols, 0);
    tailsSet_ = false;
    SetRowCount(rows);
}

std::size_t KeyGrid::StorageBytes() const {
    return spans_.size() * sizeof(RowSpan) + refs_.size() * sizeof(Ref) + arena_.size();
}

void KeyGrid::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    const auto n = static_cast<std::size_t>(rows);
    const std::size_t old = spans_.size();
    spans_.resize(n);
    for (std::size_t r = old; r < n; ++r) spans_[r] = RowSpan{static_cast<std::uint32_t>(refs_.size()), 0};
}

void KeyGrid::SetColCount(int cols) { changeColCount(std::max(cols, 0)); }

void KeyGrid::changeColCount(int cols) {
    if (cols == cols_) return;
    if (cols > cols_ && !tailsSet_) {
        cols_ = cols;  // every span already ends inside the old count
        return;
    }
    // A tail flag covers the cells up to the column count, so before the count
    // moves, the tail's cells that stay in range become real cells.
    const auto keep = static_cast<std::uint32_t>(std::min(cols, cols_));
    for (std::size_t r = 0; r < spans_.size(); ++r) {
        RowSpan& s = spans_[r];
        if (s.count & kTailBit) {
            s.count &= kCountMask;
            if (s.count < keep) {
                const std::uint32_t from = s.count;
                extendRow(static_cast<int>(r), keep);
                for (std::uint32_t c = from; c < keep; ++c) refs_[spans_[r].first + c] = kSuffixOnly;
            }
        }
        if (spans_[r].count > keep) spans_[r].count = keep;
    }
    cols_ = cols;
}

inline KeyGrid::Ref KeyGrid::refAt(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= RowCount()) return kEmpty;
    const RowSpan& s = spans_[static_cast<std::size_t>(row)];
    const std::uint32_t count = s.count & kCountMask;
    if (static_cast<std::uint32_t>(col) < count) return refs_[s.first + static_cast<std::uint32_t>(col)];
    return (s.count & kTailBit) ? kSuffixOnly : kEmpty;
}

void KeyGrid::view(Ref ref, CellView& out) const {
    out = CellView{};
    if (ref == kEmpty) return;
    if (ref == kSuffixOnly) {
        out.suffix = true;
        return;
    }
    if (isNumber(ref)) {
        std::uint32_t v = ref & kNumberMask;
        char* end = out.digits + sizeof out.digits;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        out.text = std::string_view(p, static_cast<std::size_t>(end - p));
        out.suffix = (ref & kNumberSuffixBit) != 0;
        return;
    }
    const auto* a = reinterpret_cast<const unsigned char*>(arena_.data());
    std::size_t pos = ref;
    const unsigned char header = a[pos++];
    std::size_t len = header >> 3;
    if (len > kInlineLengthMax) {
        len = 0;
        for (unsigned shift = 0;; shift += 7) {
            const unsigned char b = a[pos++];
            len |= static_cast<std::size_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
    }
    out.text = std::string_view(arena_.data() + pos, len);
    out.suffix = header & kFlagSuffix;
    out.nonAscii = header & kFlagNonAscii;
    out.markup = header & kFlagMarkup;
}

KeyGrid::Ref KeyGrid::storeText(std::string_view s, bool suffix) {
    if (s.empty()) return suffix ? kSuffixOnly : kEmpty;
    // Digits come first: most keys are not numbers, and the first letter tells.
    if (s[0] >= '0' && s[0] <= '9') {
        std::uint32_t number = 0;
        if (smallNumber(s, number)) return kNumberBit | (suffix ? kNumberSuffixBit : 0) | number;
    }
    if (arena_.size() + s.size() + 11 > kArenaLimit) throw Error("The key grid cannot hold that much text.");
    const auto ref = static_cast<Ref>(arena_.size());
    arena_.ensureRoom(11 + s.size());
    auto* out = reinterpret_cast<unsigned char*>(arena_.data() + arena_.size());
    unsigned char* p = out;
    if (s.size() <= kInlineLengthMax) {
        *p++ = static_cast<unsigned char>(s.size() << 3);
    } else {
        *p++ = static_cast<unsigned char>(31u << 3);
        std::size_t len = s.size();
        do {
            unsigned char b = len & 0x7F;
            len >>= 7;
            if (len) b |= 0x80;
            *p++ = b;
        } while (len);
    }
    // Copied and classified in one pass: non-ASCII bytes, "<" or ">".
    const auto* src = reinterpret_cast<const unsigned char*>(s.data());
    unsigned char flags = suffix ? kFlagSuffix : 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = src[i];
        p[i] = b;
        flags |= kByteFlags[b];
    }
    out[0] |= flags;
    arena_.commit(static_cast<std::size_t>(p - out) + s.size());
    return ref;
}

void KeyGrid::ReserveForText(std::uint64_t bytes) {
    // Address space only, so the estimates may run high: each text byte
    // takes at most one arena byte plus a header per cell (UTF-16 and ANSI
    // text may grow when turned into UTF-8; the arena then grows), a cell
    // takes at least two bytes of text (text and delimiter), a row at least
    // one (its line end). Beyond the arena's limit the load fails anyway.
    // Only a head start: if the system refuses that much address space,
    // the buffers grow as the file loads.
    const std::uint64_t capped = std::min<std::uint64_t>(bytes, kArenaLimit);
    const auto n = static_cast<std::size_t>(capped);
    try {
        arena_.reserve(arena_.size() + n + n / 8 + 64);
        refs_.reserve(refs_.size() + n / 2 + 64);
        spans_.reserve(spans_.size() + n / 8 + 64);
    } catch (const std::bad_alloc&) {
    }
}

void KeyGrid::extendRow(int row, std::uint32_t newCount) {
    RowSpan& s = spans_[static_cast<std::size_t>(row)];
    const std::uint32_t count = s.count & kCountMask;
    if (newCount <= count) return;
    const Ref fill = (s.count & kTailBit) ? kSuffixOnly : kEmpty;
    if (refs_.size() + newCount > std::numeric_limits<std::uint32_t>::max())
        throw Error("The key grid cannot hold that many cells.");
    if (s.first + count != refs_.size()) {
        // Not the last span: move it to the end (its old place is left unused;
        // the import fills rows in order, so this happens only for other writers).
        refs_.ensureRoom(newCount);
        const auto first = static_cast<std::uint32_t>(refs_.size());
        refs_.append(refs_.data() + s.first, count);
        s.first = first;
    }
    refs_.ensureRoom(newCount - count);
    for (std::uint32_t c = count; c < newCount; ++c) refs_.push_back(fill);
    s.count = (s.count & kTailBit) | newCount;
}

void KeyGrid::place(int col, int row, Ref ref) {
    if (col < 0 || row < 0) return;
    if (row >= RowCount()) SetRowCount(row + 1);
    if (col >= cols_) changeColCount(col + 1);
    RowSpan& s = spans_[static_cast<std::size_t>(row)];
    const auto c = static_cast<std::uint32_t>(col);
    if (c >= (s.count & kCountMask)) {
        const Ref fill = (s.count & kTailBit) ? kSuffixOnly : kEmpty;
        if (ref == fill) return;  // already what the cell holds
        extendRow(row, c + 1);
    }
    refs_[spans_[static_cast<std::size_t>(row)].first + c] = ref;
}

QString KeyGrid::Cell(int col, int row) const {
    CellView v;
    view(refAt(col, row), v);
    QString text = fromStored(v.text, v.nonAscii);
    if (v.suffix) text += centringSuffix();
    return text;
}

void KeyGrid::SetCell(int col, int row, QStringView text) {
    if (col < 0 || row < 0) return;
    const QByteArray utf8 = text.toUtf8();
    SetCellUtf8(col, row, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void KeyGrid::SetCellUtf8(int col, int row, std::string_view utf8) {
    if (col < 0 || row < 0) return;
    place(col, row, storeText(utf8, false));
}

KeyGrid::Ref KeyGrid::withSuffix(Ref ref) {
    if (ref == kEmpty) return kSuffixOnly;
    if (isNumber(ref) && !(ref & kNumberSuffixBit)) return ref | kNumberSuffixBit;
    if (!isNumber(ref) && ref != kSuffixOnly) {
        auto& header = reinterpret_cast<unsigned char&>(arena_[ref]);
        if (!(header & kFlagSuffix)) {
            header |= kFlagSuffix;  // an entry belongs to one cell: flag it in place
            return ref;
        }
    }
    // The text already carries a suffix: the second one becomes part of the text.
    CellView v;
    view(ref, v);
    std::string text(v.text);
    text += kCentringSuffixUtf8;
    return storeText(text, true);
}

void KeyGrid::AppendCentringSuffix(int col, int row) {
    if (col < 0 || row < 0) return;
    place(col, row, withSuffix(refAt(col, row)));
}

void KeyGrid::AppendCentringSuffixToRow(int row, int firstCol) {
    if (row < 0 || row >= RowCount()) return;
    firstCol = std::max(firstCol, 0);
    if (firstCol >= cols_) return;
    RowSpan& s = spans_[static_cast<std::size_t>(row)];
    if ((s.count & kTailBit) || (s.count & kCountMask) < static_cast<std::uint32_t>(firstCol)) {
        for (int c = firstCol; c < cols_; ++c) AppendCentringSuffix(c, row);
        return;
    }
    const std::uint32_t count = s.count & kCountMask;
    Ref* refs = refs_.data() + s.first;
    auto* arena = reinterpret_cast<unsigned char*>(arena_.data());
    for (std::uint32_t c = static_cast<std::uint32_t>(firstCol); c < count; ++c) {
        // The common cases inline: an empty cell, a number or an entry without a suffix yet.
        const Ref ref = refs[c];
        if (ref == kEmpty) {
            refs[c] = kSuffixOnly;
        } else if (isNumber(ref) && !(ref & kNumberSuffixBit)) {
            refs[c] = ref | kNumberSuffixBit;
        } else if (!isNumber(ref) && ref != kSuffixOnly && !(arena[ref] & kFlagSuffix)) {
            arena[ref] |= kFlagSuffix;
        } else {
            // A second suffix is stored as text: the arena may move.
            const Ref with = withSuffix(ref);
            refs_[s.first + c] = with;
            refs = refs_.data() + s.first;
            arena = reinterpret_cast<unsigned char*>(arena_.data());
        }
    }
    if (count < static_cast<std::uint32_t>(cols_)) {
        s.count |= kTailBit;
        tailsSet_ = true;
    }
}

KeyGrid::RowWriter::RowWriter(KeyGrid& grid, int row, int firstCol)
    : grid_(grid), row_(row), col_(std::max(firstCol, 0)), append_(false), empties_(0) {
    if (row_ < 0) return;
    if (row_ >= grid_.RowCount()) grid_.SetRowCount(row_ + 1);
    RowSpan& s = grid_.spans_[static_cast<std::size_t>(row_)];
    if (s.count == 0) {  // no cell and no tail flag
        append_ = true;
        s.first = static_cast<std::uint32_t>(grid_.refs_.size());
        empties_ = static_cast<std::uint32_t>(col_);
    }
}

void KeyGrid::RowWriter::add(std::string_view utf8) {
    if (row_ < 0) return;
    const int col = col_++;
    const Ref ref = grid_.storeText(utf8, false);
    if (!append_) {
        grid_.place(col, row_, ref);
        return;
    }
    if (col >= grid_.cols_) {
        grid_.changeColCount(col + 1);
        // Widening may move other rows' spans behind this one (tail cells
        // made real); then the rest goes cell by cell.
        const RowSpan& s = grid_.spans_[static_cast<std::size_t>(row_)];
        if (s.first + s.count != grid_.refs_.size()) {
            append_ = false;
            grid_.place(col, row_, ref);
            return;
        }
    }
    if (ref == kEmpty) {
        ++empties_;  // written only if a text follows: cells past the span are empty
        return;
    }
    storage::PodBuffer<Ref>& refs = grid_.refs_;
    if (refs.size() + empties_ + 1 > std::numeric_limits<std::uint32_t>::max())
        throw Error("The key grid cannot hold that many cells.");
    refs.ensureRoom(empties_ + 1);
    Ref* out = refs.data() + refs.size();
    for (std::uint32_t i = 0; i < empties_; ++i) out[i] = kEmpty;
    out[empties_] = ref;
    refs.commit(empties_ + 1);
    RowSpan& s = grid_.spans_[static_cast<std::size_t>(row_)];
    s.count = static_cast<std::uint32_t>(refs.size()) - s.first;
    empties_ = 0;
}

QString KeyGrid::GetStrippedCell(int col, int row) const {
    CellView v;
    view(refAt(col, row), v);
    // Without "<" or ">" in the text, the suffix is the only markup and strips
    // to nothing: the stored text is the answer.
    if (!v.markup) return fromStored(v.text, v.nonAscii);
    return stripMarkup(Cell(col, row));
}

bool KeyGrid::StrippedUtf8View(int col, int row, std::string_view& text) const {
    const Ref ref = refAt(col, row);
    if (ref < kFirstEntry || isNumber(ref)) return false;
    const char* entry = arena_.data() + ref;
    const auto header = static_cast<unsigned char>(entry[0]);
    const unsigned len = header >> 3;
    if (len > kInlineLengthMax || (header & kFlagMarkup)) return false;
    text = std::string_view(entry + 1, len);
    return true;
}

void KeyGrid::AppendStrippedUtf8(int col, int row, std::string& out) const {
    std::string_view plain;
    if (StrippedUtf8View(col, row, plain)) {
        out.append(plain);
        return;
    }
    CellView v;
    view(refAt(col, row), v);
    if (!v.markup) {
        out.append(v.text);
        return;
    }
    const QByteArray s = GetStrippedCell(col, row).toUtf8();
    out.append(s.constData(), static_cast<std::size_t>(s.size()));
}

void KeyGrid::AppendStrippedAnsi(int col, int row, std::string& out) const {
    CellView v;
    view(refAt(col, row), v);
    if (!v.markup) {
        if (v.nonAscii) platform::appendAnsiFromUtf8(v.text, out);
        else out.append(v.text);
        return;
    }
    platform::appendAnsi(GetStrippedCell(col, row), out);
}

int KeyGrid::TextEndCol(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    const std::uint32_t count = spans_[static_cast<std::size_t>(row)].count & kCountMask;
    return static_cast<int>(std::min<std::uint32_t>(count, static_cast<std::uint32_t>(cols_)));
}

QString KeyGrid::RowText(int row) const {
    QString out;
    for (int c = 1, end = TextEndCol(row); c < end; ++c) out += GetStrippedCell(c, row);
    return out;
}

void KeyGrid::AppendRowTextAnsi(int row, std::string& out) const {
    for (int c = 1, end = TextEndCol(row); c < end; ++c) AppendStrippedAnsi(c, row, out);
}

std::string KeyGrid::RowTextAnsi(int row) const {
    std::string out;
    AppendRowTextAnsi(row, out);
    return out;
}

void KeyGrid::SetCsvOrigin(int col, int row) {
    csvOriginCol_ = std::max(col, 0);
    csvOriginRow_ = std::max(row, 0);
}

}  // namespace tolvane::keylist
