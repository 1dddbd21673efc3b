#pragma once
// Value: one typed column value as read from a row.
//
// Kinds follow the column types: Memo reads as Text, OLE and Binary as
// Binary. Text is UTF-8. Currency is the stored integer in 1/10000 units;
// DateTime is the stored OLE date (days since 1899-12-30). Two values are
// equal only when kind and payload are equal (no conversions).
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tolvane::jet {

struct Currency {
    int64_t tenThousandths = 0;
    bool operator==(const Currency&) const = default;
};
struct DateTime {
    double oleDate = 0;  // days since 1899-12-30; the fraction is the time of day
    bool operator==(const DateTime&) const = default;
};
struct Guid {
    std::array<uint8_t, 16> bytes{};  // as stored
    bool operator==(const Guid&) const = default;
};
struct Numeric {
    bool negative = false;
    uint64_t high = 0, low = 0;  // 128-bit magnitude
    uint8_t precision = 0, scale = 0;
    bool operator==(const Numeric&) const = default;
};
using Binary = std::vector<uint8_t>;

class Value {
public:
    enum class Kind { Null, Bool, Byte, Int16, Int32, Currency, Float, Double, DateTime, Binary, Text, Guid, Numeric };

    Value() = default;
    static Value null() { return Value(); }
    static Value boolean(bool b) { return Value(b); }
    static Value byte(uint8_t v) { return Value(v); }
    static Value int16(int16_t v) { return Value(v); }
    static Value int32(int32_t v) { return Value(v); }
    static Value currency(int64_t tenThousandths) { return Value(Currency{tenThousandths}); }
    static Value float32(float v) { return Value(v); }
    static Value float64(double v) { return Value(v); }
    static Value dateTime(double oleDate) { return Value(DateTime{oleDate}); }
    static Value binary(Binary b) { return Value(std::move(b)); }
    static Value text(std::string utf8) { return Value(std::move(utf8)); }
    static Value guid(const Guid& g) { return Value(g); }
    static Value numeric(const Numeric& n) { return Value(n); }

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool asBool() const { return std::get<bool>(v_); }
    uint8_t asByte() const { return std::get<uint8_t>(v_); }
    int16_t asInt16() const { return std::get<int16_t>(v_); }
    int32_t asInt32() const { return std::get<int32_t>(v_); }
    int64_t asCurrency() const { return std::get<Currency>(v_).tenThousandths; }
    float asFloat() const { return std::get<float>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    double asDateTime() const { return std::get<DateTime>(v_).oleDate; }
    const Binary& asBinary() const { return std::get<Binary>(v_); }
    const std::string& asText() const { return std::get<std::string>(v_); }
    const Guid& asGuid() const { return std::get<Guid>(v_); }
    const Numeric& asNumeric() const { return std::get<Numeric>(v_); }

    bool operator==(const Value& o) const { return v_ == o.v_; }

    // For decoders that fill a value in place: makes this a Text (Binary)
    // value and returns its payload, emptied but keeping the buffer it had,
    // so decoding row after row into one Value allocates only while the
    // buffer grows.
    std::string& resetText();
    Binary& resetBinary();

    // Text for people and scripts: integers in decimal, Currency with 4
    // decimals, floats in the shortest form that reads back, DateTime as
    // "YYYY-MM-DD HH:MM:SS", Binary as lower-case hex, GUID as
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, Bool as 1/0, Null as "".
    std::string toString() const;
    // Appends toString() to `out` (no temporary string for the text kinds).
    void appendTo(std::string& out) const;

private:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, Currency, float, double, DateTime,
                                 Binary, std::string, Guid, Numeric>;
    template <typename T>
    explicit Value(T v) : v_(std::move(v)) {}
    Storage v_;
};

}  // namespace tolvane::jet
