/*
 * Reads a whole string as one signed 32-bit integer, decimal or hexadecimal: digitValue gives each
 * character's value in the chosen base, and the main loop checks the range after every digit.
 */
#include "app/VersionNumber.h"

namespace tolvane::app {
namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9') v = u - u'0';
    else if (u >= u'a' && u <= u'f') v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F') v = u - u'A' + 10;
    // A letter past the base, such as 'a' in base 10, is rejected the same way as any other
    // non-digit.
    return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> parseInt32(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;

    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }

    if (i == n) return std::nullopt;  // no digits
    // The magnitude may reach 2^31 for a negative number.
    const std::int64_t limit = negative ? (std::int64_t{1} << 31) : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) return std::nullopt;
        value = value * base + d;
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace tolvane::app
