// The lines of the SQL script: table statements, INSERT lines, script values
// and quoting, for both dialects.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "ExportTestGrid.h"
#include "digest/sha2.h"
#include "keylist/SqlScript.h"
#include "platform/CodePage.h"

namespace tolvane::keylist {
namespace {

using test::fillGrid;

// The default options with only the dialect changed.
SqlScriptOptions mysql() {
    SqlScriptOptions o;
    o.dialect = SqlDialect::MySql;
    return o;
}

TEST(SqlTableLines, AreExactInBothDialects) {
    // The default options give MS SQL with table Serials and field SerialKey.
    EXPECT_EQ(sqlTableLines(SqlScriptOptions{}),
              QStringList({u"CREATE TABLE Serials ("_qs,
                           u"ID INT NOT NULL IDENTITY(1,1) PRIMARY KEY,SerialKey VARCHAR(128) NOT NULL)"_qs}));
    // MySQL puts two blanks after TABLE, quotes names in backticks and adds a third line for the
    // engine.
    EXPECT_EQ(sqlTableLines(mysql()),
              QStringList({u"CREATE TABLE  `Serials` ("_qs,
                           u"`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,`SerialKey` VARCHAR(128) NOT NULL)"_qs,
                           u"ENGINE = MYISAM;"_qs}));
    // Names go in exactly as typed.
    SqlScriptOptions odd;
    // The leading blank is kept, which is why two blanks follow TABLE. The empty field name leaves
    // ", VARCHAR" with nothing before the type.
    odd.tableName = u" my table"_qs;
    odd.tableField = u""_qs;
    EXPECT_EQ(sqlTableLines(odd),
              QStringList({u"CREATE TABLE  my table ("_qs,
                           u"ID INT NOT NULL IDENTITY(1,1) PRIMARY KEY, VARCHAR(128) NOT NULL)"_qs}));
}

TEST(SqlInsertLine, QuotesTheValueForTheDialect) {
    struct Case {
        SqlDialect dialect;
        QString value, line;
    };
    // MS SQL doubles only single quotes, while MySQL also doubles backslashes. The value of two
    // quotes becomes four inside the outer pair, six in all.
    const std::vector<Case> cases = {
        {SqlDialect::MsSql, u"ABC"_qs, u"INSERT INTO Serials (SerialKey) VALUES ('ABC');"_qs},
        {SqlDialect::MySql, u"ABC"_qs, u"INSERT INTO `Serials` (`SerialKey`) VALUES ('ABC');"_qs},
        {SqlDialect::MsSql, u"O'Neil\\x"_qs, u"INSERT INTO Serials (SerialKey) VALUES ('O''Neil\\x');"_qs},
        {SqlDialect::MySql, u"O'Neil\\x"_qs, u"INSERT INTO `Serials` (`SerialKey`) VALUES ('O''Neil\\\\x');"_qs},
        {SqlDialect::MySql, u"''"_qs, u"INSERT INTO `Serials` (`SerialKey`) VALUES ('''''');"_qs},
    };
    for (const Case& c : cases) {
        SqlScriptOptions o;
        o.dialect = c.dialect;
        EXPECT_EQ(sqlInsertLine(o, c.value), c.line);
    }
}

TEST(SqlScriptValue, IsRowTextPlusIdStringHashedOrPlain) {
    SqlScriptOptions o;  // hashed, "FullVersion"
    // The value hashed is the row text followed by the ID string.
    const QString hashed = sqlScriptValue(u"AAAAABBBBB"_qs, o);
    EXPECT_EQ(hashed.toStdString(), SHA512String(u"AAAAABBBBBFullVersion"));
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{128}$"_qs).match(hashed).hasMatch());
    EXPECT_EQ(sqlScriptValue(u"X"_qs, o).size(), 128);
    // One character or 300, the hash is always 128 hex digits long.
    EXPECT_EQ(sqlScriptValue(QString(300, u'k'), o).size(), 128);

    // The ID string as typed: blanks count, an empty one adds nothing.
    SqlScriptOptions blank = o;
    blank.idString = u" FullVersion "_qs;
    EXPECT_NE(sqlScriptValue(u"K"_qs, blank), sqlScriptValue(u"K"_qs, o));
    // The blanks of " FullVersion " are hashed with the rest.
    EXPECT_EQ(sqlScriptValue(u"K"_qs, blank).toStdString(), SHA512String(u"K FullVersion "));
    SqlScriptOptions none = o;
    none.idString.clear();
    // With an empty ID string, only the row text is hashed.
    EXPECT_EQ(sqlScriptValue(u"K"_qs, none).toStdString(), SHA512String(u"K"));

    SqlScriptOptions plain = o;
    plain.hashed = false;
    // With hashing off, the value is the row text and ID string as they stand.
    EXPECT_EQ(sqlScriptValue(u"AAAAABBBBB"_qs, plain), u"AAAAABBBBBFullVersion"_qs);
    plain.idString.clear();
    EXPECT_EQ(sqlScriptValue(u"AAAAABBBBB"_qs, plain), u"AAAAABBBBB"_qs);
}

// The builder that the window and tolvane-cli use gives the same line as
// the plain functions, as text and as Windows-1252 bytes.
TEST(SqlInsertBuilder, MatchesTheLineOfTheRowTextAndScriptValue) {
    KeyGrid grid;
    // The cells hold a quote, a backslash and a letter outside ASCII. The second row is all empty.
    fillGrid(grid, {{u"AAAAA"_qs, u"BB'BB"_qs, u"C\\C\u00e9"_qs}, {u""_qs, u""_qs, u""_qs}});
    for (SqlDialect d : {SqlDialect::MsSql, SqlDialect::MySql}) {
        for (bool hashed : {true, false}) {
            SqlScriptOptions o;
            o.dialect = d;
            o.hashed = hashed;
            // The quote in the ID string must come out quoted in the line.
            o.idString = u" Pro'"_qs;
            SqlInsertBuilder builder(o);
            // Starts at row 1, as row 0 holds the headers.
            for (int r = 1; r < grid.RowCount(); ++r) {
                const QString expected = sqlInsertLine(o, sqlScriptValue(grid.RowText(r), o));
                EXPECT_EQ(builder.line(grid, r), expected);
                std::string bytes;
                builder.appendLineAnsi(grid, r, bytes);
                // The byte path must match the text line converted to Windows-1252.
                EXPECT_EQ(bytes, platform::toAnsi(expected));
                // Lines said to be ASCII are their bytes, character for character.
                if (builder.linesAreAscii()) {
                    EXPECT_EQ(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())), expected);
                }
            }
            // Only hashed lines are ASCII here. The unhashed ones carry the é.
            EXPECT_EQ(builder.linesAreAscii(), hashed);
        }
    }
    // A table name outside ASCII keeps the window on the text path.
    SqlScriptOptions o;
    o.tableName = u"Schl\u00fcssel"_qs;
    // The table name enters every line, so its ü alone makes the lines not ASCII.
    EXPECT_FALSE(SqlInsertBuilder(o).linesAreAscii());
}

}  // namespace
}  // namespace tolvane::keylist
