// Reads a Jet database with mdb-reader, a reader independent of ours.
//   node tools/mdb-read.mjs FILE                 table names, one per line
//   node tools/mdb-read.mjs FILE TABLE           "rows <n>" then the rows as TSV (header first)
//   node tools/mdb-read.mjs FILE TABLE count     stored row count and rows read, "<stored> <read>"
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, table, mode] = process.argv.slice(2);
if (!file) {
  console.error("usage: mdb-read.mjs FILE [TABLE [count]]");
  process.exit(2);
}
const reader = new MDBReader(readFileSync(file));
if (!table) {
  for (const name of reader.getTableNames()) console.log(name);
  process.exit(0);
}
const t = reader.getTable(table);
const rows = t.getData();
if (mode === "count") {
  console.log(`${t.rowCount} ${rows.length}`);
  process.exit(0);
}
const columns = t.getColumnNames();
const out = [`rows ${rows.length}`, columns.join("\t")];
for (const row of rows) out.push(columns.map((c) => (row[c] === null ? "\\N" : String(row[c]))).join("\t"));
process.stdout.write(out.join("\n") + "\n");
