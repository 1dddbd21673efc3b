// tolvane-cli inspect: the formats scripts rely on, and exit status 1 with
// the message for a file it cannot read.
#include <gtest/gtest.h>

#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

// Appends the arguments unquoted after the quoted CLI path, so each caller quotes its own paths.
// The result carries the exit status, stdout and stderr.
RunResult inspect(const std::string& args) { return runCommand(shellQuote(cliPath()) + " inspect " + args); }

TEST(InspectCommand, DescribesTablesColumnsAndIndexes) {
    TOLVANE_NEED_JET_FIXTURE("");
    // Schema output is tab-separated. It has a table line with the name and a count (3000 here), a
    // column line with name, type and length, and an index line with name, columns and flags. The
    // ID index has no flags, so its line ends on an empty field after the last tab.
    const RunResult r = inspect(shellQuote(jetFixture("jackcess-hash-3000.mdb").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "table\tHash\t3000\n"
              "column\tID\tLong Integer\t4\n"
              "column\tSerialHash\tText\t510\n"
              "index\tPrimaryKey\tID\tprimary,unique,required\n"
              "index\tID\tID\t\n");
    const RunResult multi = inspect(shellQuote(jetFixture("testIndexPropertiesV2000.mdb").string()));
    // The columns of a multi-column index are joined by commas, and a flag other than the
    // primary-key ones also shows here.
    EXPECT_NE(multi.out.find("index\tDataIndex\tdata1,data2\tignore-nulls\n"), std::string::npos);
    const RunResult desc = inspect(shellQuote(jetFixture("compIndexTestV2000.mdb").string()));
    // A descending index column is printed with " DESC" after its name.
    EXPECT_NE(desc.out.find("index\tCD_AGENTE\tCD_AGENTE DESC\t\n"), std::string::npos);
}

TEST(InspectCommand, PrintsRowsEscapedWithNullAsBackslashN) {
    TOLVANE_NEED_JET_FIXTURE("");
    // A table name after the path switches the output from the schema to the table's rows, one
    // tab-separated line each.
    const RunResult overflow = inspect(shellQuote(jetFixture("overflowTestV2000.mdb").string()) + " Table1");
    EXPECT_EQ(overflow.status, 0) << overflow.err;
    // Row 7 has values only in columns 1 and 6, so each other column must print as \N.
    EXPECT_NE(overflow.out.find("row7col1\t\\N\t\\N\t\\N\t\\N\trow7col7\t\\N\t\\N\t\\N\n"), std::string::npos) << overflow.out;
    const RunResult unicode = inspect(shellQuote(jetFixture("testUnicodeCompV2003.mdb").string()) + " Table");
    // Non-ASCII text comes out as UTF-8 bytes with no escaping.
    EXPECT_NE(unicode.out.find("3\tМир\n"), std::string::npos);
    // Row 8 holds every control character: only \\, TAB, CR and LF are escaped.
    EXPECT_NE(unicode.out.find("8\t\x01\x02\x03\x04\x05\x06\a\b\\t\\n\v\f\\r\x0e"), std::string::npos) << unicode.out;
    // A stored backslash is doubled, so it cannot be mistaken for the \N of a null or for the \t,
    // \r and \n escapes.
    EXPECT_NE(unicode.out.find("XYZ[\\\\]^_`abc"), std::string::npos)
        << unicode.out;
}

TEST(InspectCommand, AFileItCannotReadExitsWithStatusOne) {
    TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
    TempDir dir;
    // The file can be opened but is not a database, so the failure comes from reading its content
    // rather than from opening it.
    writeFile(dir / "notes.txt", std::string(20000, 'x'));
    struct Case {
        std::string args, message;
    };
    // Cases: a missing path must report the system's reason, a non-database file must be rejected
    // by format, and a real database with an unknown table must name that table.
    for (const Case& c : {Case{shellQuote((dir / "missing.mdb").string()), "No such file or directory"},
                          Case{shellQuote((dir / "notes.txt").string()), "not a Jet 4 database"},
                          Case{shellQuote(jetFixture("jackcess-hash-3000.mdb").string()) + " Nothing", "no table Nothing"}}) {
        const RunResult r = inspect(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // On failure nothing reaches stdout, so a script reading it gets no partial output.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tolvane::test
