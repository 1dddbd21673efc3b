#include "platform/gui/DialogStateForTheRun.h"

#include <QSettings>
#include <QStringList>
#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {
namespace {

// Where QFileDialog keeps its state.
const QString kOrganization = QStringLiteral("QtProject");
const QString kGroup = QStringLiteral("FileDialog");

QVariantMap& runState() {
    static QVariantMap state;
    return state;
}

QVariantMap take(QSettings& s) {
    QVariantMap values;
    s.beginGroup(kGroup);
    for (const QString& key : s.allKeys()) values.insert(key, s.value(key));
    s.remove(QString());
    s.endGroup();
    return values;
}

void put(QSettings& s, const QVariantMap& values) {
    s.beginGroup(kGroup);
    for (auto it = values.cbegin(); it != values.cend(); ++it) s.setValue(it.key(), it.value());
    s.endGroup();
    s.sync();
}

// Keys the dialog made and left empty; one that holds anything stays (the
// call fails for a key with subkeys or values of its own).
void removeEmptyKeys() {
#ifdef _WIN32
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults");
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QtProject");
#endif
}

}  // namespace

DialogStateForTheRun::DialogStateForTheRun() {
    QSettings s(QSettings::UserScope, kOrganization);
    found_ = take(s);
    put(s, runState());
}

DialogStateForTheRun::~DialogStateForTheRun() {
    QSettings s(QSettings::UserScope, kOrganization);
    runState() = take(s);
    put(s, found_);
    if (found_.isEmpty() && s.allKeys().isEmpty() && s.childGroups().isEmpty()) {
        s.clear();
        s.sync();
        removeEmptyKeys();
    }
}

}  // namespace tolvane::platform
