// Runs SQL statements in one in-memory DuckDB database with the number of threads given as
// the first argument and prints, per statement, "label<TAB>seconds<TAB>first value". The
// statements come on standard input, one "label<TAB>times<TAB>sql" line each; a statement is
// run `times` times and the least time is printed. Used by bench/aggregate-bench and
// bench/import-bench. DUCKDB_DIR names the folder bench/duckdb-setup installed the package in;
// a second argument names a database file instead of memory.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const require = createRequire(path.join(process.env.DUCKDB_DIR ?? '.', 'package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const threads = process.argv[2] ?? '1';
const database = process.argv[3] ?? ':memory:';
const instance = await DuckDBInstance.create(database, { threads });
const connection = await instance.connect();
for (const line of readFileSync(0, 'utf8').split('\n')) {
  if (line === '') continue;
  const [label, times, sql] = line.split('\t');
  let best = Infinity;
  let value = '-';
  for (let i = 0; i < Number(times); i++) {
    const start = performance.now();
    const reader = await connection.runAndReadAll(sql);
    const seconds = (performance.now() - start) / 1000;
    const rows = reader.getRows();
    if (rows.length > 0 && rows[0].length > 0 && rows[0][0] !== null) value = String(rows[0][0]);
    best = Math.min(best, seconds);
  }
  console.log(`${label}\t${best.toFixed(3)}\t${value}`);
}
