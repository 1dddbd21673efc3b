#include "platform/OdbcTableCheck.h"

#include <QStringList>

#include "platform/Error.h"
#include "platform/OdbcIdentifier.h"
#include "platform/OdbcSession.h"

namespace tolvane::platform {
namespace {

// `name` as a search pattern that matches only itself: '_' and '%' (and the
// escape itself) escaped. Without an escape character the pattern may match
// more names, which the comparison of the listed names then leaves out.
QString literalPattern(const QString& name, const QString& escape) {
    if (name.isNull() || escape.isEmpty()) return name;
    QString out;
    for (const QChar c : name) {
        if (c == u'_' || c == u'%' || escape.contains(c)) out += escape;
        out += c;
    }
    return out;
}

// The catalog lists names as the system keeps them; whether case matters was
// the system's decision when it matched the pattern. A level the driver
// leaves empty is one it does not report (SQLite's attached databases): the
// statement itself then tells whether that part of the name is right.
bool sameName(const QString& listed, const QString& wanted) {
    return wanted.isNull() || listed.isEmpty() || listed.compare(wanted, Qt::CaseInsensitive) == 0;
}

struct TableName {
    QString catalog, schema, table;  // null where the typed name has no such part
    bool usable = true;              // false: more parts than the system has levels
};

// "a.b.c" is catalog.schema.table; "a.b" is schema.table, or catalog.table on
// a system without schemas (MySQL, where a database is a catalog, and SQLite,
// whose driver reports neither level for its attached databases).
TableName tableName(const QStringList& parts, bool schemas, bool catalogs) {
    TableName n;
    n.table = parts.back();
    QStringList prefix = parts.mid(0, parts.size() - 1);
    if (schemas && !prefix.isEmpty()) n.schema = prefix.takeLast();
    if ((catalogs || !schemas) && !prefix.isEmpty()) n.catalog = prefix.takeLast();
    n.usable = prefix.isEmpty();
    return n;
}

}  // namespace

CheckedTable checkTableAndField(OdbcSession& session, QChar quote, const QString& table, const QString& field) {
    const QStringList parts = qualifiedNameParts(table, quote, QStringLiteral("table name"));
    const QString column = singleIdentifier(field, quote, QStringLiteral("field name"));
    const TableName n = tableName(parts, session.supportsSchemas(), session.supportsCatalogs());
    const QString escape = session.searchPatternEscape();

    QString listedTable;
    if (n.usable) {
        OdbcStatement listed = session.tables(n.catalog, literalPattern(n.schema, escape), literalPattern(n.table, escape));
        while (listedTable.isNull() && listed.fetch()) {
            // Columns 1 to 3 of SQLTables: TABLE_CAT, TABLE_SCHEM, TABLE_NAME,
            // each read once and in order, as every driver allows.
            const QString catalog = listed.text(1);
            const QString schema = listed.text(2);
            const QString name = listed.text(3);
            if (sameName(catalog, n.catalog) && sameName(schema, n.schema) && sameName(name, n.table)) listedTable = name;
        }
    }
    if (listedTable.isNull())
        throw MissingObjectError(QStringLiteral("The table \"%1\" does not exist.").arg(table).toStdString());

    // Looked up under the name the catalog gave, so that a system that
    // matched the table regardless of case finds its columns as well.
    CheckedTable checked{n.catalog, literalPattern(n.schema, escape), listedTable};
    OdbcStatement columns = session.columns(n.catalog, checked.schemaPattern, literalPattern(listedTable, escape),
                                            literalPattern(column, escape));
    while (columns.fetch()) {
        // Columns 3 and 4 of SQLColumns: TABLE_NAME, COLUMN_NAME.
        const QString tableOfColumn = columns.text(3);
        const QString name = columns.text(4);
        if (sameName(tableOfColumn, listedTable) && sameName(name, column)) return checked;
    }
    throw MissingObjectError(QStringLiteral("The table \"%1\" has no field \"%2\".").arg(table, field).toStdString());
}

QStringList tableColumns(OdbcSession& session, const CheckedTable& table) {
    QStringList names;
    OdbcStatement columns = session.columns(table.catalog, table.schemaPattern,
                                            literalPattern(table.name, session.searchPatternEscape()), QString());
    while (columns.fetch()) {
        const QString tableOfColumn = columns.text(3);
        const QString name = columns.text(4);
        if (sameName(tableOfColumn, table.name)) names << name;
    }
    return names;
}

}  // namespace tolvane::platform
