// Tests of the web build's static file server (scripts/lib/serve.mjs), in-process and as a
// script, over raw HTTP so that request paths reach it exactly as written.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { serve } from '../../scripts/lib/serve.mjs';

const SCRIPT = fileURLToPath(new URL('../../scripts/lib/serve.mjs', import.meta.url));
const SECRET = 'outside-the-root secret';

// Root files; a long, repetitive script so that compression visibly changes the body.
const FILES = {
    'index.html': '<!doctype html><title>Ivorela</title>\n',
    'ivorela.js': 'console.log("a frame");\n'.repeat(200),
    'ivorela.wasm': '\0asm\x01\0\0\0',
    'ivorela.data': 'level data',
    'manifest.webmanifest': '{"name": "Ivorela"}\n',
    'settings.json': '{}\n',
    'icons/icon-192.png': '\x89PNG\r\n\x1a\n'.repeat(50),
    'icons/ivorela.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>\n',
    'style.css': 'body { margin: 0; }\n',
    'notes.txt': 'notes\n',
    'blob.bin': 'bytes',
    'sub/index.html': '<p>sub</p>\n',
    'evil.example/index.html': '<p>a folder with a host-like name</p>\n',
    '.hidden': SECRET,
    '.git/config': SECRET,
};

let tmp;
let root;
let served;

before(async () => {
    tmp = await fs.mkdtemp(path.join(os.tmpdir(), 'ivorela-serve-'));
    root = path.join(tmp, 'root');
    for (const [name, text] of Object.entries(FILES)) {
        await fs.mkdir(path.dirname(path.join(root, name)), { recursive: true });
        await fs.writeFile(path.join(root, name), text, 'latin1');
    }
    await fs.writeFile(path.join(tmp, 'secret.txt'), SECRET);
    await fs.mkdir(path.join(tmp, 'outside'));
    await fs.writeFile(path.join(tmp, 'outside', 'secret.txt'), SECRET);
    await fs.symlink(path.join(tmp, 'secret.txt'), path.join(root, 'link-out.txt'));
    await fs.symlink(path.join(tmp, 'outside'), path.join(root, 'link-dir'));
    await fs.symlink('.hidden', path.join(root, 'link-hidden.txt'));
    await fs.symlink('ivorela.js', path.join(root, 'link-in.js'));
    served = await serve({ root, port: 0 });
});

after(async () => {
    await served?.close();
    if (tmp) await fs.rm(tmp, { recursive: true, force: true });
});

// One raw request: the path goes on the wire untouched (no normalising of `..` or escapes).
function request(urlPath, { method = 'GET', headers = {}, base = served.url, body } = {}) {
    const { hostname, port } = new URL(base);
    return new Promise((resolve, reject) => {
        const req = http.request({ hostname, port, path: urlPath, method, headers, agent: false }, (res) => {
            const chunks = [];
            res.on('data', (chunk) => chunks.push(chunk));
            res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
            res.on('error', reject);
        });
        req.on('error', reject);
        req.end(body);
    });
}

function decoded(res) {
    switch (res.headers['content-encoding']) {
        case 'gzip': return zlib.gunzipSync(res.body);
        case 'br': return zlib.brotliDecompressSync(res.body);
        case undefined: return res.body;
        default: throw new Error(`unexpected encoding ${res.headers['content-encoding']}`);
    }
}

const fileBytes = (name) => Buffer.from(FILES[name], 'latin1');

