/*
 * Writes export bytes to a file or an already open stream through a FILE*. TextFileWriter either
 * opens a path as a regular file and owns the stream, or borrows a stream it never closes; write
 * and close throw the same error on failure. Both writeTextFile functions create the writer,
 * write, then close; the LineStore one asks the store for about 1 MiB of bytes per block.
 */
#include "keylist/TextFileSaver.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "keylist/CodeViewLineStore.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace tolvane::keylist {

namespace {
// Byte budget handed to appendSavedBytes per block: 1 << 20 = 1,048,576.
constexpr std::size_t kSaveBlockBytes = std::size_t{1} << 20;
[[noreturn]] void throwWriteError() { throw Error("Stream write error"); }
}  // namespace

TextFileWriter::TextFileWriter(const QString& path) : owned_(true) {
    // Never a FIFO (opening it to write waits for a reader), a device or a folder.
    const int fd = platform::openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file_) {
        // errno is read before close can overwrite it, so the message gives the open or fdopen
        // failure.
        const int reason = errno;
        // fdopen failed after a good open: no stream owns the descriptor, so it is closed here.
        if (fd >= 0) ::close(fd);
        const QString full = QFileInfo(path).absoluteFilePath();
        throw Error("Cannot create file \"" + full.toStdString() + "\". " + platform::openFailureText(reason));
    }
}

TextFileWriter::TextFileWriter(std::FILE* stream) : file_(stream), owned_(false) {}

TextFileWriter::~TextFileWriter() {
    if (file_ && owned_) std::fclose(file_);
}

void TextFileWriter::write(std::string_view bytes) {
    // Empty writes return before the stream check, so they succeed even after close.
    if (bytes.empty()) return;
    if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throwWriteError();
}

void TextFileWriter::close() {
    if (!file_) return;
    std::FILE* f = file_;
    // The stream is dropped before flushing, so after a throw neither close nor the destructor
    // touches it again.
    file_ = nullptr;
    const bool flushed = std::fflush(f) == 0;
    // A borrowed stream is only flushed and stays open for its owner.
    const bool closed = owned_ ? std::fclose(f) == 0 : true;
    if (!flushed || !closed) throwWriteError();
}

void writeTextFile(const QString& path, std::string_view bytes) {
    TextFileWriter writer(path);
    writer.write(bytes);
    writer.close();
}

void writeTextFile(const QString& path, const LineStore& lines) {
    TextFileWriter writer(path);
    std::string block;
    block.reserve(kSaveBlockBytes + 4096);
    // appendSavedBytes returns the first line not yet added, so the loop ends once every line is
    // written; with no lines the file is created empty.
    for (qsizetype next = 0; next < lines.lineCount();) {
        block.clear();
        next = lines.appendSavedBytes(next, kSaveBlockBytes, block);
        writer.write(block);
    }
    writer.close();
}

}  // namespace tolvane::keylist
