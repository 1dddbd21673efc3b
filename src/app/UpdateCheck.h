#pragma once
// The once-per-run update check: fetch the published version number, compare
// it with the built-in one, and point the user at the product page.
#include <QString>
#include <QUrl>
#include <cstdint>

#include "app/Product.h"

namespace tolvane::platform {
class HttpClient;
}

namespace tolvane::app {

// http://<host>/brunmor/version.txt; `host` may carry a port.
QUrl versionDocumentUrl(const QString& host);

// The number the version document on `host` holds, or 0 when none was
// obtained (no connection, a status other than success, a body that is not
// exactly one 32-bit integer). Never throws and shows nothing.
std::int32_t fetchPublishedVersion(platform::HttpClient& client, const QString& host);

// Strictly above CurVersion.
inline bool isNewerVersion(std::int32_t published) { return published > CurVersion; }

// "A new version of Tolvane is available!", then the product page, opened
// however the box was closed.
void promptForUpdate();

}  // namespace tolvane::app
