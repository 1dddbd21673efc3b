// The export view's line store: lines as added and edited, the text of a
// selection, and the bytes "Save as..." writes from it.
#include <gtest/gtest.h>

#include "SavedBytes.h"
#include "keylist/CodeViewLineStore.h"
#include "keylist/ExportText.h"
#include "keylist/TextFileSaver.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

using Pos = LineStore::Pos;

TEST(LineStore, KeepsEveryLineAcrossBlocksAndLongLines) {
    LineStore store;
    QStringList expected;
    // Enough lines to fill several blocks, with a line far longer than a
    // block in the middle and lines of other scripts around it.
    for (int i = 0; i < 120000; ++i) {
        QString l = i % 1000 == 7 ? u"schlüssel-€-鍵-%1"_qs.arg(i) : u"KEY-%1"_qs.arg(i);
        if (i == 60000) l = QString(3 << 20, u'x');
        if (i % 5000 == 3) l.clear();
        store.appendAddedLine(l);
        expected << l;
    }
    ASSERT_EQ(store.lineCount(), expected.size());
    EXPECT_EQ(store.lines(), expected);
    EXPECT_EQ(store.lineBytes(1007), "schl\xC3\xBC" "ssel-\xE2\x82\xAC-\xE9\x8D\xB5-1007");
    EXPECT_GE(store.widestLine(), 3 << 20);
    store.clear();
    EXPECT_EQ(store.lineCount(), 0);
}

TEST(LineStore, EditsReplaceTextBetweenTwoPlaces) {
    struct Case {
        const char* what;
        QStringList before;
        Pos from, to;
        QString text;
        QStringList after;
        Pos end;  // the place after the new text
    };
    const std::vector<Case> cases = {
        {"typing into an empty text", {}, {0, 0}, {0, 0}, u"a"_qs, {u"a"_qs}, {0, 1}},
        {"typing in a line", {u"ac"_qs}, {0, 1}, {0, 1}, u"b"_qs, {u"abc"_qs}, {0, 2}},
        {"a line break splits the line", {u"abcd"_qs}, {0, 2}, {0, 2}, u"\n"_qs, {u"ab"_qs, u"cd"_qs}, {1, 0}},
        {"pasting lines", {u"ab"_qs, u"z"_qs}, {0, 1}, {0, 1}, u"1\r\n2\r3"_qs,
         {u"a1"_qs, u"2"_qs, u"3b"_qs, u"z"_qs}, {2, 1}},
        {"deleting across lines, either order", {u"abc"_qs, u"def"_qs, u"ghi"_qs}, {2, 1}, {0, 2}, u""_qs,
         {u"abhi"_qs}, {0, 2}},
        {"backspace at a line start joins lines", {u"ab"_qs, u"cd"_qs}, {0, 2}, {1, 0}, u""_qs, {u"abcd"_qs}, {0, 2}},
        {"deleting everything leaves no lines", {u"ab"_qs, u"cd"_qs}, {0, 0}, {1, 2}, u""_qs, {}, {0, 0}},
        {"places past the end are clamped", {u"ab"_qs}, {5, 9}, {7, 1}, u"!"_qs, {u"ab!"_qs}, {0, 3}},
    };
    for (const Case& c : cases) {
        LineStore store;
        for (const QString& l : c.before) store.appendLine(l);
        const Pos end = store.replace(c.from, c.to, c.text);
        EXPECT_EQ(store.lines(), c.after) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

TEST(LineStore, TextOfASelectionJoinsLinesWithLineFeeds) {
    LineStore store;
    store.setText(u"first\n\tsecond\r\nthird €"_qs);
    ASSERT_EQ(store.lines(), QStringList({u"first"_qs, u"\tsecond"_qs, u"third €"_qs}));
    EXPECT_EQ(store.text({0, 2}, {0, 4}), u"rs"_qs);
    EXPECT_EQ(store.text({2, 7}, {0, 3}), u"st\n\tsecond\nthird €"_qs);
    EXPECT_EQ(store.text({}, store.end()), u"first\n\tsecond\nthird €"_qs);
    EXPECT_EQ(store.text({1, 7}, {2, 0}), u"\n"_qs);
    EXPECT_EQ(LineStore().text({}, {3, 3}), QString());
}

TEST(LineStore, SavesTheSameBytesAsTheTextRules) {
    QStringList lines = {u"KEY  \t "_qs, u""_qs, u"  indented"_qs, u"tab\tinside"_qs, u"café €"_qs,
                         u"鍵 and 😀 become ?"_qs, u"\x01"_qs};
    // Past one save block, so the file is written in several pieces.
    for (int i = 0; i < 90000; ++i) lines << u"INSERT INTO Serials (SerialKey) VALUES ('%1');   "_qs.arg(i);
    LineStore store;
    for (const QString& l : lines) store.appendLine(l);
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "saved.txt").string());
    writeTextFile(path, store);
    EXPECT_EQ(test::readFile(dir / "saved.txt"), test::savedBytes(lines));
    EXPECT_EQ(test::readFile(dir / "saved.txt").substr(0, 19), "KEY\r\n\r\n  indented\r\n");

    // Trimming in the store gives the same lines as trimming the text.
    EXPECT_EQ(store.trimLineEnds(), 90000 + 2);
    QStringList trimmed;
    for (const QString& l : lines) trimmed << test::trimmedLine(l);
    EXPECT_EQ(store.lines(), trimmed);

    writeTextFile(path, LineStore());
    EXPECT_EQ(test::readFile(dir / "saved.txt"), "");
}

}  // namespace
}  // namespace tolvane::keylist
