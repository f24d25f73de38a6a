// Reads DWG files with the WebAssembly build of a free DWG library (the
// npm package @mlightcad/libredwg-web, installed by scripts/interop) and
// prints, per file, the release it reports, the read's error flags, the
// layers and the entities it gives by kind. Usage:
//   node scripts/dwg_peer.mjs PACKAGE_DIR FILE.dwg...
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const [pkgDir, ...files] = process.argv.slice(2);
const entry = path.join(pkgDir, 'node_modules/@mlightcad/libredwg-web/dist/libredwg-web.js');
const { Dwg_File_Type, LibreDwg } = await import(pathToFileURL(entry).href);
const lib = await LibreDwg.create(path.join(pkgDir, 'node_modules/@mlightcad/libredwg-web/wasm/'));
for (const f of files) {
  const buf = fs.readFileSync(f);
  const name = path.basename(f);
  let dwg;
  try {
    dwg = lib.dwg_read_data(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.length), Dwg_File_Type.DWG);
  } catch (e) {
    console.log(`${name}: read failed (${e})`);
    continue;
  }
  if (!dwg) {
    console.log(`${name}: read failed`);
    continue;
  }
  const db = lib.convert(dwg);
  const kinds = {};
  for (const e of db.entities || []) kinds[e.type] = (kinds[e.type] || 0) + 1;
  const blocks = ((db.tables && db.tables.BLOCK_RECORD && db.tables.BLOCK_RECORD.entries) || [])
    .map(b => `${b.name}:${(b.entities || []).length}`);
  const layers = ((db.tables && db.tables.LAYER && db.tables.LAYER.entries) || []).map(l => l.name);
  console.log(`${name}: entities ${JSON.stringify(kinds)} layers ${JSON.stringify(layers)} blocks ${JSON.stringify(blocks)}`);
  lib.dwg_free(dwg);
}
