/*
 * Executes one statement form, INSERT INTO table (columns) VALUES ('text', ...). A small
 * cursor-based parser reads it, and the column/text pairs go to the named table's insertRow. The
 * parser moves a single position through the string. Each call skips whitespace first and throws
 * the same refusal on anything unexpected, so executeStatement must call the parser's methods in
 * grammar order.
 */
#include "platform/Error.h"
#include "platform/jet/write/DatabaseWriter.h"

#include <cctype>
#include <cstring>

namespace tolvane::jet {

namespace {

// A hand-written reader for the one statement form the engine executes.
class StatementParser {
public:
    // Holds a reference, so the string must outlive the parser.
    explicit StatementParser(const std::string& sql) : s_(sql) {}

    // Matches case-insensitively against word, which must be given in upper case. A match that
    // runs on into further name characters is refused, so INSERTX is not INSERT.
    void keyword(const char* word) {
        skipBlanks();
        const std::size_t n = std::strlen(word);
        if (s_.size() - pos_ < n) refuse();
        for (std::size_t i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(s_[pos_ + i])) != word[i]) refuse();
        pos_ += n;
        if (pos_ < s_.size() && isNameChar(s_[pos_])) refuse();
    }
    void symbol(char c) {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != c) refuse();
        ++pos_;
    }
    // Unlike symbol, this does not consume the character. The list loops use it to decide whether
    // another item follows.
    bool peek(char c) {
        skipBlanks();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    // A bracketed name may hold any characters except ']' and must not be empty. A bare name is a
    // run of letters, digits, underscores or bytes with the high bit set, so UTF-8 names pass
    // without brackets.
    std::string name() {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == '[') {
            const std::size_t end = s_.find(']', pos_ + 1);
            if (end == std::string::npos || end == pos_ + 1) refuse();
            std::string n = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return n;
        }
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        if (pos_ == start) refuse();
        return s_.substr(start, pos_ - start);
    }
    // Only single-quoted text is accepted, and a doubled quote stands for one quote: 'it''s'
    // yields it's. A missing closing quote gets its own error rather than the general refusal.
    std::string literal() {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '\'') refuse();
        std::string out;
        for (++pos_;; ++pos_) {
            if (pos_ >= s_.size()) throw Error("Unterminated text literal in statement: " + s_);
            if (s_[pos_] == '\'') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    out.push_back('\'');
                    ++pos_;
                    continue;
                }
                ++pos_;
                return out;
            }
            out.push_back(s_[pos_]);
        }
    }
    // Allows one trailing semicolon and whitespace, nothing else.
    void end() {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == ';') ++pos_;
        skipBlanks();
        if (pos_ != s_.size()) refuse();
    }
    [[noreturn]] void refuse() const {
        throw Error("Statement not supported (only INSERT INTO table (column, ...) VALUES ('text', ...) can be executed): " + s_);
    }

private:
    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
    void skipBlanks() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

void executeStatement(DatabaseWriter& db, const std::string& sql) {
    StatementParser p(sql);
    p.keyword("INSERT");
    p.keyword("INTO");
    const std::string table = p.name();
    std::vector<std::string> columns;
    p.symbol('(');
    // The first item needs no comma, and the peek after each item decides whether to go on. An
    // empty list or a trailing comma is therefore refused.
    do {
        if (!columns.empty()) p.symbol(',');
        columns.push_back(p.name());
    } while (p.peek(','));
    p.symbol(')');
    p.keyword("VALUES");
    p.symbol('(');
    std::vector<std::string> values;
    do {
        if (!values.empty()) p.symbol(',');
        values.push_back(p.literal());
    } while (p.peek(','));
    p.symbol(')');
    p.end();
    // The counts are compared only after the whole statement parses, so a syntax error is reported
    // first.
    if (columns.size() != values.size())
        throw Error("The statement names " + std::to_string(columns.size()) + " columns but gives " +
                    std::to_string(values.size()) + " values: " + sql);
    ColumnValues row;
    // Pairs keep statement order, and each value goes on as the literal's text.
    for (std::size_t i = 0; i < columns.size(); ++i) row.emplace_back(columns[i], values[i]);
    db.table(table).insertRow(row);
}

}  // namespace tolvane::jet
