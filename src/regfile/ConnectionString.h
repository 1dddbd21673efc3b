#pragma once
// The connection string of a registration file. The text is built exactly as
// the provider expects it, with the path inserted as it stands (no quoting),
// so a path holding ";", "=", quotes or blanks would be misread by anyone
// parsing the text back. The path therefore travels beside the text, and the
// store opens `dataSource()`, never a value parsed out of `text()`.
#include <QString>

namespace tolvane::regfile {

inline constexpr char kProviderName[] = "Microsoft.ACE.OLEDB.12.0";

class ConnectionString {
public:
    ConnectionString() = default;  // the placeholder: no file
    // The string for the registration file at `path`, exactly as the file field holds it.
    static ConnectionString forFile(const QString& path);

    const QString& text() const { return text_; }
    const QString& dataSource() const { return path_; }
    bool empty() const { return path_.isEmpty(); }

private:
    QString text_;
    QString path_;
};

}  // namespace tolvane::regfile
