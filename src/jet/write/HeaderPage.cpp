#include "jet/write/HeaderPage.h"

#include <cstring>

#include "jet/Error.h"
#include "jet/format/Format.h"
#include "jet/format/StoredRowEncoder.h"

#include <bit>

namespace tolvane::jet::write {

namespace {

// The masked range of the header page, as the reader unmasks it.
using header::kMask;

}  // namespace

Bytes buildHeaderPage(const HeaderFields& f) {
    Bytes p(kPageSize, 0);
    putLe32(&p[0], 0x100);
    std::memcpy(&p[header::kFormatNameAt], header::kFormatName, sizeof header::kFormatName);
    p[0x14] = 0x01;  // Jet 4
    // Bytes 24..47: a constant sequence that every Jet 4 file carries.
    static constexpr std::uint8_t kFixed24[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    std::memcpy(&p[24], kFixed24, sizeof kFixed24);
    putLe16(&p[0x3C], 1252);  // default code page
    // An empty password is stored as the date mask itself.
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.creationDate));
    for (std::size_t i = 0; i < 10; ++i) putLe32(&p[0x42 + 4 * i], mask);
    std::memcpy(&p[0x6A], f.unknown6A, 4);
    putLe32(&p[0x6E], 0x409);  // General sort order, version 0
    const Bytes date = encodeDouble(f.creationDate);
    std::memcpy(&p[0x72], date.data(), 8);
    static constexpr std::uint8_t kTrailer98[8] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(&p[0x98], kTrailer98, 8);
    p[0xE00] = 0x01;
    p[0xE01] = 0x01;
    for (std::size_t i = 0xE02; i < 0x1000; i += 2) p[i + 1] = 0x01;
    for (std::size_t i = 0; i < header::kMaskLength; ++i) p[header::kMaskStart + i] ^= kMask[i];
    return p;
}

void checkHeaderPage(const std::uint8_t* page, const std::string& path) {
    if (page[0] != 0 || le32(page) != 0x100 || !header::holdsFormatName(page))
        throw Error("\"" + path + "\" is not a Jet database");
    if (page[0x14] != 0x01) throw Error("\"" + path + "\" is not in the Jet 4 (Access 2000) format");
    std::uint8_t key[4];
    for (std::size_t i = 0; i < 4; ++i) key[i] = page[0x3E + i] ^ kMask[0x3E - header::kMaskStart + i];
    if (le32(key) != 0) throw Error("\"" + path + "\" is encrypted");
}

}  // namespace tolvane::jet::write
