/*
 * Exposes the linked-in template resource as a byte span and writes it to a file through the jet
 * file layer. A failure to open or to write raises tolvane::Error with the path and the system's
 * description of the error code.
 */
#include "regfile/template/RegTemplate.h"

#include "platform/Error.h"
#include "jet/file/File.h"
#include "jet/file/PathText.h"

#include <memory>

namespace tolvane::regfile {

namespace resource {
extern const unsigned char kTempRegFile[];
extern const std::size_t kTempRegFileSize;
}  // namespace resource

std::span<const std::uint8_t> registrationTemplateBytes() {
    // The resource is declared as unsigned char, which has the same size as uint8_t, so the span
    // covers exactly kTempRegFileSize bytes.
    return {reinterpret_cast<const std::uint8_t*>(resource::kTempRegFile), resource::kTempRegFileSize};
}

void writeRegistrationTemplate(const std::filesystem::path& path) {
    namespace file = jet::file;
    const auto fail = [&](int err) {
        throw Error("Cannot create file \"" + file::pathText(path) + "\". " + file::Env::describe(err));
    };
    std::unique_ptr<file::File> out;
    // Any non-zero return code is an error and goes to fail.
    if (const int rc = file::Env::system().open(path, file::OpenMode::Create, out)) fail(rc);
    const auto bytes = registrationTemplateBytes();
    // The whole template goes out in one write at offset 0; the file is closed when out goes out
    // of scope.
    if (const int rc = out->write(0, bytes.data(), bytes.size())) fail(rc);
}

}  // namespace tolvane::regfile
