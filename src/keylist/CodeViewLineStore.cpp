#include "keylist/CodeViewLineStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "keylist/ExportText.h"
#include "platform/CodePage.h"

namespace tolvane::keylist {

namespace {

// Block size: large enough that a block costs one allocation per some
// thousands of lines, small enough that the unused end of the last one
// does not matter. It is one huge page: filling a large script touches
// fresh memory all the time, and a fault per 4 KiB page costs as much as
// forming the lines.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

// Uninitialised memory for a block; its pages stay untouched until written.
char* newBlock(std::size_t size) {
#if defined(__linux__)
    void* p = size == kBlockBytes ? std::aligned_alloc(kBlockBytes, kBlockBytes) : std::malloc(size);
#else
    void* p = std::malloc(size);  // huge pages are Linux's; Windows' C library has no aligned_alloc
#endif
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size == kBlockBytes) madvise(p, kBlockBytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

std::string utf8Of(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

void LineStore::FreeBlock::operator()(char* block) const { std::free(block); }

QString LineStore::line(qsizetype i) const {
    const std::string_view b = lineBytes(i);
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}

QStringList LineStore::lines() const {
    QStringList out;
    out.reserve(lineCount());
    for (qsizetype i = 0; i < lineCount(); ++i) out.append(line(i));
    return out;
}

void LineStore::clear() {
    decltype(blocks_)().swap(blocks_);
    std::vector<std::string_view>().swap(spans_);
    free_ = nullptr;
    freeSize_ = 0;
    widest_ = 0;
}

void LineStore::reserveLines(qsizetype lines) {
    if (lines > 0) spans_.reserve(spans_.size() + static_cast<std::size_t>(lines));
}

char* LineStore::allocate(std::size_t size) {
    if (size > freeSize_) {
        // A line longer than a block gets a block of its own; the free end
        // of the current block then stays in use for the lines after it.
        if (size > kBlockBytes / 4) {
            blocks_.emplace_back(newBlock(size));
            return blocks_.back().get();
        }
        blocks_.emplace_back(newBlock(kBlockBytes));
        free_ = blocks_.back().get();
        freeSize_ = kBlockBytes;
    }
    char* p = free_;
    free_ += size;
    freeSize_ -= size;
    return p;
}

std::string_view LineStore::store(std::string_view utf8) {
    if (utf8.empty()) return {};
    char* p = allocate(utf8.size());
    std::memcpy(p, utf8.data(), utf8.size());
    return {p, utf8.size()};
}

void LineStore::noteWidth(std::string_view utf8) {
    const auto tabs = static_cast<qsizetype>(std::count(utf8.begin(), utf8.end(), '\t'));
    widest_ = std::max(widest_, static_cast<qsizetype>(utf8.size()) + tabs * (kViewTabWidth - 1));
}

void LineStore::appendLine(QStringView text) {
    const std::string utf8 = utf8Of(text);
    noteWidth(utf8);
    spans_.push_back(store(utf8));
}

void LineStore::appendAddedLine(QStringView added) {
    // Fast path, taken by every line a build forms: ASCII without tab, CR or
    // LF goes straight into the block as one byte per character.
    const qsizetype n = added.size();
    const char16_t* src = added.utf16();
    char* dst = n > 0 ? allocate(static_cast<std::size_t>(n)) : nullptr;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t u = src[i];
        if (u >= 0x80 || u == u'\t' || u == u'\r' || u == u'\n') break;
        dst[i] = static_cast<char>(u);
    }
    if (i == n) {
        widest_ = std::max(widest_, n);
        spans_.push_back(n > 0 ? std::string_view(dst, static_cast<std::size_t>(n)) : std::string_view());
        return;
    }
    // Give the bytes back when they are still the last taken (they are,
    // unless the line had a block of its own), then apply the view's rules.
    if (dst + n == free_) {
        free_ = dst;
        freeSize_ += static_cast<std::size_t>(n);
    }
    QString lines;
    appendViewLines(lines, added);  // every resulting line followed by '\n'
    qsizetype start = 0;
    for (qsizetype nl = lines.indexOf(u'\n'); nl >= 0; start = nl + 1, nl = lines.indexOf(u'\n', start))
        appendLine(QStringView(lines).mid(start, nl - start));
}

void LineStore::appendAsciiLine(std::string_view ascii) {
    for (char ch : ascii) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || b == '\t' || b == '\r' || b == '\n') {
            appendAddedLine(QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
            return;
        }
    }
    widest_ = std::max(widest_, static_cast<qsizetype>(ascii.size()));
    spans_.push_back(store(ascii));
}

void LineStore::setText(QStringView text) {
    clear();
    if (text.isEmpty()) return;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
        appendLine(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
}

void LineStore::setLineText(qsizetype i, QStringView text) {
    const std::string utf8 = utf8Of(text);
    noteWidth(utf8);
    spans_[static_cast<std::size_t>(i)] = store(utf8);
}

LineStore::Pos LineStore::end() const {
    if (spans_.empty()) return {};
    return {lineCount() - 1, line(lineCount() - 1).size()};
}

LineStore::Pos LineStore::clamp(Pos pos) const {
    if (spans_.empty()) return {};
    if (pos.line >= lineCount()) return end();
    pos.line = std::max<qsizetype>(pos.line, 0);
    // A column never splits a surrogate pair.
    const QString l = line(pos.line);
    pos.column = std::clamp<qsizetype>(pos.column, 0, l.size());
    if (pos.column > 0 && pos.column < l.size() && l[pos.column].isLowSurrogate()) --pos.column;
    return pos;
}

LineStore::Pos LineStore::replace(Pos from, Pos to, QStringView text) {
    if (spans_.empty()) spans_.emplace_back();
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    const QString head = line(from.line).left(from.column);
    const QString tail = line(to.line).mid(to.column);

    // The new text as lines; its first joins the head, its last the tail.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
        pieces.append(text.mid(start, i - start).toString());
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    const Pos after{from.line + pieces.size() - 1,
                    (pieces.size() == 1 ? head.size() : 0) + pieces.back().size()};
    pieces.front().prepend(head);
    pieces.back().append(tail);

    // Lines from.line..to.line become the pieces.
    const auto first = spans_.begin() + static_cast<std::ptrdiff_t>(from.line);
    const qsizetype replaced = to.line - from.line + 1;
    if (pieces.size() < replaced)
        spans_.erase(first + static_cast<std::ptrdiff_t>(pieces.size()), first + static_cast<std::ptrdiff_t>(replaced));
    else if (pieces.size() > replaced)
        spans_.insert(first + static_cast<std::ptrdiff_t>(replaced), static_cast<std::size_t>(pieces.size() - replaced),
                      std::string_view());
    for (qsizetype k = 0; k < pieces.size(); ++k) setLineText(from.line + k, pieces[k]);

    if (spans_.size() == 1 && spans_.front().empty()) spans_.clear();
    return after;
}

QString LineStore::text(Pos from, Pos to) const {
    if (spans_.empty()) return {};
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
    QString out = line(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        out += QLatin1Char('\n');
        out += line(i);
    }
    out += QLatin1Char('\n');
    out += line(to.line).left(to.column);
    return out;
}

qsizetype LineStore::trimLineEnds() {
    // Blanks and control characters are single bytes in UTF-8, so trimming the
    // bytes trims the text.
    qsizetype changed = 0;
    for (std::string_view& span : spans_) {
        const std::string_view kept = trimLineEnd(span);
        if (kept.size() == span.size()) continue;
        span = kept;
        ++changed;
    }
    return changed;
}

qsizetype LineStore::appendSavedBytes(qsizetype first, std::size_t atLeast, std::string& out) const {
    qsizetype i = first;
    for (; i < lineCount() && out.size() < atLeast; ++i) {
        platform::appendAnsiFromUtf8(trimLineEnd(lineBytes(i)), out);
        out += "\r\n";
    }
    return i;
}

}  // namespace tolvane::keylist
