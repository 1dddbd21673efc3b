#pragma once
// Column type codes of a Jet 4 table definition.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::jet {

// --- column types ---------------------------------------------------------
enum class ColumnType : uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
};
// The name Access shows for a type ("Long Integer", "Yes/No"); unknown codes as "Type 0xNN".
std::string columnTypeName(uint8_t type);

// The bytes a value of a fixed-size type takes in a row's fixed area; 0 for
// Yes/No (held in the null mask) and for the types whose length a column's
// definition gives (a fixed Text or Binary column).
constexpr std::size_t fixedTypeSize(ColumnType type) {
    switch (type) {
        case ColumnType::Byte: return 1;
        case ColumnType::Integer: return 2;
        case ColumnType::LongInteger:
        case ColumnType::Single: return 4;
        case ColumnType::Currency:
        case ColumnType::Double:
        case ColumnType::DateTime: return 8;
        case ColumnType::Guid: return 16;
        case ColumnType::Numeric: return 17;
        default: return 0;
    }
}

}  // namespace tolvane::jet
