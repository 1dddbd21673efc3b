// jet-write: the writer from the command line.
//   jet-write create FILE                  new empty registration database
//   jet-write create-empty FILE            new Access database without user tables
//   jet-write fill FILE TABLE N [FIRST]    appends N rows: SerialHash = hex SHA-free
//                                          text "row<k>" padded to 128 characters
//   jet-write insert FILE TABLE COL=VALUE...
//   jet-write exec FILE SQL
//   jet-write delete FILE TABLE COL VALUE  deletes the first row whose COL equals VALUE
//   jet-write delete-ids FILE TABLE ID...  deletes the rows with these IDs
//   jet-write dump FILE TABLE              rows as TSV (ID, then the other columns)
//   jet-write index FILE TABLE N           leaf entries of real index N: key hex, page, row
#include "jet/Error.h"
#include "jet/write/DatabaseCreator.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/Statement.h"
#include "regfile/template/RegistrationSchema.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using namespace tolvane::jet;

namespace {

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw tolvane::jet::Error("Cannot write " + path);
}

int run(const std::vector<std::string>& a) {
    if (a.size() < 2) throw tolvane::jet::Error("usage: see the comment at the top of JetWrite.cpp");
    const std::string& cmd = a[0];
    const std::string& file = a[1];
    if (cmd == "create") {
        writeBytes(file, tolvane::regfile::newRegistrationDatabase());
        return 0;
    }
    if (cmd == "create-empty") {
        writeBytes(file, write::newAccessDatabase());
        return 0;
    }
    auto db = DatabaseWriter::open(file);
    if (cmd == "tables") {
        for (const auto& n : db->tableNames()) std::cout << n << "\n";
        return 0;
    }
    if (a.size() < 3) throw tolvane::jet::Error("missing arguments");
    if (cmd == "exec") {
        executeStatement(*db, a[2]);
        db->close();
        return 0;
    }
    TableWriter& t = db->table(a[2]);
    if (cmd == "fill") {
        const long n = std::stol(a.at(3));
        const long first = a.size() > 4 ? std::stol(a[4]) : 1;
        for (long k = first; k < first + n; ++k) {
            std::string v = "row" + std::to_string(k);
            v.resize(128, 'x');
            t.insertRow({{"SerialHash", v}});
        }
        db->close();
        return 0;
    }
    if (cmd == "insert") {
        ColumnValues values;
        for (std::size_t i = 3; i < a.size(); ++i) {
            const auto eq = a[i].find('=');
            if (eq == std::string::npos) throw tolvane::jet::Error("expected COL=VALUE: " + a[i]);
            values.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
        }
        const RowLocation at = t.insertRow(values);
        std::cout << at.page << " " << at.row << "\n";
        db->close();
        return 0;
    }
    if (cmd == "delete") {
        const auto at = t.rows().findFirst(a.at(3), Value::text(a.at(4)));
        if (!at) return 1;
        t.deleteRow(*at);
        db->close();
        return 0;
    }
    if (cmd == "delete-ids") {
        std::set<std::string> ids(a.begin() + 3, a.end());
        std::vector<RowLocation> doomed;
        const Column* id = t.rows().definition().column("ID");
        if (!id) throw tolvane::jet::Error("Table " + t.name() + " has no column ID");
        for (RowCursor c = t.rows().cursor(); c.next();)
            if (ids.count(c.decoder().value(*id, t.rows().pages()).toString())) doomed.push_back(c.location());
        for (const auto& at : doomed) t.deleteRow(at);
        db->close();
        return doomed.size() == ids.size() ? 0 : 1;
    }
    if (cmd == "dump") {
        std::vector<Value> values;
        for (RowCursor c = t.rows().cursor(); c.next();) {
            c.readValues(values);
            for (std::size_t i = 0; i < values.size(); ++i)
                std::cout << (i ? "\t" : "") << (values[i].isNull() ? "\\N" : values[i].toString());
            std::cout << '\n';
        }
        return 0;
    }
    if (cmd == "index") {
        t.forEachIndexEntry(std::stoul(a.at(3)), [](const IndexEntry& e) {
            for (auto b : e.key) std::printf("%02x", b);
            std::printf("\t%u\t%u\n", e.row >> 8, e.row & 0xFF);
        });
        return 0;
    }
    throw tolvane::jet::Error("unknown command " + cmd);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jet-write: %s\n", e.what());
        return 2;
    }
}
