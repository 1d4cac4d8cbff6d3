// Ivorela's static file server for the web build, on Node's standard library only: used by
// `scripts/play --web`, `scripts/serve --web` and the browser tests; run it as a script or import
// serve(). With an API address it also passes the game services' requests (/v1/..., /healthz)
// on to that server, and tells the page so, which then plays online with its own origin.
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';
import { parseArgs, promisify } from 'node:util';
import zlib from 'node:zlib';

const gzip = promisify(zlib.gzip);
const brotli = promisify(zlib.brotliCompress);

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.css': 'text/css',
    '.txt': 'text/plain',
};
const DEFAULT_TYPE = 'application/octet-stream';
// PNG is compressed already: another pass costs time and gains nothing.
const UNCOMPRESSED = new Set(['.png']);

// Compressed bodies by file path, each for one modification time and size. Values are promises
// so that requests arriving during a compression share it.
const compressedCache = new Map();

// The build's own brotli copy (<file>.br, at the top quality) when one as new as the file lies
// beside it, else null: an older one would be another build's bytes.
async function prebuilt(file, stat) {
    const copy = await fsp.stat(`${file}.br`).catch(() => null);
    if (!copy?.isFile() || copy.mtimeMs < stat.mtimeMs) return null;
    return fsp.readFile(`${file}.br`);
}

async function compressed(file, stat, encoding) {
    if (encoding === 'br') {
        const body = await prebuilt(file, stat);
        if (body) return body;
    }
    const key = `${file}\0${encoding}`;
    const cached = compressedCache.get(key);
    if (cached && cached.mtimeMs === stat.mtimeMs && cached.size === stat.size) return cached.body;
    const body = fsp.readFile(file).then((raw) =>
        encoding === 'br'
            // A middle quality: the top one takes seconds on a large wasm for a few per cent.
            ? brotli(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 5 } })
            : gzip(raw));
    compressedCache.set(key, { mtimeMs: stat.mtimeMs, size: stat.size, body });
    body.catch(() => compressedCache.delete(key));
    return body;
}

