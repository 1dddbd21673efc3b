#include "regfile/RegFileWriter.h"

#include "keylist/KeyGrid.h"
#include "platform/CodePage.h"
#include "regfile/StoreConnection.h"

namespace tolvane::regfile {
namespace {

constexpr std::string_view kInsertHead = "Insert into Hash(SerialHash) values ('";
constexpr std::string_view kInsertTail = "');";

}  // namespace

std::string insertStatement(std::string_view digest) {
    std::string s;
    s.reserve(kInsertHead.size() + digest.size() + kInsertTail.size());
    s.append(kInsertHead).append(digest).append(kInsertTail);
    return s;
}

QString trimmedIdString(QStringView idString) {
    // Blanks and control characters are everything up to U+0020.
    qsizetype begin = 0, end = idString.size();
    while (begin < end && idString[begin].unicode() <= u' ') ++begin;
    while (end > begin && idString[end - 1].unicode() <= u' ') --end;
    return idString.sliced(begin, end - begin).toString();
}

RegFileWriter::RegFileWriter(StoreCommand& command, QStringView idString)
    : command_(command), idAnsi_(platform::toAnsi(idString)) {
    // The statement keeps its head and tail; each row only rewrites the digest.
    statement_.assign(kInsertHead);
    statement_.append(digest::kSha512HexLength, '0');
    statement_.append(kInsertTail);
}

bool RegFileWriter::writeRows(const keylist::KeyGrid& grid, const AfterRow& afterRow) {
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    char* digestOut = statement_.data() + kInsertHead.size();
    for (int row = 1; row < rows; ++row) {
        rowAnsi_.clear();
        for (int col = 1; col < cols; ++col) grid.AppendStrippedAnsi(col, row, rowAnsi_);
        hasher_.hexInto(rowAnsi_, idAnsi_, digestOut);
        command_.setCommandText(statement_);
        command_.execute();
        if (afterRow && !afterRow(row)) return false;
    }
    return true;
}

}  // namespace tolvane::regfile
