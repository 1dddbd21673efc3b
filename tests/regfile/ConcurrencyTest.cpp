// tolvane-cli killed part-way through an append, two appends at once, an
// append racing adds, a create --force racing an append, a writer refused by
// one that holds the file, a reader stalled on its output, and a journal
// beside the wrong file: every batch reported written is in the file, a
// refused one left nothing, and a killed one left exactly the rows of its
// last commit, as the consistency check, our reader, mdbtools and mdb-reader
// all see.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "jet/read/Database.h"
#include "jet/check/Checker.h"
#include "jet/file/File.h"
#include "jet/file/FileLock.h"
#include "jet/file/RollbackJournal.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tolvane::test {
namespace {

const QString kId = QStringLiteral("Pro");

// Sanitizer builds run the program several times slower, so there the
// killed append is today's smaller one; a plain build kills the full-size
// append.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

// A key list of `count` keys "<prefix>0000001" ..., one per line.
std::vector<std::string> writeKeys(const std::filesystem::path& file, const std::string& prefix, int count) {
    std::ofstream out(file);
    std::vector<std::string> digests;
    char key[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(key, sizeof key, "%s%07d", prefix.c_str(), i);
        out << key << "\n";
        digests.push_back(digestOf(QString::fromLatin1(key), kId));
    }
    return digests;
}

bool createFile(const std::filesystem::path& keys, const std::filesystem::path& reg) {
    return runCommand(shellQuote(cliPath()) + " create " + shellQuote(keys.string()) + " " + shellQuote(reg.string()) +
                      " --id Pro")
               .status == 0;
}

// Starts tolvane-cli with `args`; what it prints goes to `errors` when
// given (its error output) or nowhere.
pid_t startCli(const std::vector<std::string>& args, const std::filesystem::path& errors = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        const std::string cli = cliPath();
        argv.push_back(const_cast<char*>(cli.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors.empty() ? null : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        execv(cli.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// As startCli, with standard output into a pipe that nobody reads: the
// program stalls once the pipe is full.
pid_t startCliIntoStalledPipe(const std::vector<std::string>& args, int& readEnd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        const std::string cli = cliPath();
        argv.push_back(const_cast<char*>(cli.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(fds[1], 1);
        dup2(null, 2);
        ::close(fds[0]);
        execv(cli.c_str(), argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The digests of the file in row order, after checking that it is
// consistent: the consistency check finds nothing (stored count = rows a
// scan finds = entries of each index, pages and maps sound), mdbtools reads
// the same digests, and mdb-reader as many rows, stored and read. Each
// reader reads the file once.
std::vector<std::string> consistentDigests(const std::filesystem::path& file) {
    std::vector<std::string> digests;
    {
        // Ours first: its open rolls back what a killed writer left.
        const jet::Database db = jet::Database::open(file.string());
        const jet::Table t = db.table("Hash");
        std::size_t column = 0;
        while (t.columns()[column].name != "SerialHash") ++column;
        jet::RowCursor c = t.cursor();
        while (c.next()) digests.push_back(c.values()[column].asText());
    }
    for (const jet::check::Problem& p : jet::check::checkDatabase(file.string()).problems) ADD_FAILURE() << "check: " << p.line();
    EXPECT_TRUE(exportedDigests(file) == digests) << "mdb-export reads other rows than ours";
    const auto script = sourceDir() / "tools" / "mdb-read.mjs";
    if (std::filesystem::exists(sourceDir() / "tools" / "node_modules" / "mdb-reader")) {
        const auto n = std::to_string(digests.size());
        EXPECT_EQ(runCommand("node " + shellQuote(script.string()) + " " + shellQuote(file.string()) + " Hash count").out,
                  n + " " + n + "\n");
    } else {
        ADD_FAILURE() << "mdb-reader is not installed in tools/node_modules: run scripts/install-deps";
    }
    return digests;
}

bool contains(const std::vector<std::string>& haystack, const std::vector<std::string>& needles) {
    const std::multiset<std::string> have(haystack.begin(), haystack.end());
    return std::all_of(needles.begin(), needles.end(), [&](const std::string& d) { return have.count(d) > 0; });
}
bool containsNone(const std::vector<std::string>& haystack, const std::vector<std::string>& needles) {
    const std::set<std::string> have(haystack.begin(), haystack.end());
    return std::none_of(needles.begin(), needles.end(), [&](const std::string& d) { return have.count(d) > 0; });
}

}  // namespace

TEST(RegfileConcurrency, AKilledAppendLeavesExactlyTheRowsOfItsLastCommit) {
    // 1,000,000 keys killed at 20 moments; in a sanitizer build 400,000 keys
    // at 5 moments. The moments are fractions of how long a whole append
    // takes in this build, so that some come before the first commit, most
    // after one part-way, and the last after the end.
    const int batchSize = kSanitizerBuild ? 400000 : 1000000;
    std::vector<double> fractions;
    if (kSanitizerBuild) {
        fractions = {0.02, 0.4, 0.7, 0.9};
    } else {
        for (int i = 0; i < 19; ++i) fractions.push_back(0.02 + 0.05 * i);
    }
    fractions.push_back(1.5);
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    const auto first = writeKeys(dir / "first.txt", "F", 1000);
    const auto batch = writeKeys(dir / "batch.txt", "B", batchSize);
    ASSERT_TRUE(createFile(dir / "first.txt", reg));
    const std::string start = readFile(reg);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(exitStatus(startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"})), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    // What a row costs in the file, from the whole batch.
    const double bytesPerRow =
        static_cast<double>(std::filesystem::file_size(reg) - start.size()) / static_cast<double>(batch.size());
    std::set<std::size_t> keptSeen;
    for (double fraction : fractions) {
        const auto killAfterMs = static_cast<long>(fraction * static_cast<double>(whole.count()));
        SCOPED_TRACE("killed after " + std::to_string(killAfterMs) + " ms of " + std::to_string(whole.count()));
        writeFile(reg, start);
        const pid_t pid = startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"});
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        kill(pid, SIGKILL);
        const int status = exitStatus(pid);
        const auto now = consistentDigests(reg);
        // The file holds what it held, then a prefix of the batch: the rows
        // of the append's last commit (all of them if it finished).
        ASSERT_GE(now.size(), first.size());
        ASSERT_TRUE(std::equal(first.begin(), first.end(), now.begin()));
        const std::size_t kept = now.size() - first.size();
        ASSERT_LE(kept, batch.size());
        EXPECT_TRUE(std::equal(batch.begin(), batch.begin() + static_cast<long>(kept), now.begin() + static_cast<long>(first.size())));
        if (status == 0) {
            EXPECT_EQ(kept, batch.size());
        }
        keptSeen.insert(kept);
        // Its size fits its rows: the file grew by what its rows take (a
        // few pages of index more or less), and no page of the killed rows
        // is left.
        const auto size = std::filesystem::file_size(reg);
        EXPECT_EQ(size % 4096, 0u);
        EXPECT_LE(static_cast<double>(size - start.size()), bytesPerRow * static_cast<double>(kept) * 1.05 + 64 * 4096)
            << kept << " rows kept in " << size << " bytes";
    }
    // Some kills come before the end and the last one after it. The writer
    // commits once a second, so only an append that runs for some seconds
    // (a slow build, a busy machine) has commits part-way for a kill to find;
    // a calm Release build appends the whole batch in about one.
    EXPECT_GE(keptSeen.size(), whole >= std::chrono::seconds(3) ? 3u : 2u);
}

TEST(RegfileConcurrency, TwoAppendsAtOnceBothLandOrTheRefusedOneLeavesNothing) {
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    const auto base = writeKeys(dir / "base.txt", "N", 1);
    const auto a = writeKeys(dir / "a.txt", "A", 150000);
    const auto b = writeKeys(dir / "b.txt", "B", 150000);
    ASSERT_TRUE(createFile(dir / "base.txt", reg));
    const pid_t pa = startCli({"append", (dir / "a.txt").string(), reg.string(), "--id", "Pro"});
    const pid_t pb = startCli({"append", (dir / "b.txt").string(), reg.string(), "--id", "Pro"});
    const int sa = exitStatus(pa), sb = exitStatus(pb);
    const auto now = consistentDigests(reg);
    for (const auto& [status, digests] : {std::pair{sa, a}, std::pair{sb, b}}) {
        EXPECT_TRUE(status == 0 || status == 2) << status;
        if (status == 0) {
            EXPECT_TRUE(contains(now, digests));
        } else {
            EXPECT_TRUE(containsNone(now, digests));
        }
    }
    EXPECT_EQ(now.size(), base.size() + (sa == 0 ? a.size() : 0) + (sb == 0 ? b.size() : 0));
}

TEST(RegfileConcurrency, AnAppendRacingAddsKeepsEveryReportedRow) {
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    const auto base = writeKeys(dir / "base.txt", "N", 1);
    const auto batch = writeKeys(dir / "batch.txt", "B", 150000);
    ASSERT_TRUE(createFile(dir / "base.txt", reg));
    const pid_t append = startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"});
    std::vector<std::string> added, refused;
    for (int i = 0; i < 20; ++i) {
        const std::string key = "ADD" + std::to_string(i);
        const int status = exitStatus(startCli({"add", reg.string(), key, "--id", "Pro"}));
        EXPECT_TRUE(status == 0 || status == 2) << status;
        (status == 0 ? added : refused).push_back(digestOf(QString::fromStdString(key), kId));
    }
    const int appended = exitStatus(append);
    EXPECT_TRUE(appended == 0 || appended == 2) << appended;
    const auto now = consistentDigests(reg);
    EXPECT_TRUE(contains(now, added));
    EXPECT_TRUE(containsNone(now, refused));
    if (appended == 0) {
        EXPECT_TRUE(contains(now, batch));
    } else {
        EXPECT_TRUE(containsNone(now, batch));
    }
    EXPECT_EQ(now.size(), base.size() + added.size() + (appended == 0 ? batch.size() : 0));
}

TEST(RegfileConcurrency, AWriterMeetingAHeldFileWaitsThenRefusesAndChangesNothing) {
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    writeKeys(dir / "base.txt", "N", 10);
    writeKeys(dir / "batch.txt", "B", 1000);
    ASSERT_TRUE(createFile(dir / "base.txt", reg));
    const std::string before = readFile(reg);
    // The writer lock held here as a first writer holds it for its session.
    std::unique_ptr<jet::file::File> holder;
    ASSERT_EQ(jet::file::Env::system().open(reg, jet::file::OpenMode::ReadWrite, holder), 0);
    ASSERT_EQ(holder->lock(jet::file::kWriterLockByte, 1, jet::file::LockKind::Exclusive), 0);
    // An add and an append meet it at once; each waits the writer's full
    // wait (the real one: these are other processes) before refusing.
    const auto began = std::chrono::steady_clock::now();
    const pid_t add = startCli({"add", reg.string(), "KEY-1", "--id", "Pro"}, dir / "add.err");
    const pid_t append = startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"}, dir / "append.err");
    const int addStatus = exitStatus(add), appendStatus = exitStatus(append);
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, std::chrono::milliseconds(jet::file::kWriterWaitMilliseconds));
    const std::string refusal = std::string("\"").append(reg.string()).append("\" is in use by another program");
    for (const auto& [status, errors] : {std::pair{addStatus, dir / "add.err"}, std::pair{appendStatus, dir / "append.err"}}) {
        SCOPED_TRACE(errors.filename().string());
        EXPECT_EQ(status, 2);
        EXPECT_NE(readFile(errors).find(refusal), std::string::npos) << readFile(errors);
    }
    EXPECT_TRUE(readFile(reg) == before) << "the refused writers changed the file";
    EXPECT_FALSE(std::filesystem::exists(jet::file::journalPathFor(reg)));
    holder.reset();
    EXPECT_EQ(consistentDigests(reg).size(), 10u);
}

TEST(RegfileConcurrency, ACreateForceRacingAnAppendTakesTurnsAndDamagesNeither) {
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    const auto base = writeKeys(dir / "base.txt", "N", 1000);
    const auto batch = writeKeys(dir / "batch.txt", "B", 150000);
    const auto fresh = writeKeys(dir / "fresh.txt", "F", 10);
    for (const int delayMs : {0, 150, 400}) {
        SCOPED_TRACE("create --force after " + std::to_string(delayMs) + " ms");
        std::filesystem::remove(reg);
        ASSERT_TRUE(createFile(dir / "base.txt", reg));
        const pid_t append = startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const int created = exitStatus(startCli({"create", (dir / "fresh.txt").string(), reg.string(), "--id", "Pro", "--force"}));
        const int appended = exitStatus(append);
        const auto now = consistentDigests(reg);
        EXPECT_FALSE(std::filesystem::exists(jet::file::journalPathFor(reg)));
        // Whoever came second waited for the first (or was refused, having
        // changed nothing): the file is the create's rows, the create's
        // rows then the batch, or the old rows then the batch.
        std::vector<std::string> expected;
        if (created == 0) {
            expected = fresh;
            if (appended == 0 && now.size() > fresh.size()) expected.insert(expected.end(), batch.begin(), batch.end());
        } else {
            EXPECT_EQ(created, 2);
            EXPECT_EQ(appended, 0);
            expected = base;
            expected.insert(expected.end(), batch.begin(), batch.end());
        }
        EXPECT_TRUE(appended == 0 || appended == 2) << appended;
        EXPECT_TRUE(now == expected) << now.size() << " rows; create " << created << ", append " << appended;
    }
}

TEST(RegfileConcurrency, AReaderStalledOnItsOutputHoldsNoWriterUp) {
    TempDir dir;
    const auto reg = dir / "reg.mdb";
    writeKeys(dir / "base.txt", "N", 30000);
    const auto batch = writeKeys(dir / "batch.txt", "B", 20000);
    ASSERT_TRUE(createFile(dir / "base.txt", reg));
    int unread = -1;
    const pid_t reader = startCliIntoStalledPipe({"inspect", reg.string(), "Hash"}, unread);
    ASSERT_GT(reader, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // its pipe is full by now
    // The reader stays stalled until it is killed: a writer it held up would
    // give up after its wait with status 2, so status 0 says none waited on it.
    EXPECT_EQ(exitStatus(startCli({"append", (dir / "batch.txt").string(), reg.string(), "--id", "Pro"})), 0);
    EXPECT_EQ(exitStatus(startCli({"add", reg.string(), "ONE-MORE", "--id", "Pro"})), 0);
    EXPECT_EQ(exitStatus(startCli({"count", reg.string()})), 0);
    EXPECT_EQ(kill(reader, 0), 0) << "the reader ended before the writers did";
    EXPECT_FALSE(std::filesystem::exists(jet::file::journalPathFor(reg)));
    kill(reader, SIGKILL);
    exitStatus(reader);
    ::close(unread);
    EXPECT_EQ(consistentDigests(reg).size(), 30000u + batch.size() + 1);
}

TEST(RegfileConcurrency, AJournalBesideAnotherFileIsReportedAndChangesNothing) {
    TempDir dir;
    const auto reg = dir / "reg.mdb", copy = dir / "copy.mdb";
    writeKeys(dir / "base.txt", "N", 3000);
    ASSERT_TRUE(createFile(dir / "base.txt", reg));
    std::filesystem::copy_file(reg, copy);
    {
        // A writer of reg dies inside a commit: its journal is hot.
        auto& env = jet::file::Env::system();
        std::unique_ptr<jet::file::File> f;
        ASSERT_EQ(env.open(reg, jet::file::OpenMode::ReadWrite, f), 0);
        jet::file::RollbackJournal journal(env, reg, *f, 4096);
        const std::string zeros(4096, '\0');
        const auto* page = reinterpret_cast<const std::uint8_t*>(zeros.data());
        ASSERT_EQ(journal.begin(std::filesystem::file_size(reg), {0}), 0);
        ASSERT_EQ(journal.protect({{3, page}, {4, page}}), 0);
    }
    std::filesystem::copy_file(jet::file::journalPathFor(reg), jet::file::journalPathFor(copy));
    const std::string before = readFile(copy);
    // Every command says so, with the status of a file that cannot be read.
    for (const std::string command : {" count ", " add ", " delete "}) {
        const std::string key = command == " count " ? "" : " KEY --id Pro";
        const auto result = runCommand(shellQuote(cliPath()) + command + shellQuote(copy.string()) + key);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.err.find("belongs to another file"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(readFile(copy) == before) << "the copy was changed";
    EXPECT_TRUE(std::filesystem::exists(jet::file::journalPathFor(copy)));
    // The file it belongs to is rolled back by it as ever.
    EXPECT_EQ(consistentDigests(reg).size(), 3000u);
    EXPECT_FALSE(std::filesystem::exists(jet::file::journalPathFor(reg)));
}

}  // namespace tolvane::test
