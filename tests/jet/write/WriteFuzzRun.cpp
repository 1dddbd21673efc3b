/*
 * Turns fuzzer bytes into a damaged database file and judges a fixed write against it. bases()
 * builds three starting files once per process: the empty registration database, and copies with
 * 40 and 700 Hash rows. damagedFile picks one of them and applies byte-driven overwrites, XORs and
 * truncations. writeAndJudge writes the file to disk, inserts ten rows and deletes one through
 * DatabaseWriter, then runs the checker on the input bytes and on the result. Each problem the
 * checker reports becomes a finding.
 */
#include "WriteFuzzRun.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <utility>

#include "platform/Error.h"
#include "jet/read/Database.h"
#include "jet/check/Checker.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"

namespace tolvane::jet::fuzz {

namespace {

constexpr std::size_t kPage = 4096;

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a 128-character value that differs for each n: for n = 7 it is "f7-" followed by 125 'c's.
std::string digestLike(long n) {
    std::string s = "f" + std::to_string(n) + "-";
    s.resize(128, 'c');
    return s;
}

const std::vector<std::string>& bases() {
    static const std::vector<std::string> all = [] {
        const Bytes empty = tolvane::regfile::newRegistrationDatabase();
        std::vector<std::string> files{std::string(empty.begin(), empty.end())};
        // The process id keeps concurrently running processes from sharing this scratch file.
        const std::string path = "/tmp/jet_write_fuzz_base_" + std::to_string(::getpid()) + ".mdb";
        for (long rows : {40L, 700L}) {
            // Each row count starts again from the empty database, so the filled bases hold 40 and
            // 700 rows rather than accumulating.
            writeBytes(path, files.front());
            auto db = DatabaseWriter::open(path);
            auto& t = db->table("Hash");
            for (long i = 1; i <= rows; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
            db->close();
            files.push_back(readBytes(path));
        }
        std::remove(path.c_str());
        return files;
    }();
    return all;
}

// What the check says ("cannot be read: ..." when it throws).
std::vector<std::string> problemsOf(const std::string& path) {
    std::vector<std::string> lines;
    try {
        // A checker that throws Error counts as one problem line, so an unreadable file is never
        // judged consistent.
        for (const check::Problem& p : check::checkDatabase(path).problems) lines.push_back(p.line());
    } catch (const Error& e) {
        lines.push_back(std::string("cannot be read: ") + e.what());
    }
    return lines;
}

// The first row a reader finds, if the file lets it find one.
std::optional<RowLocation> firstRow(const std::string& path) {
    try {
        const Database db = Database::open(path);
        const Table t = db.table("Hash");
        RowCursor c = t.cursor();
        if (c.next()) return c.location();
    } catch (const Error&) {
    }
    return std::nullopt;
}

}  // namespace

std::string damagedFile(const uint8_t* data, std::size_t size) {
    if (size == 0) return bases().front();
    // The first byte picks the base by modulo 3: for example, 5 picks index 2, the 700-row file.
    std::string file = bases()[data[0] % bases().size()];
    std::size_t i = 1;
    // Each edit takes a 4-byte header: op, then a 24-bit little-endian offset reduced modulo the
    // current size. The loop stops once the file is empty, which also keeps that modulo from
    // dividing by zero.
    while (i + 4 <= size && !file.empty()) {
        const uint8_t op = data[i];
        const std::size_t offset = (std::size_t(data[i + 1]) | std::size_t(data[i + 2]) << 8 |
                                    std::size_t(data[i + 3]) << 16) % file.size();
        i += 4;
        switch (op % 3) {
            case 0: {
                // Copies 1 to 16 following input bytes, clipped at the end of the file and of the
                // input. For op = 9, (9 >> 2) % 16 = 2, so n = 3.
                const std::size_t n = 1 + (op >> 2) % 16;
                for (std::size_t k = 0; k < n && i < size && offset + k < file.size(); ++k) file[offset + k] = char(data[i++]);
                break;
            }
            case 1:
                if (i < size) file[offset] = char(file[offset] ^ data[i++]);
                break;
            default:
                // When bit 2 of op is clear, the offset is rounded down to a page. For op = 2 and
                // offset 5000, the file is cut to 4096 bytes; an offset below 4096 empties it.
                file.resize(((op >> 2) % 2 == 0) ? offset / kPage * kPage : offset);
                break;
        }
    }
    return file;
}

RunResult writeAndJudge(const std::string& path, const std::string& bytes) {
    writeBytes(path, bytes);
    RunResult r;
    // Read before the write so the delete targets a row the input already held. Without one, the
    // delete falls back to a freshly inserted row.
    const std::optional<RowLocation> existing = firstRow(path);
    try {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (long i = 1; i <= 10; ++i) t.insertRow({{"SerialHash", digestLike(100000 + i)}});
        if (existing) {
            t.deleteRow(*existing);
        } else if (const auto at = t.rows().findFirst("SerialHash", Value::text(digestLike(100005)))) {
            t.deleteRow(*at);
        }
        db->close();
        r.writeSucceeded = true;
    } catch (const Error& e) {
        r.writeError = e.what();
        // A write rejected with Error ends the run with no findings.
        return r;
    }
    // What the input held, judged only when the write went through.
    const std::string input = path + ".input";
    // The write replaced the file at path, so the original bytes are checked from a separate copy.
    writeBytes(input, bytes);
    const std::vector<std::string> before = problemsOf(input);
    std::remove(input.c_str());
    r.inputConsistent = before.empty();
    for (const std::string& line : before) r.findings.push_back("the input was damaged: " + line);
    for (const std::string& line : problemsOf(path)) r.findings.push_back("the result is damaged: " + line);
    return r;
}

}  // namespace tolvane::jet::fuzz
