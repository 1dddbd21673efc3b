#include "platform/OdbcConnectionString.h"

#include <algorithm>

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

namespace {

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Replaces each occurrence of `needle` in `text` that passes `keep`, from the back.
template <typename Accept>
void replaceWhere(QString& text, const QString& needle, Qt::CaseSensitivity cs, Accept accept) {
    if (needle.isEmpty()) return;
    for (qsizetype at = text.lastIndexOf(needle, -1, cs); at >= 0;
         at = at == 0 ? -1 : text.lastIndexOf(needle, at - 1, cs)) {
        if (accept(at)) text.replace(at, needle.size(), QLatin1String(kMaskedPassword));
    }
}

}  // namespace

QString scrubOdbcSecrets(QString text, const QString& connectionString) {
    if (connectionString.isEmpty()) return text;
    text.replace(connectionString, maskOdbcPasswords(connectionString));
    const auto attributes = parseOdbcConnectionString(connectionString);
    for (const auto& a : attributes) {
        if (!isOdbcPasswordKey(a.key) || a.valueLength == 0) continue;
        // "PWD=value" as a driver may echo it, in any of its written forms:
        // only the value after the key is masked, never the same letters
        // elsewhere in the text.
        QString escaped = a.value;
        escaped.replace(u'}', QStringLiteral("}}"));
        const QString written = connectionString.mid(a.valueStart, a.valueLength);
        for (const QString& form : {written, u'{' + escaped + u'}', a.value}) {
            replaceWhere(text, form, Qt::CaseSensitive, [&](qsizetype at) {
                qsizetype i = at;
                while (i > 0 && text[i - 1] == u' ') --i;
                if (i == 0 || text[i - 1] != u'=') return false;
                --i;
                while (i > 0 && text[i - 1] == u' ') --i;
                qsizetype k = i;
                while (k > 0 && isWordCharacter(text[k - 1])) --k;
                return isOdbcPasswordKey(QStringView(text).mid(k, i - k));
            });
        }
        // The bare value, where it stands as a word of its own: but not a
        // short one (it would mask letters of other words' like), nor one
        // that is also another attribute's value (a user name equal to it).
        const bool sharedWithOther = std::any_of(attributes.begin(), attributes.end(), [&](const OdbcAttribute& o) {
            return !isOdbcPasswordKey(o.key) && o.value == a.value;
        });
        if (a.value.size() < 4 || sharedWithOther) continue;
        for (const QString& form : {escaped, a.value}) {
            replaceWhere(text, form, Qt::CaseSensitive, [&](qsizetype at) {
                const qsizetype end = at + form.size();
                return (at == 0 || !isWordCharacter(text[at - 1])) && (end >= text.size() || !isWordCharacter(text[end]));
            });
        }
    }
    return text;
}

}  // namespace tolvane::platform
