#include "platform/OdbcIdentifier.h"

#include <QStringList>

#include "platform/Error.h"

namespace tolvane::platform {
namespace {

[[noreturn]] void refuse(const QString& typed, const QString& what, const QString& why) {
    throw Error(QStringLiteral("The %1 \"%2\" cannot be used: %3.").arg(what, typed, why).toStdString());
}

void checkQuote(const QString& typed, QChar quote, const QString& what) {
    if (quote.isSpace() || quote.isNull()) refuse(typed, what, QStringLiteral("the database driver cannot quote names"));
}

// Reads one part starting at `i`; stops at a dot outside quotes when
// `splitAtDots`, else at the end. Leaves `i` on the dot or at the end.
QString readPart(const QString& s, qsizetype& i, QChar quote, bool splitAtDots) {
    const qsizetype start = i;
    const qsizetype n = s.size();
    if (i < n && s[i] == quote) {
        QString inner;
        qsizetype j = i + 1;
        bool closed = false;
        while (j < n) {
            if (s[j] == quote) {
                if (j + 1 < n && s[j + 1] == quote) {
                    inner += quote;
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            inner += s[j++];
        }
        const bool endsHere = j >= n || (splitAtDots && s[j] == u'.');
        if (closed && endsHere) {
            i = j;
            return inner;
        }
        // Not a quoted part after all (text follows the closing quote, or it
        // never closes): the whole part up to the next dot after the quoted
        // section is taken literally.
        i = j;
    }
    while (i < n && !(splitAtDots && s[i] == u'.')) ++i;
    return s.mid(start, i - start);
}

QString quoted(const QString& identifier, QChar quote) {
    QString doubled = identifier;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

}  // namespace

QStringList qualifiedNameParts(const QString& typed, QChar quote, const QString& what) {
    checkQuote(typed, quote, what);
    QStringList parts;
    qsizetype i = 0;
    for (;;) {
        const QString part = readPart(typed, i, quote, true);
        if (part.isEmpty()) refuse(typed, what, QStringLiteral("it has an empty part"));
        parts << part;
        if (i >= typed.size()) break;
        ++i;  // the dot
        if (i >= typed.size()) refuse(typed, what, QStringLiteral("it has an empty part"));
    }
    return parts;
}

QString singleIdentifier(const QString& typed, QChar quote, const QString& what) {
    checkQuote(typed, quote, what);
    qsizetype i = 0;
    const QString identifier = readPart(typed, i, quote, false);
    if (identifier.isEmpty()) refuse(typed, what, QStringLiteral("it is empty"));
    return identifier;
}

QString quoteQualifiedName(const QString& typed, QChar quote, const QString& what) {
    QStringList parts = qualifiedNameParts(typed, quote, what);
    for (QString& part : parts) part = quoted(part, quote);
    return parts.join(u'.');
}

QString quoteSingleIdentifier(const QString& typed, QChar quote, const QString& what) {
    return quoted(singleIdentifier(typed, quote, what), quote);
}

}  // namespace tolvane::platform
