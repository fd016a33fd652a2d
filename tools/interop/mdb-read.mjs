// Reads a Jet database with the npm package mdb-reader and prints what it finds as JSON: the
// password, the creation date, the user and system tables, and one table's columns and rows
// (long binary values as their size and SHA-256, so that large values stay small in the output).
//
//   node mdb-read.mjs FILE [TABLE] [--columns NAME,NAME...]
//
// TABLE defaults to Images; --columns limits the columns read.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function describe(value) {
  if (Buffer.isBuffer(value)) {
    return { size: value.length, sha256: createHash("sha256").update(value).digest("hex") };
  }
  if (value instanceof Date) {
    return value.toISOString();
  }
  return value;
}

function main(argv) {
  const positional = [];
  let columns;
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--columns") {
      columns = (argv[++i] ?? "").split(",").filter((c) => c !== "");
    } else {
      positional.push(argv[i]);
    }
  }
  const [file, tableName = "Images"] = positional;
  if (!file) {
    throw new Error("usage: node mdb-read.mjs FILE [TABLE] [--columns NAME,NAME...]");
  }
  const reader = new MDBReader(readFileSync(file));
  const result = {
    password: reader.getPassword(),
    creationDate: describe(reader.getCreationDate()),
    tables: reader.getTableNames(),
    systemTables: reader.getTableNames({ normalTables: false, systemTables: true }),
  };
  if (result.tables.includes(tableName)) {
    const table = reader.getTable(tableName);
    result.columns = table.getColumns().map((c) => ({ name: c.name, type: c.type, size: c.size }));
    result.rowCount = table.rowCount;
    result.rows = table
      .getData(columns ? { columns } : {})
      .map((row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, describe(v)])));
  }
  process.stdout.write(JSON.stringify(result) + "\n");
}

try {
  main(process.argv.slice(2));
} catch (error) {
  process.stderr.write(`mdb-read: ${error.message}\n`);
  process.exit(1);
}
