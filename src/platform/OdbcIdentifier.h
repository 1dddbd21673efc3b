#pragma once
// Typed table and field names as quoted identifiers, so that no typed text
// ever becomes statement text.
//
// The rule for a table name: it is split at every dot that stands outside a
// quoted section, and each part becomes one quoted identifier ("dbo.Serials"
// -> "dbo"."Serials"). A part counts as already quoted when it starts with the
// driver's quote character and its closing quote (a doubled quote inside is
// one literal quote) ends the part; its inner text is then the identifier,
// dots and all. A part that starts with a quote but goes on after the closing
// quote, or never closes, runs to the first dot after the quoted section and
// is taken literally. Every other part is the identifier exactly as typed,
// quote characters included. Each identifier is written between quote
// characters with every quote character inside it doubled. An empty part is
// refused. A field name is one identifier: it is never split, but an already
// quoted field name is taken apart the same way.
#include <QChar>
#include <QString>
#include <QStringList>

namespace tolvane::platform {

// `quote` is what the driver reports as its identifier quote character; a
// blank means the driver cannot quote, and every name is then refused.
// `what` names the name in messages ("table name"). Throws tolvane::Error.
QString quoteQualifiedName(const QString& typed, QChar quote, const QString& what);
QString quoteSingleIdentifier(const QString& typed, QChar quote, const QString& what);

// The identifiers themselves, quotes taken off, by the same rule: the parts of
// a table name in order, and a field name. What the catalog functions look up.
QStringList qualifiedNameParts(const QString& typed, QChar quote, const QString& what);
QString singleIdentifier(const QString& typed, QChar quote, const QString& what);

}  // namespace tolvane::platform