describe('content', () => {
    test('each kind of file has its content type, nosniff and revalidation', async () => {
        const cases = [
            ['/index.html', 'text/html; charset=utf-8'],
            ['/ivorela.js', 'text/javascript'],
            ['/ivorela.wasm', 'application/wasm'],
            ['/ivorela.data', 'application/octet-stream'],
            ['/manifest.webmanifest', 'application/manifest+json'],
            ['/settings.json', 'application/json'],
            ['/icons/icon-192.png', 'image/png'],
            ['/icons/ivorela.svg', 'image/svg+xml'],
            ['/style.css', 'text/css'],
            ['/notes.txt', 'text/plain'],
            ['/blob.bin', 'application/octet-stream'],
        ];
        for (const [urlPath, type] of cases) {
            const res = await request(urlPath);
            assert.equal(res.status, 200, urlPath);
            assert.equal(res.headers['content-type'], type, urlPath);
            assert.equal(res.headers['x-content-type-options'], 'nosniff', urlPath);
            assert.equal(res.headers['cache-control'], 'no-cache', urlPath);
            assert.deepEqual(decoded(res), fileBytes(urlPath.slice(1)), urlPath);
        }
    });

    test('the encoding follows Accept-Encoding, with a body that decodes to the file', async () => {
        const cases = [
            [undefined, undefined],
            ['identity', undefined],
            ['gzip', 'gzip'],
            ['deflate, gzip', 'gzip'],
            ['gzip, br', 'br'],
            ['br;q=0, gzip', 'gzip'],
            ['gzip;q=0', undefined],
            ['*', 'br'],
            ['*;q=0', undefined],
        ];
        for (const [accept, encoding] of cases) {
            const headers = accept === undefined ? {} : { 'accept-encoding': accept };
            const res = await request('/ivorela.js', { headers });
            assert.equal(res.headers['content-encoding'], encoding, `Accept-Encoding: ${accept}`);
            assert.equal(res.headers.vary, 'Accept-Encoding');
            assert.equal(Number(res.headers['content-length']), res.body.length);
            assert.deepEqual(decoded(res), fileBytes('ivorela.js'));
            if (encoding) assert.ok(res.body.length < fileBytes('ivorela.js').length);
        }
    });

    test('PNG is sent as it is even when compression is accepted', async () => {
        const res = await request('/icons/icon-192.png', { headers: { 'accept-encoding': 'gzip, br' } });
        assert.equal(res.headers['content-encoding'], undefined);
        assert.deepEqual(res.body, fileBytes('icons/icon-192.png'));
    });

    test('HEAD has the headers of GET and no body', async () => {
        for (const accept of ['gzip', 'identity']) {
            const headers = { 'accept-encoding': accept };
            const get = await request('/ivorela.js', { headers });
            const head = await request('/ivorela.js', { method: 'HEAD', headers });
            assert.equal(head.status, 200);
            assert.equal(head.body.length, 0);
            for (const name of ['content-type', 'content-length', 'content-encoding', 'etag']) {
                assert.equal(head.headers[name], get.headers[name], `${accept}: ${name}`);
            }
        }
    });

    test('methods other than GET and HEAD get 405 with Allow', async () => {
        for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
            const res = await request('/index.html', { method });
            assert.equal(res.status, 405, method);
            assert.equal(res.headers.allow, 'GET, HEAD', method);
        }
    });
});

describe('paths', () => {
    test('folders give their index.html; a folder without its slash is redirected', async () => {
        const cases = [
            ['/', 'index.html'],
            ['/?v=2', 'index.html'],
            ['/sub/', 'sub/index.html'],
            ['/link-in.js', 'ivorela.js'],
            ['/ivorela.js?cache=bust', 'ivorela.js'],
        ];
        for (const [urlPath, file] of cases) {
            const res = await request(urlPath);
            assert.equal(res.status, 200, urlPath);
            assert.deepEqual(res.body, fileBytes(file), urlPath);
        }
        const redirects = [
            ['/sub', '/sub/'],
            ['/sub?x=1', '/sub/?x=1'],
            // A doubled slash must stay a path on this server, not become `//host`.
            ['//evil.example', '/evil.example/'],
        ];
        for (const [urlPath, location] of redirects) {
            const res = await request(urlPath);
            assert.equal(res.status, 301, urlPath);
            assert.equal(res.headers.location, location, urlPath);
        }
    });

    test('paths outside the root, dot-files and malformed paths are refused', async () => {
        const refused = [
            '/../secret.txt',
            '/sub/../../secret.txt',
            '/%2e%2e/secret.txt',
            '/.%2e/secret.txt',
            '/..%2fsecret.txt',
            '/%2e%2e%2fsecret.txt',
            '/sub/%2e%2e%2f%2e%2e%2fsecret.txt',
            '/..%5csecret.txt',
            '/link-out.txt',
            '/link-dir/secret.txt',
            '/link-dir/',
            '/.hidden',
            '/%2ehidden',
            '/.git/config',
            '/link-hidden.txt',
            '/sub%2findex.html',
            '/index.html%00',
            '/index.html%00.png',
            '/%E0%A4%A',
            '/missing.js',
            'ivorela.js',
        ];
        for (const urlPath of refused) {
            const res = await request(urlPath);
            assert.ok([400, 403, 404].includes(res.status), `${urlPath}: status ${res.status}`);
            assert.ok(!res.body.toString('latin1').includes(SECRET), `${urlPath}: leaked the file`);
        }
    });
});

