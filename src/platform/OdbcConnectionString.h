#pragma once
// ODBC connection strings: "KEY=value;KEY={value with ; or }} inside};...".
// Parsing keeps where each value stands in the text, so that a password can be
// masked for display without rewriting the rest of the string, and so that the
// password can be scrubbed from any text a driver hands back.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

namespace tolvane::platform {

struct OdbcAttribute {
    QString key;    // trimmed, as written (ODBC keys are case-insensitive)
    QString value;  // braces removed, "}}" inside braces read as '}'
    // Where the value stands in the source text, braces included.
    qsizetype valueStart = 0;
    qsizetype valueLength = 0;
};

std::vector<OdbcAttribute> parseOdbcConnectionString(const QString& connectionString);

// The value of the first attribute whose key is one of `keys` (case-insensitive),
// or a null string when there is none.
QString odbcAttributeValue(const std::vector<OdbcAttribute>& attributes, const QStringList& keys);

// True for the keys whose value is a password (PWD, PASSWORD).
bool isOdbcPasswordKey(QStringView key);

// A value as it must be written after "KEY=": in braces, with '}' doubled,
// when it holds ';', '{', '}', '=' or blanks at either end; else unchanged.
QString quoteOdbcValue(const QString& value);

// "KEY=value;KEY=value" from pairs in order; pairs with an empty value are left out.
QString buildOdbcConnectionString(const std::vector<std::pair<QString, QString>>& pairs);

// What the user may see of a connection string: each password value replaced
// by asterisks (always the same number, so the length is not shown either).
inline constexpr const char* kMaskedPassword = "********";
QString maskOdbcPasswords(const QString& connectionString);

// `text` (a driver's message, say) with the connection string replaced by its
// masked form, every "PWD=value" of it masked, and the password on its own
// masked where it stands as a word of at least 4 characters that no other
// attribute holds: other text is never masked, a short password's letters
// inside other words included.
QString scrubOdbcSecrets(QString text, const QString& connectionString);

}  // namespace tolvane::platform
