#pragma once
#include <QString>

namespace tolvane::platform {

// The connection dialog behind Ui::connectionPrompt: lets the user build an
// ODBC connection string, pre-filled from `initial`; returns `initial` on Cancel.
QString runConnectionPrompt(const QString& initial);

}  // namespace tolvane::platform
