#include "sqlserver/KeyTableOperation.h"

#include "digest/sha2.h"
#include "platform/CodePage.h"
#include "platform/OdbcKeyTable.h"

namespace tolvane::sqlserver {

QString keyTableValue(const QString& key, const QString& idString, bool hashed) {
    if (hashed) return QString::fromStdString(digest::entryDigest(key, idString));
    // Reduced to the code page as the digest input is, so that a character
    // it cannot hold is stored as the same '?' in both modes.
    return platform::fromAnsi(platform::toAnsi(key + idString));
}

KeyOutcome addKey(const KeyTableSettings& s, const QString& key) {
    const QString value = keyTableValue(key, s.idString, s.hashed);
    platform::OdbcKeyTable table(s.connectionString, s.table, s.field);
    if (table.contains(value)) return KeyOutcome::AlreadyExists;
    table.insert(value);
    return KeyOutcome::Added;
}

KeyOutcome deleteKey(const KeyTableSettings& s, const QString& key) {
    const QString value = keyTableValue(key, s.idString, s.hashed);
    platform::OdbcKeyTable table(s.connectionString, s.table, s.field);
    table.checkCanDeleteOne();
    if (!table.contains(value)) return KeyOutcome::NotFound;
    // Another client may have deleted it in between: then it is not found.
    return table.deleteOne(value) ? KeyOutcome::Deleted : KeyOutcome::NotFound;
}

KeyMessage messageFor(KeyOutcome outcome) {
    using platform::MsgIcon;
    switch (outcome) {
        case KeyOutcome::Added: return {QStringLiteral("Serial key successfully added!"), kAddTitle, MsgIcon::Information};
        case KeyOutcome::AlreadyExists: return {QStringLiteral("Serial key already exists!"), kAddTitle, MsgIcon::Information};
        case KeyOutcome::Deleted: return {QStringLiteral("Serial key successfully deleted!"), kDeleteTitle, MsgIcon::Information};
        case KeyOutcome::NotFound: return {QStringLiteral("Serial key not found!"), kDeleteTitle, MsgIcon::Error};
    }
    return {};
}

}  // namespace tolvane::sqlserver
