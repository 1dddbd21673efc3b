/*
 * Describes the table Hash, with two columns and two indexes on ID, and hands it to
 * newAccessDatabase, which lays out the complete database bytes. Because every field, including
 * the creation time, is fixed, each call yields the same template.
 */
#include "regfile/template/RegistrationSchema.h"

namespace tolvane::regfile {

using jet::Column;
using jet::ColumnType;
using jet::Index;
using jet::IndexData;
using jet::TableDefinition;
namespace column_flag = jet::column_flag;
namespace index_flag = jet::index_flag;

namespace {

// When Hash was made: 2026-01-01 00:00, a fixed date so that the bytes never change.
constexpr double kCreated = 46023.0;

}  // namespace

jet::write::NewTable hashTable() {
    TableDefinition t;
    t.tableType = 0x4E;
    // Matches the two entries placed in columns below.
    t.maxColumns = 2;
    Column id;
    id.name = "ID";
    id.type = uint8_t(ColumnType::LongInteger);
    id.number = 0;
    id.position = 0;
    id.flags = column_flag::kFixed | column_flag::kUpdatable | column_flag::kAutoNumber;
    // A long integer occupies 4 bytes.
    id.length = 4;
    Column hash;
    hash.name = "SerialHash";
    hash.type = uint8_t(ColumnType::Text);
    hash.number = 1;
    hash.position = 1;
    hash.flags = column_flag::kUpdatable;
    hash.extraFlags = column_flag::kExtraCompressed;
    // The length is in bytes: 510 bytes hold 255 two-byte characters, which gives Text(255).
    hash.length = 510;
    t.columns = {id, hash};
    IndexData pk;
    // Both index data entries cover column 0, ID.
    pk.columns = {{0, true}};
    pk.flags = index_flag::kJet4 | index_flag::kUnique | index_flag::kRequired;
    // The copy keeps the column list but drops unique and required, which leaves an ordinary
    // index.
    IndexData plain = pk;
    plain.flags = index_flag::kJet4;
    t.indexData = {pk, plain};
    Index pkName;
    pkName.name = "PrimaryKey";
    pkName.number = 0;
    pkName.dataNumber = 0;
    pkName.indexType = 1;
    pkName.cascadeBytes[0] = pkName.cascadeBytes[1] = 0x04;  // what Access writes for indexes that are no foreign keys
    // The copy keeps pkName's cascade bytes; only name, numbers and index type change.
    Index idName = pkName;
    idName.name = "ID";
    idName.number = 1;
    idName.dataNumber = 1;
    idName.indexType = 0;
    t.indexes = {pkName, idName};
    // The fixed kCreated date is passed in so that the creation time stored in the table never
    // changes the bytes.
    return {"Hash", t, kCreated, jet::write::textColumnProperties("SerialHash", false, true, true)};
}

jet::Bytes newRegistrationDatabase() { return jet::write::newAccessDatabase(hashTable()); }

}  // namespace tolvane::regfile
