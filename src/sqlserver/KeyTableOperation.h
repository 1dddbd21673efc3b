#pragma once
// Adding and deleting one key in a user-named key table: what the window's
// buttons and "tolvane-cli sqlserver" both run, without any display.
#include <QString>

#include "platform/Ui.h"

namespace tolvane::sqlserver {

struct KeyTableSettings {
    QString connectionString;  // complete, password included
    QString table = QStringLiteral("Serials");
    QString field = QStringLiteral("SerialKey");
    bool hashed = true;
    QString idString = QStringLiteral("FullVersion");
};

// The value stored for `key`: the entry digest of key and ID string, or with
// `hashed` off the key immediately followed by the ID string. Both pass
// through the code page first; neither is trimmed.
QString keyTableValue(const QString& key, const QString& idString, bool hashed);

enum class KeyOutcome { Added, AlreadyExists, Deleted, NotFound };

// Open the table, search, change, close. Any data-access failure throws
// tolvane::Error with the driver's (scrubbed) message; nothing is stored then.
KeyOutcome addKey(const KeyTableSettings& settings, const QString& key);
KeyOutcome deleteKey(const KeyTableSettings& settings, const QString& key);

struct KeyMessage {
    QString text;
    QString title;
    platform::MsgIcon icon;
};
KeyMessage messageFor(KeyOutcome outcome);

inline const QString kConnectionMissing = QStringLiteral("Connection string missing!");
inline const QString kAddTitle = QStringLiteral("Add serial key");
inline const QString kDeleteTitle = QStringLiteral("Delete serial key");
inline const QString kKeyPrompt = QStringLiteral("Please input serial key (without delimiters, case sensitive):");
inline const QString kErrorTitle = QStringLiteral("Error");

}  // namespace tolvane::sqlserver
