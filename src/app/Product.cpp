#include "app/Product.h"

namespace tolvane::app {

QString supportAddress() {
    QString domain = webSiteAddress();
    // A host setting may carry a port; an e-mail domain never does.
    if (const qsizetype colon = domain.indexOf(QLatin1Char(':')); colon >= 0) domain.truncate(colon);
    if (domain.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) domain.remove(0, 4);
    return QStringLiteral("support@") + domain;
}

}  // namespace tolvane::app
