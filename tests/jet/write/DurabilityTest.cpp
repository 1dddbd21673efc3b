// What a failed or interrupted write leaves in the file.
#include "platform/Error.h"
#include "jet/read/Database.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::jet;

namespace {

std::string newRegistrationFile(const test::TempDir& dir) {
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    const auto path = (dir / "reg.mdb").string();
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// Runs `body` in a child process; returns its exit status.
int inChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
            rc = 98;
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint32_t rowsIn(const std::string& path) {
    auto db = Database::open(path);
    auto t = db.table("Hash");
    EXPECT_EQ(t.countRows(), t.rowCount());
    return t.rowCount();
}

}  // namespace

// A file-size limit stands in for a full disk: the insert that needs more
// room fails with the system's reason, and every row before it is written
// when the connection closes.
TEST(Durability, NoRoomFailsTheInsertAndKeepsEarlierRows) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    const auto limit = std::filesystem::file_size(path) + 600 * 1024;
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        int inserted = 0;
        try {
            for (;; ++inserted) t.insertRow({{"SerialHash", std::string(128, 'c')}});
        } catch (const Error& e) {
            if (std::string(e.what()).find("File too large") == std::string::npos) return 2;
        }
        db->close();
        // Report the count through a file: exit codes are too small.
        test::writeFile(path + ".count", std::to_string(inserted));
        return 0;
    });
    ASSERT_EQ(status, 0);
    const auto inserted = std::stoul(test::readFile(path + ".count"));
    EXPECT_GT(inserted, 1000u);
    EXPECT_EQ(rowsIn(path), inserted);
}

TEST(Durability, ReadOnlyFileIsRefusedWithTheReason) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const int status = inChild([&] {
        if (geteuid() == 0 && setuid(65534) != 0) return 3;  // root may write anything; be somebody else
        try {
            DatabaseWriter::open(path);
        } catch (const Error& e) {
            return std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(Durability, RemovedFileFailsTheClose) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    auto db = DatabaseWriter::open(path);
    db->table("Hash").insertRow({{"SerialHash", "x"}});
    std::filesystem::remove(path);
    try {
        db->close();
        FAIL() << "close succeeded on a removed file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

// The file holds the database as of the last commit, whatever happens to
// the process afterwards.
TEST(Durability, AnInterruptedWriterLeavesTheLastCommit) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    const int status = inChild([&]() -> int {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (int i = 0; i < 3000; ++i) t.insertRow({{"SerialHash", std::string(128, 'd')}});
        db->commit();
        for (int i = 0; i < 3000; ++i) t.insertRow({{"SerialHash", std::string(128, 'e')}});
        _exit(0);  // no close: as if the process died
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(rowsIn(path), 3000u);
    EXPECT_EQ(std::filesystem::file_size(path) % 4096, 0u);
}
