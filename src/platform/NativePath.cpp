/*
 * Converts between POSIX file-name bytes and QString without losing any byte. pathFromNative
 * decodes each well-formed UTF-8 sequence and carries every other byte as the lone surrogate
 * U+DC00 plus that byte. nativePath turns those surrogates back into their bytes, and pathKind
 * calls stat on the rebuilt bytes.
 */
#include "platform/NativePath.h"

#include <sys/stat.h>

namespace tolvane::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// The length of the well-formed UTF-8 sequence at `s[i]`, or 0 when there is none.
int utf8SequenceLength(QByteArrayView s, qsizetype i) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int n = 0;
    char32_t cp = 0;
    if (b < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
    // code points past U+10FFFF, so both fall to the return of 0.
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
    else return 0;
    // A sequence cut off by the end of the name is not decoded, so each of its bytes is escaped
    // alone.
    if (i + n > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

QString pathFromNative(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int n = utf8SequenceLength(bytes, i);
        // In "caf\xe9.mdb", 0xE9 announces three bytes but '.' (0x2E) is no continuation byte, so
        // 0xE9 becomes U+DCE9. A byte reaching here is always 0x80 or above, because every byte
        // below 0x80 decodes as length 1.
        if (n == 0) {
            out.append(QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
        } else {
            out.append(QString::fromUtf8(bytes.sliced(i, n)));
            i += n;
        }
    }
    return out;
}

QByteArray nativePath(QStringView path) {
    QByteArray out;
    out.reserve(path.size());
    qsizetype i = 0;
    while (i < path.size()) {
        const char16_t c = path[i].unicode();
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.append(static_cast<char>(c - kEscapeBase));
            ++i;
            continue;
        }
        // Everything up to the next escaped byte converts as ordinary text.
        qsizetype j = i;
        // Escapes are cut out before toUtf8 runs, because a lone surrogate handed to it would not
        // come back as the original byte.
        while (j < path.size() && !(path[j].unicode() >= kEscapeBase + 0x80 && path[j].unicode() <= kEscapeBase + 0xFF))
            ++j;
        out.append(path.sliced(i, j - i).toUtf8());
        i = j;
    }
    return out;
}

PathKind pathKind(QStringView path) {
    struct stat st {};
    // An empty path never reaches stat. Any stat failure, whatever its cause, reports Missing.
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    return PathKind::Special;
}

}  // namespace tolvane::platform
