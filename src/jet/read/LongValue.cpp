/*
 * Reads a memo or OLE value from its row header, returning the inline bytes directly or gathering
 * them from one long-value row or from a chain of rows fetched through the page source.
 */
#include "jet/read/LongValue.h"
#include "jet/Error.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "jet/format/DataPage.h"

namespace tolvane::jet {

namespace {
constexpr uint32_t kInline = 0x80;
constexpr uint32_t kSingleRow = 0x40;
constexpr uint32_t kLengthMask = 0x3FFFFFFF;

std::string rowName(uint32_t ptr) {
    return "long value row " + std::to_string(rowPointerRow(ptr)) + " on page " + std::to_string(rowPointerPage(ptr));
}
}  // namespace

std::vector<uint8_t> readLongValue(PageSource& pages, const uint8_t* field, std::size_t length) {
    if (length < kLongValueHeader) {
        // A zero-length field is an empty value, not a malformed header.
        if (length == 0) return {};
        throw Error("long value header is malformed: " + std::to_string(length) + " bytes");
    }
    const uint32_t word = le32(field);
    const uint32_t total = word & kLengthMask;
    const uint32_t kind = word >> 24;
    uint32_t ptr = le32(field + 4);

    // The inline flag is tested first, so a header with both flag bits set is read as inline;
    // stored bytes beyond total are ignored.
    if (kind & kInline) {
        const std::size_t have = length - kLongValueHeader;
        if (total > have) throw Error("inline long value is malformed: " + std::to_string(total) + " bytes announced, " + std::to_string(have) + " stored");
        return std::vector<uint8_t>(field + kLongValueHeader, field + kLongValueHeader + total);
    }

    std::vector<uint8_t> out;
    out.reserve(std::min<std::size_t>(total, 1u << 20));  // the header may lie; grow as data arrives
    if (kind & kSingleRow) {
        const DataPage page(pages.page(rowPointerPage(ptr)), rowPointerPage(ptr));
        const RowBounds b = page.row(rowPointerRow(ptr));
        // Only the first total bytes of the row are copied; a longer row is accepted.
        if (b.size() < total) throw Error(rowName(ptr) + " is malformed: it holds " + std::to_string(b.size()) + " of " + std::to_string(total) + " bytes");
        out.assign(page.bytes() + b.start, page.bytes() + b.start + total);
        return out;
    }

    std::unordered_set<uint32_t> seen;
    // The loop stops as soon as total bytes are gathered, so a nonzero next pointer in the last
    // link used is not followed.
    while (out.size() < total) {
        if (ptr == 0) throw Error("long value chain ends after " + std::to_string(out.size()) + " of " + std::to_string(total) + " bytes");
        if (!seen.insert(ptr).second) throw Error(rowName(ptr) + " appears twice in one chain");
        const DataPage page(pages.page(rowPointerPage(ptr)), rowPointerPage(ptr));
        const RowBounds b = page.row(rowPointerRow(ptr));
        if (b.size() < 4) throw Error(rowName(ptr) + " is malformed: too short for a chain link");
        // Each link spends 4 bytes on the next pointer; e.g. total 5000 and a first row of 4000
        // bytes take 3996, then 1004 from the next row.
        const std::size_t take = std::min<std::size_t>(b.size() - 4, total - out.size());
        out.insert(out.end(), page.bytes() + b.start + 4, page.bytes() + b.start + 4 + take);
        ptr = le32(page.bytes() + b.start);
    }
    return out;
}

}  // namespace tolvane::jet
