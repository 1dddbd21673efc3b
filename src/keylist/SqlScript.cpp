/*
 * Builds the text of the SQL script export: the CREATE TABLE lines, a row's script value, its
 * dialect quoting and INSERT statements. The free functions form one line at a time from a QString
 * value. SqlInsertBuilder forms the fixed INSERT prefix once, as a QString and as Windows-1252
 * bytes, and then gives each grid row's line either as a QString or appended to a byte string.
 * With options.hashed, the row text plus ID string is replaced by 128 hex digits, which need no
 * quoting; otherwise the value is quoted for the dialect.
 */
#include "keylist/SqlScript.h"

#include "platform/CodePage.h"

namespace tolvane::keylist {

namespace {

// Closes the quoted value and the statement; every INSERT line ends with these three characters.
constexpr char kInsertEnd[] = "');";

QString backticked(const QString& name) { return QLatin1Char('`') + name + QLatin1Char('`'); }

// The name as the dialect writes it inside INSERT and CREATE TABLE.
QString sqlName(const QString& name, SqlDialect dialect) {
    // Only MySQL wraps names, so table Serials becomes `Serials`; MS SQL names stay bare.
    return dialect == SqlDialect::MySql ? backticked(name) : name;
}

// Everything before the value, e.g. with MySQL defaults: INSERT INTO `Serials` (`SerialKey`)
// VALUES (' and the opening quote is included, so callers add only the quoted value and
// kInsertEnd.
QString insertPrefix(const SqlScriptOptions& o) {
    return QStringLiteral("INSERT INTO ") + sqlName(o.tableName, o.dialect) + QStringLiteral(" (") +
           sqlName(o.tableField, o.dialect) + QStringLiteral(") VALUES ('");
}


}  // namespace

QStringList sqlTableLines(const SqlScriptOptions& o) {
    // MySQL gets backticked names, an AUTO_INCREMENT key and an engine line; every other dialect
    // takes the MS SQL form with IDENTITY(1,1).
    if (o.dialect == SqlDialect::MySql) {
        return {QStringLiteral("CREATE TABLE  `") + o.tableName + QStringLiteral("` ("),
                QStringLiteral("`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,`") + o.tableField +
                    QStringLiteral("` VARCHAR(128) NOT NULL)"),
                QStringLiteral("ENGINE = MYISAM;")};
    }
    return {QStringLiteral("CREATE TABLE ") + o.tableName + QStringLiteral(" ("),
            QStringLiteral("ID INT NOT NULL IDENTITY(1,1) PRIMARY KEY,") + o.tableField +
                QStringLiteral(" VARCHAR(128) NOT NULL)")};
}

QString sqlScriptValue(QStringView rowText, const SqlScriptOptions& o) {
    // The ID string is joined before hashing, so the same row text with another ID string gives
    // another hash; unhashed, the value comes back unquoted.
    QString text = rowText.toString() + o.idString;
    if (!o.hashed) return text;
    return QString::fromStdString(SHA512String(text));
}

void appendSqlQuoted(QString& out, QStringView value, SqlDialect dialect) {
    const bool doubleBackslash = dialect == SqlDialect::MySql;
    for (QChar ch : value) {
        // A quote, or a MySQL backslash, is written here and once more by the next statement: it's
        // a\b becomes it''s a\\b for MySQL and it''s a\b for MS SQL.
        if (ch == u'\'' || (doubleBackslash && ch == u'\\')) out += ch;
        out += ch;
    }
}

// Byte-wise twin of appendSqlQuoted; quote and backslash are single bytes here, so each is doubled
// the same way.
void appendSqlQuotedAnsi(std::string& out, std::string_view value, SqlDialect dialect) {
    const bool doubleBackslash = dialect == SqlDialect::MySql;
    for (char ch : value) {
        if (ch == '\'' || (doubleBackslash && ch == '\\')) out += ch;
        out += ch;
    }
}

// Quotes the value itself and forms the prefix anew on each call, unlike SqlInsertBuilder.
QString sqlInsertLine(const SqlScriptOptions& o, QStringView value) {
    QString line = insertPrefix(o);
    appendSqlQuoted(line, value, o.dialect);
    line += QLatin1String(kInsertEnd);
    return line;
}

// Members are initialised in declaration order, so prefix_ exists before prefixAnsi_ is converted
// from it; the byte forms are made once, not per row.
SqlInsertBuilder::SqlInsertBuilder(const SqlScriptOptions& options)
    : options_(options),
      prefix_(insertPrefix(options)),
      prefixAnsi_(platform::toAnsi(prefix_)),
      idAnsi_(platform::toAnsi(options.idString)) {}

bool SqlInsertBuilder::linesAreVerbatim() const {
    // The hex digits and "');" hold no tab or line break, so only the prefix, carrying the typed
    // table and field names, needs checking.
    return options_.hashed && prefixAnsi_.find_first_of("\t\r\n") == std::string::npos;
}

bool SqlInsertBuilder::linesAreAscii() const {
    // Hex digits and "');" are ASCII, so only the prefix's characters can reach 0x80 or above.
    if (!linesAreVerbatim()) return false;
    for (QChar ch : prefix_)
        if (ch.unicode() >= 0x80) return false;
    return true;
}

void SqlInsertBuilder::hashRow(const KeyGrid& grid, int row) {
    rowAnsi_.clear();
    grid.AppendRowTextAnsi(row, rowAnsi_);
    // The digest covers the row's Windows-1252 bytes followed by the ID string's bytes.
    hasher_.hexInto(rowAnsi_, idAnsi_, hex_);
}

QString SqlInsertBuilder::line(const KeyGrid& grid, int row) {
    QString line;
    if (options_.hashed) {
        hashRow(grid, row);
        // Prefix, 128 hex digits and the three characters of kInsertEnd: the exact final length,
        // so the line allocates once.
        line.reserve(prefix_.size() + 128 + 3);
        line += prefix_;
        line += QLatin1String(hex_, 128);  // hex digits need no quoting
    } else {
        line += prefix_;
        // The ID string is appended before quoting, so a quote typed in it is doubled too.
        appendSqlQuoted(line, QString(grid.RowText(row) + options_.idString), options_.dialect);
    }
    line += QLatin1String(kInsertEnd);
    return line;
}

void SqlInsertBuilder::appendLineAnsi(const KeyGrid& grid, int row, std::string& out) {
    out += prefixAnsi_;
    if (options_.hashed) {
        hashRow(grid, row);
        // Appended straight from hex_ with no quoting pass: hex digits contain no quote or
        // backslash.
        out.append(hex_, 128);
    } else {
        rowAnsi_.clear();
        grid.AppendRowTextAnsi(row, rowAnsi_);
        rowAnsi_ += idAnsi_;
        appendSqlQuotedAnsi(out, rowAnsi_, options_.dialect);
    }
    out += kInsertEnd;
}

}  // namespace tolvane::keylist
