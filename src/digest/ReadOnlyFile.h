#pragma once
// A file opened for reading only, for hashing its contents.
//
// Windows builds open with CreateFileW(GENERIC_READ, share mode 0,
// OPEN_EXISTING): while the digest is taken no other process may open the
// file, and a file that another process already holds open fails with the
// system's sharing-violation text. POSIX has no such share mode, so here the
// file is simply opened read-only; the open error reads the same either way.
#include <QString>
#include <cstddef>
#include <string>

namespace tolvane::digest::detail {

// "Cannot open file "<full path>". <the system's text for errnum>"
std::string openErrorMessage(const QString& fileName, int errnum);

class ReadOnlyFile {
public:
    // Throws tolvane::Error with openErrorMessage() when the file cannot be
    // opened or is a folder.
    explicit ReadOnlyFile(const QString& fileName);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Up to `n` bytes at the current position; 0 at the end of the file. A
    // read may deliver fewer bytes than asked without being at the end.
    std::size_t read(void* buffer, std::size_t n);

private:
    QString fileName_;
    int fd_ = -1;
};

}  // namespace tolvane::digest::detail