describe('aborted downloads', () => {
    // Abandoned after its first bytes: the rest waits on a full socket, its file still open.
    function abortedDownload(urlPath) {
        const { hostname, port } = new URL(served.url);
        return new Promise((resolve, reject) => {
            const req = http.get({ hostname, port, path: urlPath, agent: false }, (res) => {
                res.once('data', () => {
                    req.destroy();
                    resolve();
                });
            });
            req.on('error', (error) => (req.destroyed ? resolve() : reject(error)));
        });
    }
    const openDescriptors = () => fs.readdir('/proc/self/fd').then((names) => names.length);

    test('each one closes its file: 300 leave no descriptor open', async () => {
        // Large enough that the server is still sending when the client goes; PNG is always
        // sent as it is, without compression.
        await fs.writeFile(path.join(root, 'large.png'), Buffer.alloc(8 * 1024 * 1024, 7));
        const before = await openDescriptors();
        for (let round = 0; round < 15; ++round) {
            await Promise.all(Array.from({ length: 20 }, () => abortedDownload('/large.png')));
        }
        // The server sees each close a moment later.
        let open = await openDescriptors();
        for (let waited = 0; open > before + 10 && waited < 5000; waited += 50) {
            await new Promise((resolve) => setTimeout(resolve, 50));
            open = await openDescriptors();
        }
        assert.ok(open <= before + 10, `${open - before} descriptors left open by 300 aborted downloads`);
        // And it still serves.
        assert.equal((await request('/index.html')).status, 200);
    });
});

describe('revalidation', () => {
    test('a matching If-None-Match gives 304; each encoding has its own ETag', async () => {
        const plain = await request('/ivorela.js');
        const gzipped = await request('/ivorela.js', { headers: { 'accept-encoding': 'gzip' } });
        assert.match(plain.headers.etag, /^"[^"]+"$/);
        assert.notEqual(plain.headers.etag, gzipped.headers.etag);

        const cases = [
            [{ 'if-none-match': plain.headers.etag }, 304],
            [{ 'if-none-match': `"other", W/${plain.headers.etag}` }, 304],
            [{ 'if-none-match': '*' }, 304],
            [{ 'if-none-match': '"other"' }, 200],
            [{ 'if-none-match': gzipped.headers.etag }, 200],
            [{ 'if-none-match': gzipped.headers.etag, 'accept-encoding': 'gzip' }, 304],
        ];
        for (const [headers, status] of cases) {
            const res = await request('/ivorela.js', { headers });
            assert.equal(res.status, status, JSON.stringify(headers));
            if (status === 304) {
                assert.equal(res.body.length, 0);
                assert.equal(res.headers['cache-control'], 'no-cache');
            }
        }
    });

    test('a changed file gets a new ETag and a freshly compressed body', async () => {
        const file = path.join(root, 'changing.js');
        await fs.writeFile(file, 'let first = 1;\n');
        await fs.utimes(file, 1_000_000, 1_000_000);
        const headers = { 'accept-encoding': 'gzip' };
        const before = await request('/changing.js', { headers });
        assert.equal(decoded(before).toString(), 'let first = 1;\n');

        await fs.writeFile(file, 'let second = 2;\n');
        await fs.utimes(file, 2_000_000, 2_000_000);
        const after = await request('/changing.js', { headers: { ...headers, 'if-none-match': before.headers.etag } });
        assert.equal(after.status, 200);
        assert.notEqual(after.headers.etag, before.headers.etag);
        assert.equal(decoded(after).toString(), 'let second = 2;\n');
    });

    test('the build\'s brotli copy is sent for br while it is as new as its file', async () => {
        const file = path.join(root, 'built.js');
        const text = 'let built = 1;\n'.repeat(50);
        await fs.writeFile(file, text);
        await fs.utimes(file, 1_000_000, 1_000_000);
        // Told apart from the server's own compression by its quality: a marker comment more.
        const copy = zlib.brotliCompressSync(`${text}// the build's copy\n`);
        await fs.writeFile(`${file}.br`, copy);
        await fs.utimes(`${file}.br`, 1_000_000, 1_000_000);
        const br = { 'accept-encoding': 'br' };
        const fresh = await request('/built.js', { headers: br });
        assert.equal(fresh.headers['content-encoding'], 'br');
        assert.equal(Number(fresh.headers['content-length']), copy.length);
        assert.deepEqual(fresh.body, copy);
        const gzipped = await request('/built.js', { headers: { 'accept-encoding': 'gzip' } });
        assert.equal(decoded(gzipped).toString(), text);

        // A newer file with an older copy beside it: the copy is another build's, not sent.
        await fs.utimes(file, 2_000_000, 2_000_000);
        const stale = await request('/built.js', { headers: br });
        assert.equal(stale.headers['content-encoding'], 'br');
        assert.equal(decoded(stale).toString(), text);
    });
});

