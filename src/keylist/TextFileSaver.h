#pragma once
// Writes the export text to a file the way "Save as..." does: the file is
// created (an existing one replaced) and the bytes written as they are.
// Failures are tolvane::Error with the platform's texts:
//   "Cannot create file "<full path>". <system reason>"  (nothing written)
//   "Stream write error"  (the file keeps what was written before)
#include <QString>
#include <cstdio>
#include <string_view>

namespace tolvane::keylist {

class TextFileWriter {
public:
    // Creates `path`; throws the "Cannot create file" error.
    explicit TextFileWriter(const QString& path);
    // Writes to an already open stream (standard output), not owned.
    explicit TextFileWriter(std::FILE* stream);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    void write(std::string_view bytes);  // throws "Stream write error"
    // Flushes and closes; a failure here is a write error too.
    void close();

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

class LineStore;

// Creates `path` and writes `bytes` to it.
void writeTextFile(const QString& path, std::string_view bytes);
// Creates `path` and writes the saved bytes of `lines` (LineStore::appendSavedBytes),
// a block at a time, so saving holds no second copy of the text.
void writeTextFile(const QString& path, const LineStore& lines);

}  // namespace tolvane::keylist
