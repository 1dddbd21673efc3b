#include "regfile/template/RegTemplate.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tolvane::regfile {

namespace resource {
extern const unsigned char kTempRegFile[];
extern const std::size_t kTempRegFileSize;
}  // namespace resource

std::span<const std::uint8_t> registrationTemplateBytes() {
    return {reinterpret_cast<const std::uint8_t*>(resource::kTempRegFile), resource::kTempRegFileSize};
}

void writeRegistrationTemplate(const std::string& path) {
    const auto fail = [&](int err) { throw Error("Cannot create file \"" + path + "\". " + std::strerror(err)); };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno);
    const auto bytes = registrationTemplateBytes();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            fail(err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fail(errno);
}

}  // namespace tolvane::regfile