describe('beside the game services', () => {
    let api;
    let beside;
    before(async () => {
        // A stand-in for the services that says what reached it.
        api = http.createServer((req, res) => {
            const chunks = [];
            req.on('data', (c) => chunks.push(c));
            req.on('end', () => {
                const said = JSON.stringify({
                    method: req.method, url: req.url, forwarded: req.headers['x-forwarded-for'],
                    body: Buffer.concat(chunks).toString(),
                });
                res.writeHead(201, { 'Content-Type': 'application/json' });
                res.end(said);
            });
        });
        await new Promise((resolve) => api.listen(0, '127.0.0.1', resolve));
        beside = await serve({ root, port: 0, api: `http://127.0.0.1:${api.address().port}` });
    });
    after(async () => {
        await beside?.close();
        await new Promise((resolve) => api?.close(resolve));
    });

    test('its requests go on as they came, with the client\'s own address', async () => {
        const res = await request('/v1/players?x=1', {
            method: 'POST', base: beside.url, body: '{"name":"Ada"}',
            headers: { 'X-Forwarded-For': '203.0.113.9', 'Content-Length': 14 },
        });
        assert.equal(res.status, 201);
        const said = JSON.parse(res.body);
        assert.equal(said.method, 'POST');
        assert.equal(said.url, '/v1/players?x=1');
        assert.equal(said.forwarded, '127.0.0.1');  // not what the client wrote
        assert.equal(said.body, '{"name":"Ada"}');
        assert.equal(JSON.parse((await request('/healthz', { base: beside.url })).body).url, '/healthz');
        // Anything else is a file, as before.
        assert.equal((await request('/v1x', { base: beside.url })).status, 404);
        assert.equal((await request('/ivorela.js', { base: beside.url })).status, 200);
    });

    test('the page says it plays online; without the services it does not', async () => {
        for (const at of ['/', '/index.html']) {
            const page = decoded(await request(at, { base: beside.url })).toString();
            assert.ok(page.includes('<meta name="ivorela-online" content="same-origin">'), page);
        }
        assert.ok(!decoded(await request('/sub/', { base: beside.url })).toString().includes('ivorela-online'));
        assert.ok(!decoded(await request('/')).toString().includes('ivorela-online'));
        assert.equal((await request('/v1/players', { method: 'POST' })).status, 405);
    });

    test('services that cannot be reached are a 502', async () => {
        const port = api.address().port;
        const gone = await serve({ root, port: 0, api: `http://127.0.0.1:${port + 1 === 65536 ? 1 : port + 1}` });
        try {
            assert.equal((await request('/healthz', { base: gone.url })).status, 502);
        } finally {
            await gone.close();
        }
    });
});

describe('listening', () => {
    test('the default host is the loopback address', () => {
        assert.equal(served.server.address().address, '127.0.0.1');
        assert.match(served.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    });

    test('as a script it prints its address, serves, and stops cleanly on SIGTERM', async () => {
        const child = spawn(process.execPath, [SCRIPT, '--root', root, '--port', '0'], {
            stdio: ['ignore', 'pipe', 'inherit'],
        });
        const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
        try {
            const line = await new Promise((resolve, reject) => {
                let out = '';
                child.stdout.on('data', (chunk) => {
                    out += chunk;
                    if (out.includes('\n')) resolve(out.split('\n')[0]);
                });
                child.on('exit', () => reject(new Error(`exited before serving: ${out}`)));
            });
            const match = line.match(/^Ivorela is served at (http:\/\/127\.0\.0\.1:(\d+)\/)$/);
            assert.ok(match, line);
            assert.notEqual(Number(match[2]), 0);
            const res = await request('/', { base: match[1] });
            assert.deepEqual(res.body, fileBytes('index.html'));
        } finally {
            child.kill('SIGTERM');
        }
        assert.deepEqual(await exited, { code: 0, signal: null });
    });

    test('as a script it refuses to start without a root', async () => {
        const child = spawn(process.execPath, [SCRIPT, '--port', '0'], { stdio: 'ignore' });
        const code = await new Promise((resolve) => child.on('exit', resolve));
        assert.equal(code, 2);
    });
});
