// The key generator alone: uniform characters, unique keys, refused
// requests, avoided keys, and the text it writes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "keylist/KeyGenerator.h"
#include "platform/Error.h"

namespace tolvane::test {
namespace {

using keylist::KeyFormat;
using keylist::KeyGenerator;

std::string generatedText(const KeyFormat& format, long long count, KeyGenerator::Avoid avoid = {}) {
    KeyGenerator generator(format, count, std::move(avoid));
    std::string text;
    generator.writeLines([&](std::string_view block) { text += block; });
    return text;
}

// The keys of a text, groups joined without "-"; checks each line's shape.
std::vector<std::string> keysOf(const std::string& text, const KeyFormat& format) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos) break;
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.size(), static_cast<std::size_t>(format.keyLength() + format.groups - 1)) << line;
        std::string key;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if ((i + 1) % static_cast<std::size_t>(format.groupLength + 1) == 0)
                EXPECT_EQ(line[i], '-') << line;
            else
                key += line[i];
        }
        keys.push_back(key);
        start = end + 2;
    }
    return keys;
}

// Pearson's statistic of `counts` against equal expectations.
double chiSquare(const std::vector<long long>& counts) {
    long long total = 0;
    for (long long c : counts) total += c;
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double sum = 0;
    for (long long c : counts) sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return sum;
}

TEST(KeyGenerator, CharactersAreUniformAtEveryPosition) {
    // 100,000 default keys: 15 positions x 31 characters, 1.5 million draws.
    // The thresholds are the chi-square quantiles with a tail of about 1e-9
    // (30 degrees of freedom: 103; 450 over all positions: 654), so a sound
    // generator fails them practically never. Taking a random byte modulo
    // 31 would favour the first 8 characters by 1/8 and give about 4,000.
    const KeyFormat format;
    const auto keys = keysOf(generatedText(format, 100'000), format);
    ASSERT_EQ(keys.size(), 100'000u);
    const std::string& alphabet = format.alphabet;
    std::vector<std::vector<long long>> perPosition(15, std::vector<long long>(alphabet.size()));
    std::vector<long long> overall(alphabet.size());
    for (const std::string& key : keys)
        for (std::size_t p = 0; p < key.size(); ++p) {
            const std::size_t index = alphabet.find(key[p]);
            ASSERT_NE(index, std::string::npos) << key;
            ++perPosition[p][index];
            ++overall[index];
        }
    EXPECT_LT(chiSquare(overall), 103.0);
    double sum = 0;
    for (const auto& counts : perPosition) sum += chiSquare(counts);
    EXPECT_LT(sum, 654.0);
}

TEST(KeyGenerator, KeysAreUniqueUpToTheWholeSpace) {
    // Asking for every key there is gives each exactly once.
    const KeyFormat everyKey{2, 8, "AB"};
    const auto keys = keysOf(generatedText(everyKey, 65536), everyKey);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 65536u);

    // A large space: no repeats in a large batch either.
    const KeyFormat wide{4, 4, "ABCDEFGH"};
    const auto many = keysOf(generatedText(wide, 200'000), wide);
    EXPECT_EQ(std::set<std::string>(many.begin(), many.end()).size(), 200'000u);
}

TEST(KeyGenerator, RefusesWhatCannotBeMade) {
    const struct {
        KeyFormat format;
        long long count;
        const char* message;  // a part of the message
    } cases[] = {
        {{}, 0, "number of keys must be from 1 to 10,000,000"},
        {{}, 10'000'001, "number of keys must be from 1 to 10,000,000"},
        {{0, 5, "AB"}, 1, "groups per key must be from 1 to 8"},
        {{9, 5, "AB"}, 1, "groups per key must be from 1 to 8"},
        {{3, 0, "AB"}, 1, "characters per group must be from 1 to 16"},
        {{3, 17, "AB"}, 1, "characters per group must be from 1 to 16"},
        {{3, 5, ""}, 1, "alphabet is empty"},
        {{3, 5, "AB-C"}, 1, "cannot hold \"-\""},
        {{3, 5, "A,B"}, 1, "cannot hold \",\""},
        {{3, 5, "AB<"}, 1, "cannot hold \"<\""},
        {{3, 5, "A\"B"}, 1, "cannot hold \"\"\""},
        {{3, 5, "A B"}, 1, "only printable ASCII"},
        {{3, 5, "AB\xE9"}, 1, "only printable ASCII"},
        {{3, 5, "ABA"}, 1, "holds \"A\" twice"},
        {{1, 3, "AB"}, 9, "give only 8 different keys, fewer than the 9"},
        {{1, 1, "A"}, 2, "Keys of 1 character over an alphabet of 1 give only 1 different key, fewer"},
    };
    for (const auto& c : cases) {
        try {
            KeyGenerator generator(c.format, c.count);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The limits themselves are accepted.
    EXPECT_NO_THROW(KeyGenerator({8, 16, "AB"}, 10'000'000));
    EXPECT_NO_THROW(KeyGenerator({1, 3, "AB"}, 8));
    EXPECT_NO_THROW(KeyGenerator({1, 1, "A"}, 1));
}

TEST(KeyGenerator, AvoidedKeysAreNeverMade) {
    const KeyFormat tiny{1, 3, "AB"};  // 8 keys in all
    const std::set<std::string> taken = {"AAA", "ABA", "BBB"};
    const auto avoid = [&](std::string_view key) { return taken.count(std::string(key)) > 0; };
    const auto keys = keysOf(generatedText(tiny, 5, avoid), tiny);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              (std::set<std::string>{"AAB", "ABB", "BAA", "BAB", "BBA"}));
    // Six cannot be found: the generator gives up with the count it reached.
    try {
        generatedText(tiny, 6, avoid);
        ADD_FAILURE() << "six keys were made out of five";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Only 5 different keys"), std::string::npos) << e.what();
    }
}

TEST(KeyGenerator, ReportsProgressUpToTheCount) {
    KeyGenerator generator({}, 20'000);
    std::vector<long long> reports;
    std::size_t bytes = 0;
    generator.writeLines([&](std::string_view block) { bytes += block.size(); },
                         [&](long long done) { reports.push_back(done); return true; });
    ASSERT_GT(reports.size(), 1u);  // large batches report along the way
    EXPECT_EQ(reports.back(), 20'000);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(bytes, generator.textBytes());
}

}  // namespace
}  // namespace tolvane::test
