/*
 * Carries out single-entry work through StoreTable, with one table object per function on the
 * file's connection string. The object is read-only for counting and finding and read-write for
 * adding and deleting, and it goes out of scope when the function returns or raises.
 */
#include "regfile/EntryEditor.h"

#include "digest/sha2.h"
#include "regfile/ConnectionString.h"
#include "regfile/StoreTable.h"

namespace tolvane::regfile {

std::string typedKeyDigest(QStringView key, QStringView idString) { return digest::entryDigest(key, idString); }

void checkRegistrationFile(const QString& path) {
    // The table is opened and dropped at once, so only what its constructor raises matters here.
    StoreTable table(ConnectionString::forFile(path), kHashTable, StoreTable::Access::ReadOnly);
}

std::int64_t countEntries(const QString& path) {
    StoreTable table(ConnectionString::forFile(path), kHashTable, StoreTable::Access::ReadOnly);
    return table.rowCount();
}

EntryOutcome findEntry(const QString& path, const std::string& digest) {
    StoreTable table(ConnectionString::forFile(path), kHashTable, StoreTable::Access::ReadOnly);
    return table.find(kSerialHashColumn, digest) ? EntryOutcome::Found : EntryOutcome::NotFound;
}

EntryOutcome addEntry(const QString& path, const std::string& digest) {
    StoreTable table(ConnectionString::forFile(path), kHashTable, StoreTable::Access::ReadWrite);
    // Looking the digest up first keeps it from being stored twice.
    if (table.find(kSerialHashColumn, digest)) return EntryOutcome::AlreadyExists;
    table.insertAndPost(kSerialHashColumn, digest);
    return EntryOutcome::Added;
}

EntryOutcome deleteEntry(const QString& path, const std::string& digest) {
    StoreTable table(ConnectionString::forFile(path), kHashTable, StoreTable::Access::ReadWrite);
    if (!table.find(kSerialHashColumn, digest)) return EntryOutcome::NotFound;
    // deleteCurrent acts on the row that find stopped on.
    table.deleteCurrent();
    return EntryOutcome::Deleted;
}

}  // namespace tolvane::regfile
