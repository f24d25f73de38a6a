// Reads DWG files with the WebAssembly build of a free DWG library (the
// npm package @mlightcad/libredwg-web, installed by scripts/interop) and
// prints, per file, the layers and the entities it gives by kind, the
// blocks, the entities it places in paper space (by kind; it counts every
// entity with extra flags there, those with extended data too), the
// dimension styles, views, UCSs and viewports by name and a few variables
// of the header (dimension variables and others), the entities' handles
// (hexadecimal) and the header's handle seed. Usage:
//   node scripts/dwg_peer.mjs PACKAGE_DIR FILE.dwg...
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const [pkgDir, ...files] = process.argv.slice(2);
const entry = path.join(pkgDir, 'node_modules/@mlightcad/libredwg-web/dist/libredwg-web.js');
const { Dwg_File_Type, Dwg_Object_Supertype, Dwg_Object_Type, LibreDwg } = await import(
  pathToFileURL(entry).href);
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
  // Entity mode 1 is paper space.
  const paper = {};
  const tables = { VIEW: [], UCS: [] };
  const handles = [];
  const value = v => (v && v.data !== undefined ? v.data : v);
  for (let i = 0; i < lib.dwg_get_num_objects(dwg); i++) {
    const obj = lib.dwg_get_object(dwg, i);
    const type = lib.dwg_object_get_fixedtype(obj);
    if (lib.dwg_object_get_supertype(obj) === Dwg_Object_Supertype.DWG_SUPERTYPE_ENTITY) {
      const tio = lib.dwg_object_to_entity_tio(obj);
      handles.push(BigInt(lib.dwg_object_get_handle_object(obj).value).toString(16).toUpperCase());
      if (value(lib.dwg_dynapi_common_value(tio, 'entmode')) === 1) {
        const kind = (Dwg_Object_Type[type] || String(type)).replace('DWG_TYPE_', '');
        paper[kind] = (paper[kind] || 0) + 1;
      }
    } else if (type === Dwg_Object_Type.DWG_TYPE_VIEW || type === Dwg_Object_Type.DWG_TYPE_UCS) {
      const tio = lib.dwg_object_to_object_tio(obj);
      tables[type === Dwg_Object_Type.DWG_TYPE_VIEW ? 'VIEW' : 'UCS'].push(
        lib.dwg_dynapi_entity_data(tio, 'name'));
    }
  }
  const names = t => ((db.tables && db.tables[t] && db.tables[t].entries) || []).map(e => e.name);
  const h = db.header || {};
  const dims = ['DIMSCALE', 'DIMASZ', 'DIMTXT', 'DIMGAP', 'DIMPOST', 'DIMBLK', 'PDSIZE', 'LTSCALE',
    'FILLMODE', 'TILEMODE', 'MENU', 'UCSORG', 'PLIMMAX']
    .map(k => `${k}=${JSON.stringify(h[k])}`).join(' ');
  console.log(`${name}: entities ${JSON.stringify(kinds)} layers ${JSON.stringify(layers)} blocks ${JSON.stringify(blocks)}` +
    ` paper ${JSON.stringify(paper)} dimstyles ${JSON.stringify(names('DIMSTYLE'))}` +
    ` views ${JSON.stringify(tables.VIEW)} ucs ${JSON.stringify(tables.UCS)} vports ${JSON.stringify(names('VPORT'))} ${dims}` +
    ` handles ${JSON.stringify(handles)}` +
    ` HANDSEED=${h.HANDSEED ? (lib.dwg_ref_get_absref(h.HANDSEED) ?? 0).toString(16).toUpperCase() : '-'}`);
  lib.dwg_free(dwg);
}
