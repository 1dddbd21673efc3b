#pragma once
// Single-entry work on a registration file, without any window: count, find,
// add and delete one entry digest. Each call opens its own table object on
// table Hash and releases it before it returns, also on failure; errors of
// the database layer are raised to the caller.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>

namespace tolvane::regfile {

inline constexpr char kHashTable[] = "Hash";
inline constexpr char kSerialHashColumn[] = "SerialHash";

enum class EntryOutcome { Added, AlreadyExists, Deleted, NotFound, Found };

// The digest of a typed key: the key and the ID string exactly as typed
// (not trimmed), both in the ANSI code page.
std::string typedKeyDigest(QStringView key, QStringView idString);

// Opens table Hash read-only and releases it: raises what opening raises,
// for a file that is no registration file.
void checkRegistrationFile(const QString& path);
std::int64_t countEntries(const QString& path);
// Found or NotFound.
EntryOutcome findEntry(const QString& path, const std::string& digest);
// Added, or AlreadyExists when a row holds the digest (the file is unchanged).
EntryOutcome addEntry(const QString& path, const std::string& digest);
// Deleted (the first matching row only), or NotFound.
EntryOutcome deleteEntry(const QString& path, const std::string& digest);

}  // namespace tolvane::regfile
