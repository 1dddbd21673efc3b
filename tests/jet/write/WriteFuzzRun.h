#pragma once
// One run of the write-path fuzzer, shared by the libFuzzer target and the
// test that replays saved inputs.
//
// The input describes a damaged registration file as patches over one of
// three sound ones that the engine writes itself (empty; 40 rows on one
// page and one leaf; 700 rows with two-level index trees), so that
// libFuzzer's length limit does not cut the file:
//   byte 0     which base (modulo 3)
//   records    op (1 byte), offset (3 bytes, little-endian, modulo the
//              file's current size), then by op % 3:
//                0  overwrite with the next 1 + (op >> 2) % 16 input bytes
//                1  XOR one byte with the next input byte
//                2  cut the file at the offset (on a page boundary when
//                   (op >> 2) is even)
// The run then opens the file for writing, inserts 10 rows, deletes one
// (the first row a reader finds, or one of the new ones) and closes.
//
// What must hold: no crash, no exception but tolvane::jet::Error, and a write
// that succeeds took a file the check finds sound and left one it finds
// sound (the writer refuses every file the check calls damaged).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::jet::fuzz {

struct RunResult {
    bool inputConsistent = false;  // known only when the write succeeded
    bool writeSucceeded = false;
    std::string writeError;
    // Problems of the written file that count as findings (empty: none).
    std::vector<std::string> findings;
};

// The damaged file the input describes.
std::string damagedFile(const uint8_t* data, std::size_t size);

// Runs the write on `path` (holding `bytes`) and judges the result.
RunResult writeAndJudge(const std::string& path, const std::string& bytes);

}  // namespace tolvane::jet::fuzz
