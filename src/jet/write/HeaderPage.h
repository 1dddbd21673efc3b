#pragma once
// Page 0, the database definition page. Bytes 24..151 are stored XOR-ed with
// a fixed 128-byte stream (RC4 of the key C7 DA 39 6B); the 40-byte password
// field inside them is further XOR-ed with the creation date.
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

#include <string>

namespace tolvane::jet::write {

struct HeaderFields {
    double creationDate = 0;         // OLE date
    std::uint8_t unknown6A[4] = {};  // differs from file to file
};

Bytes buildHeaderPage(const HeaderFields& fields);
// Refuses anything but an unencrypted Jet 4 database.
void checkHeaderPage(const std::uint8_t* page, const std::string& path);

}  // namespace tolvane::jet::write
