// On Windows the C library's standard streams start in text mode, which
// turns every "\n" into "\r\n": the key lines that the commands end with
// "\r\n" themselves would come out as "\r\r\n". The command line writes the
// same bytes on every system, so its output streams are binary from the
// start (before main() runs, so no write can come first).
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

const bool binaryOutput = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
