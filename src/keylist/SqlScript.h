#pragma once
// The lines of the SQL script export, as plain functions shared by the export
// window and tolvane-cli. Table and field names are written exactly as typed:
// the script is text that the user reviews and runs elsewhere.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <string_view>

#include "digest/sha2.h"
#include "keylist/KeyGrid.h"

namespace tolvane::keylist {

// The entries of the options dialog's engine list, in index order.
enum class SqlDialect { MsSql = 0, MySql = 1 };

struct SqlScriptOptions {
    SqlDialect dialect = SqlDialect::MsSql;
    QString tableName = QStringLiteral("Serials");
    QString tableField = QStringLiteral("SerialKey");
    QString idString = QStringLiteral("FullVersion");  // appended as typed, never trimmed
    bool hashed = true;
};

// The CREATE TABLE statement: two lines (MS SQL) or three (MySQL).
QStringList sqlTableLines(const SqlScriptOptions& options);

// The script value of a row text: row text + ID string, hashed with
// SHA512String when options.hashed, else as it is.
QString sqlScriptValue(QStringView rowText, const SqlScriptOptions& options);

// Appends `value` with every single quote written twice and, for MySQL,
// every backslash written twice as well.
void appendSqlQuoted(QString& out, QStringView value, SqlDialect dialect);
void appendSqlQuotedAnsi(std::string& out, std::string_view value, SqlDialect dialect);

// One INSERT statement storing `value` (not yet quoted).
QString sqlInsertLine(const SqlScriptOptions& options, QStringView value);

// Forms the INSERT lines of one build, one data row at a time: the fixed
// parts are formed once and the hash context is reused for every row.
class SqlInsertBuilder {
public:
    explicit SqlInsertBuilder(const SqlScriptOptions& options);

    // The INSERT line of data row `row` (the text the view receives).
    QString line(const KeyGrid& grid, int row);
    // The same line as Windows-1252 bytes, appended to `out` without a line end.
    void appendLineAnsi(const KeyGrid& grid, int row, std::string& out);

    // True when every line is saved exactly as formed: hashed values, and a
    // fixed part without tab, carriage return or line feed (the view's
    // rules would change nothing, and a line ending in "');" is never trimmed).
    bool linesAreVerbatim() const;
    // True when, besides, every line is ASCII: its Windows-1252 bytes are
    // then the very characters of line(), as UTF-8 too.
    bool linesAreAscii() const;

private:
    void hashRow(const KeyGrid& grid, int row);  // fills hex_

    SqlScriptOptions options_;
    QString prefix_;           // "INSERT INTO ... VALUES ('"
    std::string prefixAnsi_;
    std::string idAnsi_;
    std::string rowAnsi_;      // reused row text buffer
    char hex_[128] = {};
    digest::Sha512Hasher hasher_;
};

}  // namespace tolvane::keylist
