#pragma once
// The program's own name, version and addresses. The hosts are build
// settings (TOLVANE_UPDATE_HOST, TOLVANE_WEB_HOST); nothing here is read at
// run time.
#include <QString>
#include <cstdint>

namespace tolvane::app {

// The built-in version number: 7.0 written without its point.
inline constexpr std::int32_t CurVersion = 70;

inline const QString kCaption = QStringLiteral("Tolvane 7.0");
inline const QString kCaption64 = QStringLiteral("Tolvane 7.0 (64 bit)");

// Host (or host:port) that publishes the version document.
inline QString defaultUpdateHost() { return QStringLiteral(TOLVANE_UPDATE_HOST); }
inline const QString kVersionDocumentPath = QStringLiteral("/brunmor/version.txt");

// The product web site, as the shell is given it: no scheme.
inline QString webSiteAddress() { return QStringLiteral(TOLVANE_WEB_HOST); }
// The product page: web host and "/brunmor", no scheme.
inline QString productPageAddress() { return webSiteAddress() + QStringLiteral("/brunmor"); }
// support@ the web site's domain (a leading "www." dropped).
QString supportAddress();

inline const QString kHelpFile = QStringLiteral("BrunmorHelp.chm");

}  // namespace tolvane::app
