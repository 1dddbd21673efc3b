// Writes the empty registration database to the path given.
#include "platform/jet/write/DatabaseCreator.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-regfile-template OUTPUT\n");
        return 2;
    }
    const auto bytes = tolvane::jet::write::newRegistrationDatabase();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close() also catches a failed flush of the buffered bytes, so open, write and
    // close failures all give status 1.
    if (!out) {
        std::fprintf(stderr, "make-regfile-template: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
