// Writes <file>.br beside each of the page's files given: brotli at its top quality, done once
// at build time so that a server answers the first visit with the smallest bodies at no cost.
//   node compress_page.mjs DIR FILE...   (FILEs relative to DIR)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [dir, ...files] = process.argv.slice(2);
if (!dir || files.length === 0) {
    console.error('usage: compress_page.mjs DIR FILE...');
    process.exit(2);
}
for (const file of files) {
    const raw = fs.readFileSync(path.join(dir, file));
    const body = zlib.brotliCompressSync(raw, {
        params: {
            [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
        },
    });
    // Written whole under another name first, so a server never sends half a file.
    const out = path.join(dir, `${file}.br`);
    fs.writeFileSync(`${out}.part`, body);
    fs.renameSync(`${out}.part`, out);
}
