#include "platform/OdbcConnectionString.h"

namespace tolvane::platform {
namespace {

bool needsBraces(const QString& value) {
    if (value.isEmpty()) return false;
    if (value.front().isSpace() || value.back().isSpace()) return true;
    for (const QChar c : value) {
        if (c == u';' || c == u'{' || c == u'}' || c == u'=') return true;
    }
    return false;
}

}  // namespace

std::vector<OdbcAttribute> parseOdbcConnectionString(const QString& s) {
    std::vector<OdbcAttribute> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype keyStart = i;
        while (i < n && s[i] != u'=' && s[i] != u';') ++i;
        if (i >= n || s[i] == u';') {  // a bare word without '=': nothing to keep
            ++i;
            continue;
        }
        OdbcAttribute a;
        a.key = s.mid(keyStart, i - keyStart).trimmed();
        ++i;  // '='
        qsizetype v = i;
        while (v < n && s[v] == u' ') ++v;
        if (v < n && s[v] == u'{') {
            // Braced value: runs to the first '}' that is not doubled.
            a.valueStart = v;
            qsizetype j = v + 1;
            QString value;
            bool closed = false;
            while (j < n) {
                if (s[j] == u'}') {
                    if (j + 1 < n && s[j + 1] == u'}') {
                        value += u'}';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            a.value = value;
            a.valueLength = j - v;
            // Anything between the closing brace and the next ';' is ignored.
            while (j < n && s[j] != u';') ++j;
            i = closed ? j + 1 : j;
        } else {
            qsizetype j = i;
            while (j < n && s[j] != u';') ++j;
            a.valueStart = i;
            a.valueLength = j - i;
            a.value = s.mid(i, j - i);
            i = j + 1;
        }
        if (!a.key.isEmpty()) out.push_back(std::move(a));
    }
    return out;
}

QString odbcAttributeValue(const std::vector<OdbcAttribute>& attributes, const QStringList& keys) {
    for (const auto& a : attributes) {
        for (const auto& k : keys) {
            if (a.key.compare(k, Qt::CaseInsensitive) == 0) return a.value;
        }
    }
    return {};
}

bool isOdbcPasswordKey(QStringView key) {
    return key.compare(u"PWD", Qt::CaseInsensitive) == 0 || key.compare(u"PASSWORD", Qt::CaseInsensitive) == 0;
}

QString quoteOdbcValue(const QString& value) {
    if (!needsBraces(value)) return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString buildOdbcConnectionString(const std::vector<std::pair<QString, QString>>& pairs) {
    QStringList parts;
    for (const auto& [key, value] : pairs) {
        if (value.isEmpty()) continue;
        parts << key + u'=' + quoteOdbcValue(value);
    }
    return parts.join(u';');
}

QString maskOdbcPasswords(const QString& connectionString) {
    QString out = connectionString;
    const auto attributes = parseOdbcConnectionString(connectionString);
    // From the back, so that earlier positions stay valid.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (!isOdbcPasswordKey(it->key) || it->valueLength == 0) continue;
        out.replace(it->valueStart, it->valueLength, QLatin1String(kMaskedPassword));
    }
    return out;
}

QString scrubOdbcSecrets(QString text, const QString& connectionString) {
    if (connectionString.isEmpty()) return text;
    text.replace(connectionString, maskOdbcPasswords(connectionString));
    for (const auto& a : parseOdbcConnectionString(connectionString)) {
        if (!isOdbcPasswordKey(a.key)) continue;
        const QString written = connectionString.mid(a.valueStart, a.valueLength);
        if (!written.isEmpty()) text.replace(written, QLatin1String(kMaskedPassword));
        if (a.value.isEmpty()) continue;
        // A driver may quote the value back escaped, or plain.
        QString escaped = a.value;
        escaped.replace(u'}', QStringLiteral("}}"));
        text.replace(escaped, QLatin1String(kMaskedPassword));
        text.replace(a.value, QLatin1String(kMaskedPassword));
    }
    return text;
}

}  // namespace tolvane::platform
