/*
 * Joins the provider name, the unquoted path and a fixed setting into the text, and keeps the path
 * itself for dataSource().
 */
#include "regfile/ConnectionString.h"

namespace tolvane::regfile {

ConnectionString ConnectionString::forFile(const QString& path) {
    ConnectionString c;
    c.text_ = QStringLiteral("Provider=") + QLatin1String(kProviderName) + QStringLiteral(";Data Source=") + path +
              QStringLiteral(";Persist Security Info=False");
    c.path_ = path;
    return c;
}

}  // namespace tolvane::regfile
