/*
 * Colours SQL one line at a time. formatLine scans the text left to right and picks a token kind
 * from the current character: quoted literal, backtick or bracket identifier, line or block
 * comment, or word. It records one FormatRange per token, using the formats set up in the
 * constructor. A word is coloured as a number when it is all digits, or as a keyword when
 * isSqlKeyword finds it by binary search in a sorted list. Any other text gets no range.
 */
#include "keylist/gui/SqlHighlighter.h"

#include <algorithm>
#include <array>

namespace tolvane::keylist {

namespace {

// binary_search in isSqlKeyword needs these entries in ascending byte order, uppercase only, and
// no entry longer than 16 characters.
constexpr std::array<const char*, 74> kKeywords = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "AUTO_INCREMENT", "BEGIN", "BETWEEN", "BIGINT", "BY",
    "CASE", "CHAR", "CHECK", "COLUMN", "COMMIT", "CONSTRAINT", "CREATE", "DATABASE", "DATE",
    "DATETIME", "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ENGINE",
    "EXISTS", "FOREIGN", "FROM", "GO", "GROUP", "HAVING", "IDENTITY", "IF", "IN", "INDEX", "INNER",
    "INSERT", "INT", "INTEGER", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "MYISAM",
    "NOT", "NULL", "NVARCHAR", "ON", "OR", "ORDER", "PRIMARY", "REFERENCES", "RIGHT", "ROLLBACK",
    "SELECT", "SET", "TABLE", "TEXT", "THEN", "TRANSACTION", "UNIQUE", "UPDATE", "USE", "VALUES",
    "VARCHAR", "WHERE"};

// '_', '@', '#' and '$' count as word characters, so "@id" or "#tmp" is one word, and no keyword
// is found inside it.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; }

}  // namespace

bool isSqlKeyword(QStringView word) {
    // No keyword is longer than 16 characters, so a longer word is refused without a lookup, and
    // the 17-byte buffer is never overrun.
    if (word.size() > 16) return false;
    char upper[17] = {};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t u = word[i].unicode();
        // A non-ASCII character rules out every keyword.
        if (u > 0x7F) return false;
        // Only ASCII a..z are folded, so "select" becomes "SELECT" and then matches.
        upper[i] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    // The view covers only the word's own length: "in" looks up "IN", not a padded buffer.
    const std::string_view key(upper, static_cast<std::size_t>(word.size()));
    return std::binary_search(kKeywords.begin(), kKeywords.end(), key,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

SqlHighlighter::SqlHighlighter() {
    formats_[static_cast<int>(Token::Keyword)].setForeground(QColor(0x00, 0x00, 0xC0));
    formats_[static_cast<int>(Token::Keyword)].setFontWeight(QFont::Bold);
    formats_[static_cast<int>(Token::String)].setForeground(QColor(0xA0, 0x20, 0x20));
    formats_[static_cast<int>(Token::Number)].setForeground(QColor(0x80, 0x00, 0x80));
    formats_[static_cast<int>(Token::Identifier)].setForeground(QColor(0x00, 0x70, 0x70));
    formats_[static_cast<int>(Token::Comment)].setForeground(QColor(0x60, 0x80, 0x60));
    formats_[static_cast<int>(Token::Comment)].setFontItalic(true);
}

const QTextCharFormat& SqlHighlighter::format(Token token) const { return formats_[static_cast<int>(token)]; }

QList<QTextLayout::FormatRange> SqlHighlighter::formatLine(QStringView text) const {
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Ranges are stored as start and length, and they are appended in text order.
    auto mark = [&](qsizetype from, qsizetype to, Token t) {
        ranges.append({static_cast<int>(from), static_cast<int>(to - from), format(t)});
    };
    while (i < n) {
        const QChar c = text[i];
        // A quote with no closing quote marks the literal up to the end of the line.
        if (c == u'\'' || c == u'"') {
            // A literal runs to its closing quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    // In 'it''s' the doubled quote is skipped, so all seven characters form one
                    // literal.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            mark(i, j, Token::String);
            i = j;
        } else if (c == u'`' || c == u'[') {
            const QChar close = c == u'`' ? QChar(u'`') : QChar(u']');
            // Brackets and backticks have no escape: the first closing character ends the
            // identifier. With no closing character, the identifier runs to the end of the line.
            qsizetype j = text.indexOf(close, i + 1);
            j = j < 0 ? n : j + 1;
            mark(i, j, Token::Identifier);
            i = j;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            // "--" makes the rest of the line a comment.
            mark(i, n, Token::Comment);
            i = n;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            qsizetype j = text.indexOf(u"*/", i + 2);
            j = j < 0 ? n : j + 2;
            mark(i, j, Token::Comment);
            i = j;
        } else if (isWordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(text[j])) ++j;
            const QStringView word = text.mid(i, j - i);
            // A word is a number only if every character is a digit, so "1a" and "x1" are not
            // numbers.
            bool number = c.isDigit();
            for (qsizetype k = i; number && k < j; ++k) number = text[k].isDigit();
            if (number) {
                // A decimal fraction belongs to the number.
                if (j + 1 < n && text[j] == u'.' && text[j + 1].isDigit()) {
                    j += 1;
                    while (j < n && text[j].isDigit()) ++j;
                }
                mark(i, j, Token::Number);
            } else if (isSqlKeyword(word)) {
                mark(i, j, Token::Keyword);
            }
            i = j;
        } else {
            // Spaces, operators and punctuation are skipped without a range.
            ++i;
        }
    }
    return ranges;
}

}  // namespace tolvane::keylist
