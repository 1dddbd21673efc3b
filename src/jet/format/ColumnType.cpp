/*
 * Turns a column's type byte into the name shown for that type, and falls back to the byte in
 * hexadecimal when no known type matches.
 */
#include "jet/format/ColumnType.h"

#include <cstdio>

namespace tolvane::jet {

std::string columnTypeName(uint8_t type) {
    switch (static_cast<ColumnType>(type)) {
        case ColumnType::Boolean: return "Yes/No";
        case ColumnType::Byte: return "Byte";
        case ColumnType::Integer: return "Integer";
        case ColumnType::LongInteger: return "Long Integer";
        case ColumnType::Currency: return "Currency";
        case ColumnType::Single: return "Single";
        case ColumnType::Double: return "Double";
        case ColumnType::DateTime: return "Date/Time";
        case ColumnType::Binary: return "Binary";
        case ColumnType::Text: return "Text";
        case ColumnType::Ole: return "OLE";
        case ColumnType::Memo: return "Memo";
        case ColumnType::Guid: return "Replication ID";
        case ColumnType::Numeric: return "Numeric";
    }
    // A byte that no case names, such as 0xFF, leaves the switch and becomes "Type 0xFF"; 16 bytes
    // hold that text and its terminator with room to spare.
    char buf[16];
    std::snprintf(buf, sizeof buf, "Type 0x%02X", type);
    return buf;
}

}  // namespace tolvane::jet
