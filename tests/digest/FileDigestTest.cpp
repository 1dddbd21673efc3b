// SHA-256 of files: FIPS 180-4 values, block boundaries, a file beyond
// 4 GiB against sha256sum, and the open error's text.
#include <gtest/gtest.h>

#include <QDir>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "DigestTestSupport.h"
#include "digest/sha2.h"
#include "platform/Error.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

std::string openErrorOf(const QString& fileName) {
    try {
        SHA256File(fileName);
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(FileDigest, FipsVectorsAndBlockBoundaries) {
    struct Case {
        const char* name;
        std::string contents;
        std::string sha256;  // empty: the reference digest of the contents
    };
    std::mt19937 rng(99);
    auto randomBytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        return s;
    };
    const std::vector<Case> cases = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", kTwoBlock256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"exactly one buffer", randomBytes(8192), ""},
        {"one byte past a buffer", randomBytes(8193), ""},
        {"several buffers and a remainder", randomBytes(3 * 8192 + 17), ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "f.bin";
        writeFile(path, c.contents);
        EXPECT_EQ(SHA256File(q(path)), c.sha256.empty() ? referenceSha256(c.contents) : c.sha256);
    }
}

TEST(FileDigest, SameFileTwiceGivesTheSameDigest) {
    TempDir dir;
    writeFile(dir / "a", "abc");
    EXPECT_EQ(SHA256File(q(dir / "a")), SHA256File(q(dir / "a")));
}

// A sparse file costs no disk, but every one of its bytes is read and hashed;
// data on both sides of the 4 GiB mark shows that no offset wraps at 32 bits.
TEST(FileDigest, FileBeyondFourGiBAgreesWithSha256sum) {
    TempDir dir;
    const auto path = dir / "big.bin";
    const off_t fourGiB = off_t{1} << 32;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    auto putAt = [&](off_t where, const std::string& s) {
        ASSERT_EQ(::pwrite(fd, s.data(), s.size(), where), static_cast<ssize_t>(s.size()));
    };
    putAt(0, "start");
    putAt(fourGiB - 3, "across the mark");
    putAt(fourGiB + 8192 * 3 + 100, "end");
    ::close(fd);
    ASSERT_GT(std::filesystem::file_size(path), static_cast<std::uintmax_t>(fourGiB));

    const RunResult peer = runCommand("sha256sum " + shellQuote(path.string()));
    ASSERT_EQ(peer.status, 0) << peer.err;
    EXPECT_EQ(SHA256File(q(path)), peer.out.substr(0, 64));
}

TEST(FileDigest, OpenErrorNamesTheFullPathAndTheReason) {
    TempDir dir;
    const QString missing = q(dir / "no-such-file.reg");
    EXPECT_EQ(openErrorOf(missing), "Cannot open file \"" + missing.toStdString() + "\". No such file or directory");

    // Opening a folder read-only succeeds on POSIX; it must still be refused.
    EXPECT_EQ(openErrorOf(q(dir.path())),
              "Cannot open file \"" + dir.path().string() + "\". Is a directory");

    // A relative name is shown as the full path it stands for.
    const QString relative = QStringLiteral("no-such-file-here.reg");
    EXPECT_EQ(openErrorOf(relative), "Cannot open file \"" + QDir::current().absoluteFilePath(relative).toStdString() +
                                         "\". No such file or directory");
    const QString dotted = q(dir / "sub" / ".." / "gone.reg");
    EXPECT_EQ(openErrorOf(dotted),
              "Cannot open file \"" + (dir / "gone.reg").string() + "\". No such file or directory");
}

// Root reads any file, so as root the check runs in tolvane-cli started as
// user nobody.
TEST(FileDigest, OpenErrorForAFileWithoutReadPermission) {
    TempDir dir;
    const auto path = dir / "secret.reg";
    writeFile(path, "abc");
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    const std::string expected = "Cannot open file \"" + path.string() + "\". Permission denied";
    if (::geteuid() != 0) {
        EXPECT_EQ(openErrorOf(q(path)), expected);
        return;
    }
    ::chmod(dir.path().c_str(), 0755);
    const RunResult probe = runCommand("setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                                       shellQuote(cliPath()) + " --version");
    if (probe.status != 0) GTEST_SKIP() << "tolvane-cli cannot run as user nobody here: " << probe.err;
    const RunResult r = runCommand("setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                                   shellQuote(cliPath()) + " checksum " + shellQuote(path.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected + "\n");
}

}  // namespace
}  // namespace tolvane::test
