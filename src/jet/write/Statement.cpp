#include "jet/Error.h"
#include "jet/write/Statement.h"

#include <cstring>

namespace tolvane::jet {

namespace {

// A hand-written reader for the one statement form the engine executes.
class StatementParser {
public:
    explicit StatementParser(const std::string& sql) : s_(sql) {}

    void keyword(const char* word) {
        skipBlanks();
        const std::size_t n = std::strlen(word);
        if (s_.size() - pos_ < n) refuse();
        for (std::size_t i = 0; i < n; ++i)
            if (asciiUpper(s_[pos_ + i]) != word[i]) refuse();
        pos_ += n;
        if (pos_ < s_.size() && isNameChar(s_[pos_])) refuse();
    }
    void symbol(char c) {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != c) refuse();
        ++pos_;
    }
    bool peek(char c) {
        skipBlanks();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    // name() and literal() assign into `out`, so a caller that keeps its
    // strings from statement to statement allocates nothing once they are large enough.
    void name(std::string& out) {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == '[') {
            const std::size_t end = s_.find(']', pos_ + 1);
            if (end == std::string::npos || end == pos_ + 1) refuse();
            out.assign(s_, pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        if (pos_ == start) refuse();
        out.assign(s_, start, pos_ - start);
    }
    void literal(std::string& out) {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '\'') refuse();
        out.clear();
        ++pos_;
        for (;;) {
            // Copy up to the next quote in one piece: it ends the literal,
            // unless it is doubled.
            const std::size_t quote = s_.find('\'', pos_);
            if (quote == std::string::npos) throw Error("Unterminated text literal in statement: " + s_);
            out.append(s_, pos_, quote - pos_);
            pos_ = quote + 1;
            if (pos_ < s_.size() && s_[pos_] == '\'') {
                out.push_back('\'');
                ++pos_;
                continue;
            }
            return;
        }
    }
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
    // ASCII classes, the same in every locale; any byte of 0x80 and above
    // belongs to a name (UTF-8 letters).
    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (c & 0x80);
    }
    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
    void skipBlanks() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    }
    const std::string& s_;
    std::size_t pos_ = 0;
};

// The parts of the statement being executed. Create and append execute one
// statement per row, so the strings are kept between statements.
struct StatementParts {
    std::string table;
    ColumnValues row;  // column names and values, in statement order
    std::size_t columns = 0;
    std::size_t values = 0;

    std::string& nextColumn() {
        if (columns == row.size()) row.emplace_back();
        return row[columns++].first;
    }
    std::string& nextValue() {
        if (values == row.size()) row.emplace_back();
        return row[values++].second;
    }
};

}  // namespace

void executeStatement(DatabaseWriter& db, const std::string& sql) {
    thread_local StatementParts parts;
    parts.columns = parts.values = 0;
    StatementParser p(sql);
    p.keyword("INSERT");
    p.keyword("INTO");
    p.name(parts.table);
    p.symbol('(');
    do {
        if (parts.columns != 0) p.symbol(',');
        p.name(parts.nextColumn());
    } while (p.peek(','));
    p.symbol(')');
    p.keyword("VALUES");
    p.symbol('(');
    do {
        if (parts.values != 0) p.symbol(',');
        p.literal(parts.nextValue());
    } while (p.peek(','));
    p.symbol(')');
    p.end();
    if (parts.columns != parts.values)
        throw Error("The statement names " + std::to_string(parts.columns) + " columns but gives " +
                    std::to_string(parts.values) + " values: " + sql);
    parts.row.resize(parts.columns);
    db.table(parts.table).insertRow(parts.row);
}

}  // namespace tolvane::jet
