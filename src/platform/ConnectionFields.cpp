/*
 * Maps between an ODBC connection string and ConnectionFields. connectionFieldsFrom parses the
 * attributes and fills each field through a list of accepted key names. Every attribute whose key
 * is in no list goes into extra, with its value text copied exactly as it appears in the string.
 * connectionStringFrom writes the braced DRIVER first, then the other fields through
 * buildOdbcConnectionString, then extra. fieldSetFor decides which dialog fields a choice uses.
 */
#include "platform/ConnectionFields.h"

#include <QStringList>

#include "platform/OdbcConnectionString.h"
#include "platform/OdbcFileDatabase.h"

namespace tolvane::platform {
namespace {

// connectionStringFrom writes the first name of each list, so HOST=db or SERVERNAME=db is read
// into server and written back as SERVER=db.
const QStringList kDriverKeys{QStringLiteral("DRIVER")};
const QStringList kSourceKeys{QStringLiteral("DSN")};
const QStringList kServerKeys{QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"), QStringLiteral("HOST")};
const QStringList kPortKeys{QStringLiteral("PORT")};
const QStringList kDatabaseKeys{QStringLiteral("DATABASE")};
const QStringList kUserKeys{QStringLiteral("UID"), QStringLiteral("USER"), QStringLiteral("USERNAME")};
const QStringList kPasswordKeys{QStringLiteral("PWD"), QStringLiteral("PASSWORD")};

// Keys are compared without case, so "uid" counts as known and stays out of extra.
bool isKnownKey(const QString& key) {
    for (const QStringList* keys :
         {&kDriverKeys, &kSourceKeys, &kServerKeys, &kPortKeys, &kDatabaseKeys, &kUserKeys, &kPasswordKeys}) {
        if (keys->contains(key, Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString bracedDriver(const QString& name) {
    QString escaped = name;
    // A '}' in the name is doubled so the closing brace stays unambiguous: "a}b" becomes "{a}}b}".
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

}  // namespace

ConnectionFields connectionFieldsFrom(const QString& s) {
    const auto attributes = parseOdbcConnectionString(s);
    ConnectionFields f;
    f.driver = odbcAttributeValue(attributes, kDriverKeys);
    f.dataSource = odbcAttributeValue(attributes, kSourceKeys);
    f.server = odbcAttributeValue(attributes, kServerKeys);
    f.port = odbcAttributeValue(attributes, kPortKeys);
    f.database = odbcAttributeValue(attributes, kDatabaseKeys);
    f.user = odbcAttributeValue(attributes, kUserKeys);
    f.password = odbcAttributeValue(attributes, kPasswordKeys);
    QStringList extra;
    for (const auto& a : attributes) {
        // The value is cut from the original string by offset and length, so braces and quoting in
        // it are kept as typed.
        if (!isKnownKey(a.key)) extra << a.key + u'=' + s.mid(a.valueStart, a.valueLength);
    }
    f.extra = extra.join(u';');
    return f;
}

QString connectionStringFrom(const ConnectionFields& f) {
    QStringList parts;
    if (!f.driver.isEmpty()) parts << QStringLiteral("DRIVER=") + bracedDriver(f.driver);
    const QString rest = buildOdbcConnectionString({{QStringLiteral("DSN"), f.dataSource},
                                                    {QStringLiteral("SERVER"), f.server},
                                                    {QStringLiteral("PORT"), f.port},
                                                    {QStringLiteral("DATABASE"), f.database},
                                                    {QStringLiteral("UID"), f.user},
                                                    {QStringLiteral("PWD"), f.password}});
    if (!rest.isEmpty()) parts << rest;
    // Stray separators are removed so the join adds no empty part: " ;A=1; " becomes "A=1".
    QString extra = f.extra.trimmed();
    while (extra.startsWith(u';')) extra.remove(0, 1);
    while (extra.endsWith(u';')) extra.chop(1);
    if (!extra.isEmpty()) parts << extra;
    return parts.join(u';');
}

ConnectionFieldSet fieldSetFor(const ConnectionFields& choice) {
    // A data source takes precedence over a driver. With neither set, every field is offered;
    // otherwise the driver decides between a file and a server.
    if (!choice.dataSource.isEmpty()) return ConnectionFieldSet::DataSource;
    if (choice.driver.isEmpty()) return ConnectionFieldSet::Any;
    return isFileDatabaseDriver(choice.driver) ? ConnectionFieldSet::File : ConnectionFieldSet::Server;
}

}  // namespace tolvane::platform
