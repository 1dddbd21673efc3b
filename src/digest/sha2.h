#pragma once
// Digest text: lower-case hexadecimal, 64 characters for SHA-256 and 128 for
// SHA-512. Texts are hashed as their Windows-1252 bytes (platform/CodePage.h).
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// SHA-256 of a file's contents. Throws tolvane::Error with "Cannot open file
// "<full path>". <reason>" when the file cannot be opened.
std::string SHA256File(const QString& FileName);

// SHA-512 of the Windows-1252 bytes of a text.
std::string SHA512String(QStringView SomeString);

namespace tolvane::digest {

// SHA-512 digest text of bytes that are already Windows-1252.
std::string sha512HexOfAnsi(std::string_view ansiBytes);

// The entry digest: SHA512String of the key text immediately followed by the
// ID string. Every caller forms entry digests here; whether the ID string is
// trimmed first is the caller's decision.
std::string entryDigest(QStringView key, QStringView idString);
std::string entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi);

}  // namespace tolvane::digest