// The best encoding the request accepts: br, then gzip, else identity (null).
function chooseEncoding(header) {
    const q = new Map();
    for (const part of String(header ?? '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        if (!name) continue;
        const qParam = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        q.set(name, qParam ? Number(qParam.slice(2)) || 0 : 1);
    }
    const accepted = (name) => (q.has(name) ? q.get(name) : q.get('*') ?? 0) > 0;
    if (accepted('br')) return 'br';
    if (accepted('gzip')) return 'gzip';
    return null;
}

function etagMatches(header, etag) {
    if (!header) return false;
    const bare = (tag) => tag.trim().replace(/^W\//, '');
    return header.split(',').some((tag) => tag.trim() === '*' || bare(tag) === bare(etag));
}

// The request path's segments, decoded, or null when it is malformed or could name something
// outside the served files: encoded slashes or backslashes, NUL, `..`, and any dot-file.
function pathSegments(rawPath) {
    if (!rawPath.startsWith('/')) return null;
    const segments = [];
    for (const raw of rawPath.split('/')) {
        if (raw === '') continue;
        let segment;
        try {
            segment = decodeURIComponent(raw);
        } catch {
            return null;
        }
        if (/[/\\\0]/.test(segment) || segment.startsWith('.')) return null;
        segments.push(segment);
    }
    return segments;
}

function isInside(realRoot, real) {
    if (real === realRoot) return true;
    const relative = path.relative(realRoot, real);
    return relative !== '' && !relative.startsWith('..') && !path.isAbsolute(relative)
        && !relative.split(path.sep).some((s) => s.startsWith('.'));
}

// The real path of a regular file or folder inside the root, or null.
async function resolveInside(realRoot, candidate) {
    let real;
    try {
        real = await fsp.realpath(candidate);
    } catch {
        return null;
    }
    if (!isInside(realRoot, real)) return null;
    const stat = await fsp.stat(real).catch(() => null);
    return stat && (stat.isFile() || stat.isDirectory()) ? { real, stat } : null;
}

function sendText(res, status, text, headers = {}) {
    const body = Buffer.from(`${text}\n`);
    res.writeHead(status, {
        'Content-Type': 'text/plain; charset=utf-8',
        'Content-Length': body.length,
        'X-Content-Type-Options': 'nosniff',
        ...headers,
    });
    res.end(res.req.method === 'HEAD' ? undefined : body);
}

// The page as served beside the game services: it says so, and plays online at its own origin.
const ONLINE_META = '<meta name="ivorela-online" content="same-origin">';
// The page as served to its own tests: the address's test switches (a seed, a level, the
// advertisements) are honoured. A player's page never has it.
const TEST_META = '<meta name="ivorela-test-switches" content="on">';

// What the served page says of its server, or null when it is served as built.
function pageMetas({ api, testSwitches }) {
    const metas = [api && ONLINE_META, testSwitches && TEST_META].filter(Boolean);
    return metas.length ? metas : null;
}

async function sendPage(real, stat, req, res, metas) {
    const raw = await fsp.readFile(real, 'utf8');
    // Into the head, else after the doctype, else first.
    const at = /<head[^>]*>/i.exec(raw) ?? /<!doctype[^>]*>/i.exec(raw);
    const cut = at ? at.index + at[0].length : 0;
    const text = `${raw.slice(0, cut)}\n${metas.join('\n')}\n${raw.slice(cut)}`;
    const body = Buffer.from(text);
    const tag = `${metas.length}-${text.length.toString(16)}`;
    const etag = `"${stat.size.toString(16)}-${Math.round(stat.mtimeMs * 1000).toString(16)}-${tag}"`;
    const headers = {
        'Content-Type': TYPES['.html'],
        'X-Content-Type-Options': 'nosniff',
        'Cache-Control': 'no-cache',
        ETag: etag,
    };
    if (etagMatches(req.headers['if-none-match'], etag)) {
        res.writeHead(304, headers);
        res.end();
        return;
    }
    res.writeHead(200, { ...headers, 'Content-Length': body.length });
    res.end(req.method === 'HEAD' ? undefined : body);
}

// Whether a request's path is the game services' (checked before anything else is read of it).
function isApi(rawPath) {
    return rawPath === '/healthz' || rawPath.startsWith('/v1/');
}

// Passes the request on to the game services as it came, with the client's address as the one
// X-Forwarded-For holds (any the client wrote is replaced); the answer comes back as it went.
function proxy(api, req, res) {
    const target = new URL(req.url, api);
    const headers = { ...req.headers, host: target.host, 'x-forwarded-for': req.socket.remoteAddress };
    delete headers.connection;
    const out = http.request(target, { method: req.method, headers }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
    });
    out.on('error', () => {
        if (res.headersSent) {
            res.destroy();
            return;
        }
        sendText(res, 502, 'The game services cannot be reached', { 'Cache-Control': 'no-store' });
    });
    req.pipe(out);
}

async function handle(realRoot, req, res, { api, metas }) {
    const requested = req.url ?? '';
    const pathOnly = requested.split(/[?#]/)[0];
    if (api && isApi(pathOnly)) {
        proxy(api, req, res);
        return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
        sendText(res, 405, 'Method not allowed', { Allow: 'GET, HEAD' });
        return;
    }
    const url = req.url ?? '';
    const queryAt = url.search(/[?#]/);
    const rawPath = queryAt < 0 ? url : url.slice(0, queryAt);
    const segments = pathSegments(rawPath);
    if (segments === null) {
        sendText(res, 404, 'Not found');
        return;
    }
    let found = await resolveInside(realRoot, path.join(realRoot, ...segments));
    if (found?.stat.isDirectory()) {
        if (!rawPath.endsWith('/')) {
            // Relative links in the folder's page need the slash; built from the decoded
            // segments so that `//host` cannot turn into a redirect elsewhere.
            const location = `/${segments.map(encodeURIComponent).join('/')}/`;
            sendText(res, 301, 'Moved permanently', {
                Location: location + (queryAt < 0 ? '' : url.slice(queryAt)),
            });
            return;
        }
        found = await resolveInside(realRoot, path.join(found.real, 'index.html'));
    }
    if (!found?.stat.isFile()) {
        sendText(res, 404, 'Not found');
        return;
    }

    const { real, stat } = found;
    const ext = path.extname(real).toLowerCase();
    if (metas && path.basename(real) === 'index.html' && path.dirname(real) === realRoot) {
        await sendPage(real, stat, req, res, metas);
        return;
    }
    const compressible = !UNCOMPRESSED.has(ext);
    const encoding = compressible ? chooseEncoding(req.headers['accept-encoding']) : null;
    const base = `${stat.size.toString(16)}-${Math.round(stat.mtimeMs * 1000).toString(16)}`;
    const etag = `"${base}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
        'Content-Type': TYPES[ext] ?? DEFAULT_TYPE,
        'X-Content-Type-Options': 'nosniff',
        // Always revalidate, so a new build's page and service worker are seen at once.
        'Cache-Control': 'no-cache',
        ETag: etag,
    };
    if (compressible) headers.Vary = 'Accept-Encoding';

    if (etagMatches(req.headers['if-none-match'], etag)) {
        res.writeHead(304, headers);
        res.end();
        return;
    }
    if (encoding) {
        const body = await compressed(real, stat, encoding);
        res.writeHead(200, { ...headers, 'Content-Encoding': encoding, 'Content-Length': body.length });
        res.end(req.method === 'HEAD' ? undefined : body);
        return;
    }
    res.writeHead(200, { ...headers, 'Content-Length': stat.size });
    if (req.method === 'HEAD') {
        res.end();
        return;
    }
    // The file is closed however the download ends: sent, failed, or the client gone midway
    // (a plain pipe would keep it open for ever, one descriptor an aborted download).
    pipeline(fs.createReadStream(real), res, () => {});
}

function urlOf(address) {
    const host = address.family === 'IPv6' ? `[${address.address}]` : address.address;
    return `http://${host}:${address.port}/`;
}

// Starts serving `root` (and passing the game services' requests on to `api`, an http:// address,
// when given; with `testSwitches`, the page honours its address's test switches); resolves once
// listening, with the real URL and a close() that ends open connections too.
export async function serve({ root, port = 8080, host = '127.0.0.1', api = null,
                              testSwitches = false }) {
    if (api && !/^http:\/\/[^/]+\/?$/.test(api)) throw new Error(`serve: not a server's address: ${api}`);
    if (!root) throw new Error('serve: a root folder is required');
    const realRoot = await fsp.realpath(root);
    if (!(await fsp.stat(realRoot)).isDirectory()) throw new Error(`serve: not a folder: ${root}`);
    const served = { api, metas: pageMetas({ api, testSwitches }) };

    const server = http.createServer((req, res) => {
        handle(realRoot, req, res, served).catch((error) => {
            if (res.headersSent) {
                res.destroy();
                return;
            }
            console.error(`serve: ${req.url}: ${error.message}`);
            sendText(res, 500, 'Internal server error');
        });
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
            server.off('error', reject);
            resolve();
        });
    });
    const close = () => new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
    });
    // Bytes on the wire, headers and all, of every answer sent so far.
    const sockets = new Set();
    server.on('connection', (socket) => sockets.add(socket));
    const bytesSent = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0);
    return { server, url: urlOf(server.address()), close, bytesSent };
}

async function main() {
    let options;
    try {
        ({ values: options } = parseArgs({
            options: {
                root: { type: 'string' },
                port: { type: 'string', default: '8080' },
                host: { type: 'string', default: '127.0.0.1' },
                api: { type: 'string' },
                'test-switches': { type: 'boolean', default: false },
            },
        }));
    } catch (error) {
        console.error(`serve: ${error.message}`);
        process.exit(2);
    }
    const port = Number(options.port);
    if (!options.root || !Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('usage: serve.mjs --root DIR [--port N (default 8080, 0 for any free)]'
            + ' [--host ADDR (default 127.0.0.1)] [--api http://HOST:PORT (the game services)]'
            + ' [--test-switches (the page honours ?seed=, ?level=, ?ads=, ?ad-seconds=)]');
        process.exit(2);
    }
    let served;
    try {
        served = await serve({ root: options.root, port, host: options.host, api: options.api,
                               testSwitches: options['test-switches'] });
    } catch (error) {
        console.error(`serve: ${error.message}`);
        process.exit(1);
    }
    console.log(`Ivorela is served at ${served.url}`);
    const stop = () => served.close().then(() => process.exit(0));
    process.once('SIGTERM', stop);
    process.once('SIGINT', stop);
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    await main();
}
