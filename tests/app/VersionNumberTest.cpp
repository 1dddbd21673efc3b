/*
 * Checks parseInt32 against a table of texts: it returns a value only for leading spaces, at most
 * one sign, then decimal digits, or hexadecimal digits after "$", "0x" or "0X", and only within
 * the signed 32-bit range. Any other character, a tab, a trailing line break, an empty or
 * sign-only text, gives nullopt. A failing case prints its text between quotes.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "app/VersionNumber.h"

namespace tolvane::app {
namespace {

TEST(VersionNumber, ConvertsExactlyOneThirtyTwoBitInteger) {
    const struct {
        const char* text;
        // "$7FFFFFFF" is accepted, but "$80000000" is not, so a hexadecimal text must also fit the
        // signed range; it is not read as an unsigned bit pattern. "-$10" shows the sign coming
        // before the prefix: -16.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"71", 71},
        {"0", 0},
        {"-5", -5},
        {"+71", 71},
        {"   71", 71},
        {"0071", 71},
        {"$47", 71},
        {"0x47", 71},
        {"0X4a", 74},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"71\n", std::nullopt},
        {"71\r\n", std::nullopt},
        {"71 ", std::nullopt},
        {"\t71", std::nullopt},  // only spaces are skipped
        {"7 1", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"7.1", std::nullopt},
        {"1e2", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"\xC3\xAF\xC2\xBB\xC2\xBF" "71", std::nullopt},  // a UTF-8 mark read as Windows-1252
        {"<html>71</html>", std::nullopt},
        {"\xD9\xA7\xD9\xA1", std::nullopt},  // Arabic-Indic digits are not digits here
    };
    for (const auto& c : cases) {
        // Each text goes through QString::fromUtf8 first, so the multi-byte cases reach the parser
        // as their characters rather than as raw bytes.
        const auto got = parseInt32(QString::fromUtf8(c.text));
        EXPECT_EQ(got, c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tolvane::app
