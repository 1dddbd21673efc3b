#include "app/UpdateCheck.h"

#include "app/VersionNumber.h"
#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "platform/Ui.h"

namespace tolvane::app {

QUrl versionDocumentUrl(const QString& host) {
    return QUrl(QStringLiteral("http://") + host + kVersionDocumentPath, QUrl::StrictMode);
}

std::int32_t fetchPublishedVersion(platform::HttpClient& client, const QString& host) {
    try {
        const QByteArray body = client.get(versionDocumentUrl(host));
        // The document is 8-bit text in the ANSI code page; a byte-order mark
        // is read as characters and so fails the conversion.
        const QString text = platform::fromAnsi(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        return parseInt32(text).value_or(0);
    } catch (...) {
        // Any failure reads as "no newer version published".
        return 0;
    }
}

void promptForUpdate() {
    platform::showMessage(QStringLiteral("A new version of Tolvane is available!"), QStringLiteral("Check for updates"),
                          platform::MsgIcon::Information, platform::MsgButtons::Ok, platform::MsgResult::Ok);
    platform::ui().shellOpen(productPageAddress());
}

}  // namespace tolvane::app
