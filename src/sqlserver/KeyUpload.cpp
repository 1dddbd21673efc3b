#include "sqlserver/KeyUpload.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

#include "digest/DigestPipeline.h"
#include "digest/sha2.h"
#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcKeyTable.h"

namespace tolvane::sqlserver {
namespace {

// A commit after about a second's work.
constexpr qint64 kCommitEveryMs = 1000;

// The values to store, handed out a batch at a time in grid order. Digests
// that need no check against each other or the table are made as they are
// taken, on worker threads a few blocks ahead, so that a million of them are
// never held at once: fresh memory for each costs more than inserting it.
class UploadValues {
public:
    explicit UploadValues(std::vector<QString> all) : all_(std::move(all)), size_(all_.size()) {}
    UploadValues(const keylist::KeyGrid& grid, const QString& idString)
        : idAnsi_(platform::toAnsi(idString)), size_(static_cast<std::size_t>(std::max(grid.RowCount() - 1, 0))) {
        const std::string& idAnsi = idAnsi_;
        hashed_ = std::make_unique<digest::DigestPipeline>(
            1, grid.RowCount(), 256, kHex,
            [&grid, &idAnsi](digest::Sha512Hasher& hasher, std::string& rowAnsi, long first, long count, char* hex) {
                for (long k = 0; k < count; ++k) {
                    rowAnsi.clear();
                    grid.AppendRowTextAnsi(static_cast<int>(first + k), rowAnsi);
                    hasher.hexInto(rowAnsi, idAnsi, hex + static_cast<std::size_t>(k) * kHex);
                }
            });
    }

    // Not moved: the workers hold the ID string's address.
    UploadValues(UploadValues&&) = delete;
    UploadValues& operator=(UploadValues&&) = delete;

    std::size_t size() const { return size_; }

    // The next `n` values (fewer at the end) into `out`, which is cleared first.
    void take(std::size_t n, std::vector<QString>& out) {
        out.clear();
        n = std::min(n, size_ - taken_);
        if (!hashed_) {
            out.assign(all_.begin() + qsizetype(taken_), all_.begin() + qsizetype(taken_ + n));
        } else {
            while (out.size() < n) {
                if (blockAt_ == block_.count) {
                    block_ = hashed_->next();
                    blockAt_ = 0;
                }
                out.push_back(QString::fromLatin1(block_.digests + static_cast<std::size_t>(blockAt_) * kHex,
                                                  qsizetype(kHex)));
                ++blockAt_;
            }
        }
        taken_ += n;
    }

private:
    static constexpr std::size_t kHex = digest::kSha512HexLength;
    std::vector<QString> all_;
    std::string idAnsi_;
    std::unique_ptr<digest::DigestPipeline> hashed_;
    digest::DigestPipeline::Block block_;
    long blockAt_ = 0;
    std::size_t size_ = 0;
    std::size_t taken_ = 0;
};

// Every value, checked where the field or --skip-existing asks for it: each
// value once, and none that the field holds already. Throws for a value the
// field cannot hold: it would be refused part-way, or stored cut short by a
// lenient server, so it is refused before any row goes in.
UploadValues uploadValues(const keylist::KeyGrid& grid, const UploadSettings& settings,
                          platform::OdbcKeyTable& table, UploadResult& result) {
    const KeyTableSettings& s = settings.table;
    const int width = table.fieldWidth();
    const auto tooLong = [&](qsizetype size) {
        return Error(QStringLiteral("A value of %1 characters does not fit the field \"%2\", which holds %3; "
                                    "nothing was stored.")
                         .arg(size)
                         .arg(s.field)
                         .arg(width)
                         .toStdString());
    };
    if (s.hashed && !settings.skipExisting) {
        if (width > 0 && static_cast<std::size_t>(width) < digest::kSha512HexLength && grid.RowCount() > 1)
            throw tooLong(qsizetype(digest::kSha512HexLength));
        return UploadValues(grid, s.idString);
    }
    QSet<QString> seen;
    if (settings.skipExisting) seen = table.storedValues();
    std::vector<QString> values;
    if (s.hashed) {
        UploadValues digests(grid, s.idString);
        digests.take(digests.size(), values);
    } else {
        values.reserve(static_cast<std::size_t>(std::max(grid.RowCount() - 1, 0)));
        for (int row = 1; row < grid.RowCount(); ++row) values.push_back(uploadValue(grid, row, s));
    }
    if (settings.skipExisting) {
        std::size_t kept = 0;
        for (QString& value : values) {
            if (seen.contains(value)) continue;
            seen.insert(value);
            values[kept++] = std::move(value);
        }
        result.skipped = static_cast<std::int64_t>(values.size() - kept);
        values.resize(kept);
    }
    if (width > 0)
        for (const QString& v : values)
            if (v.size() > width) throw tooLong(v.size());
    return UploadValues(std::move(values));
}

}  // namespace

QString uploadValue(const keylist::KeyGrid& grid, int row, const KeyTableSettings& settings) {
    return keyTableValue(grid.RowText(row), settings.idString, settings.hashed);
}

UploadResult uploadKeys(const keylist::KeyGrid& grid, const UploadSettings& settings, platform::BulkFront& front) {
    const KeyTableSettings& s = settings.table;
    platform::OdbcKeyTable table(s.connectionString, s.table, s.field);
    if (table.fieldFoldsCase()) front.tell(kFoldsCaseWarning, kUploadTitle, platform::MsgIcon::Warning);

    UploadResult result;
    UploadValues values = uploadValues(grid, settings, table, result);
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
        std::vector<QString> batch;
        for (std::size_t at = 0; at < values.size();) {
            // Each call a fraction of a second, so that a cancel is seen soon.
            values.take(table.rowsPerInsert(), batch);
            table.insertRows(batch);
            const std::size_t n = batch.size();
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
