#include "sqlserver/KeyUpload.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <vector>

#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcKeyTable.h"

namespace tolvane::sqlserver {
namespace {

// A commit after about a second's work.
constexpr qint64 kCommitEveryMs = 1000;

}  // namespace

QString uploadValue(const keylist::KeyGrid& grid, int row, const KeyTableSettings& settings) {
    return keyTableValue(grid.RowText(row), settings.idString, settings.hashed);
}

UploadResult uploadKeys(const keylist::KeyGrid& grid, const UploadSettings& settings, platform::BulkFront& front) {
    const KeyTableSettings& s = settings.table;
    platform::OdbcKeyTable table(s.connectionString, s.table, s.field);
    if (table.fieldFoldsCase()) front.tell(kFoldsCaseWarning, kUploadTitle, platform::MsgIcon::Warning);
    const int width = table.fieldWidth();

    UploadResult result;
    QSet<QString> seen;
    if (settings.skipExisting) seen = table.storedValues();
    std::vector<QString> values;
    values.reserve(static_cast<std::size_t>(std::max(grid.RowCount() - 1, 0)));
    for (int row = 1; row < grid.RowCount(); ++row) {
        QString value = uploadValue(grid, row, s);
        if (settings.skipExisting) {
            if (seen.contains(value)) {
                ++result.skipped;
                continue;
            }
            seen.insert(value);
        }
        values.push_back(std::move(value));
    }
    seen.clear();
    // A value the field cannot hold would be refused part-way, or stored cut
    // short by a lenient server: refused here, before any row goes in.
    if (width > 0) {
        for (const QString& v : values) {
            if (v.size() <= width) continue;
            throw Error(QStringLiteral("A value of %1 characters does not fit the field \"%2\", which holds %3; "
                                       "nothing was stored.")
                            .arg(v.size())
                            .arg(s.field)
                            .arg(width)
                            .toStdString());
        }
    }
    // A table that cannot roll back keeps the rows of a failed statement
    // before its failure: what it received is then counted.
    const bool transactional = table.transactional();
    const long long before = transactional ? 0 : table.rowCount();
    front.begin({kUploadCaption, kUploadCancelQuestion, kUploadCancelTitle}, static_cast<std::int64_t>(values.size()));
    // The progress goes away however the run ends.
    struct End {
        platform::BulkFront& front;
        ~End() { front.end(); }
    } end{front};

    std::int64_t pending = 0;
    try {
        table.beginTransaction();
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        for (std::size_t at = 0; at < values.size();) {
            // Each call a fraction of a second, so that a cancel is seen soon.
            const std::size_t n = std::min(table.rowsPerInsert(), values.size() - at);
            table.insertRows(std::vector<QString>(values.begin() + qsizetype(at), values.begin() + qsizetype(at + n)));
            at += n;
            pending += static_cast<std::int64_t>(n);
            const bool last = at == values.size();
            if (last || sinceCommit.elapsed() >= kCommitEveryMs) {
                table.commit();
                result.stored += pending;
                pending = 0;
                sinceCommit.restart();
            }
            if (!last && !front.advance(result.stored + pending)) {
                table.commit();
                result.stored += pending;
                result.outcome = UploadOutcome::Cancelled;
                return result;
            }
        }
        front.advance(result.stored);
    } catch (const Error& e) {
        table.rollback();
        result.outcome = UploadOutcome::Failed;
        result.error = platform::scrubOdbcSecrets(QString::fromStdString(e.what()), s.connectionString);
        if (!transactional) {
            try {
                result.stored = table.rowCount() - before;
            } catch (const Error&) {
                result.counted = false;
            }
        }
    }
    return result;
}

QString uploadMessage(const UploadResult& r) {
    QString text;
    switch (r.outcome) {
        case UploadOutcome::Done: text = QStringLiteral("Upload complete: the table received %1 rows."); break;
        case UploadOutcome::Cancelled: text = QStringLiteral("Upload cancelled: the table received %1 rows."); break;
        case UploadOutcome::Failed:
            text = r.error + QStringLiteral("\n\nUpload stopped: the table received %1 rows.");
            break;
    }
    text = text.arg(r.stored);
    if (!r.counted) text += QStringLiteral(" The table cannot roll back: rows of the failed batch may be there as well.");
    if (r.skipped > 0) text += QStringLiteral(" %1 rows were left out: their value was there already.").arg(r.skipped);
    return text;
}

}  // namespace tolvane::sqlserver
