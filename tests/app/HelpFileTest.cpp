#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/HelpFile.h"
#include "app/Product.h"
#include "support/TestPaths.h"

namespace tolvane::app {
namespace {

void touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    test::writeFile(p, "chm");
}

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(HelpFile, WorkingDirectoryThenProgramFolderThenInstalledDocs) {
    test::TempDir dir;
    const auto cwd = dir / "cwd";
    const auto bin = dir / "prefix" / "bin";
    const auto docs = dir / "prefix" / "share" / "doc" / "tolvane";
    std::filesystem::create_directories(cwd);
    std::filesystem::create_directories(bin);

    // Nowhere: the bare name, so the shell fails quietly as before.
    EXPECT_EQ(locateHelpFile(q(cwd), q(bin)), kHelpFile);

    touch(docs / "BrunmorHelp.chm");
    EXPECT_EQ(locateHelpFile(q(cwd), q(bin)), QFileInfo(q(docs / "BrunmorHelp.chm")).canonicalFilePath());

    touch(bin / "BrunmorHelp.chm");
    EXPECT_EQ(locateHelpFile(q(cwd), q(bin)), QFileInfo(q(bin / "BrunmorHelp.chm")).canonicalFilePath());

    // The working directory wins, and is given to the shell as the bare name.
    touch(cwd / "BrunmorHelp.chm");
    EXPECT_EQ(locateHelpFile(q(cwd), q(bin)), kHelpFile);
}

}  // namespace
}  // namespace tolvane::app
