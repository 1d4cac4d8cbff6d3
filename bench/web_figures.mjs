// The web build's size and speed figures: the whole first download gzipped, the first frame
// after navigation, a level frame's CPU time in the page at 1080 x 1920 device pixels on
// software WebGL, and the headless demo under node against the native one.
//   node bench/web_figures.mjs [--web build/web] [--native build/release]
// Needs the web and release presets built and the browser tests' packages installed
// (tests/e2e: npm ci). Prints one line per figure; bench/README.md keeps them.
import { execFileSync } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openGame, startPhone } from '../tests/e2e/phone.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return path.resolve(root, i > 0 ? process.argv[i + 1] : fallback);
};
const webBuild = arg('--web', 'build/web');
const nativeBuild = arg('--native', 'build/release');

// Bytes on the wire for one file fetched as a browser would, gzip accepted.
function wireBytes(url) {
    return new Promise((resolve, reject) => {
        http.get(url, { headers: { 'accept-encoding': 'gzip' } }, (res) => {
            let bytes = 0;
            res.on('data', (chunk) => { bytes += chunk.length; });
            res.on('end', () => resolve({ bytes, encoding: res.headers['content-encoding'] }));
        }).on('error', reject);
    });
}

async function firstDownload(rig) {
    const files = ['', 'ivorela.js', 'ivorela.wasm', 'ivorela.data', 'manifest.webmanifest',
                   'icons/icon-192.png', 'icons/icon-512.png', 'sw.js'];
    let total = 0;
    for (const file of files) {
        const { bytes, encoding } = await wireBytes(rig.url + file);
        total += bytes;
        console.log(`  ${file || 'index.html'}: ${(bytes / 1024).toFixed(1)} KB` +
                    (encoding ? ` (${encoding})` : ''));
    }
    return total;
}

async function firstFrameMs(rig) {
    const times = [];
    for (let i = 0; i < 5; ++i) {
        const game = await openGame(rig, '?seed=1');
        times.push(await game.page.evaluate(() => {
            const mark = performance.getEntriesByName('ivorela-first-frame')[0];
            return mark ? mark.startTime : NaN;
        }));
        await game.context.close();
    }
    return times.sort((a, b) => a - b)[2];
}

// The median of the page's own frame costs over 600 frames of a running level, the finger
// held and steering at the next tile.
async function levelFrameMs(rig) {
    const game = await openGame(rig, '?seed=1&level=1');
    const start = await game.canvasPoint(0.5, 0.7);
    await game.down(start);
    const end = Date.now() + 20000;
    let frames = 0;
    while (Date.now() < end && frames < 700) {
        const x = await game.page.evaluate(() => Module.ivorelaInspect.nextTileX());
        await game.move({ x: start.x + (x ?? 0) * 100 / 1.5 + 0.5, y: start.y });
        frames = (await game.state()).frame;
        await game.page.waitForTimeout(30);
    }
    const costs = await game.page.evaluate(() => Module.ivorelaFrameMs.slice());
    const size = await game.page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    await game.context.close();
    costs.sort((a, b) => a - b);
    return { median: costs[Math.floor(costs.length / 2)],
             p90: costs[Math.floor(costs.length * 0.9)], size, frames: costs.length };
}

function demoSeconds(command, args) {
    const runs = [];
    for (let i = 0; i < 5; ++i) {
        const began = process.hrtime.bigint();
        execFileSync(command, args, { stdio: 'ignore' });
        runs.push(Number(process.hrtime.bigint() - began) / 1e9);
    }
    return runs.sort((a, b) => a - b)[2];
}

process.env.IVORELA_WEB_DIR = path.join(webBuild, 'web');
const rig = await startPhone();
try {
    console.log('first download:');
    const total = await firstDownload(rig);
    console.log(`first download, gzipped: ${(total / 1024).toFixed(0)} KB (target 600 KB)`);
    console.log(`first frame after navigation: ${(await firstFrameMs(rig)).toFixed(0)} ms ` +
                '(median of 5; target 1000 ms)');
    const level = await levelFrameMs(rig);
    console.log(`level frame CPU in the page at ${level.size.join(' x ')}: median ` +
                `${level.median.toFixed(2)} ms, 90th percentile ${level.p90.toFixed(2)} ms ` +
                `over ${level.frames} frames (target 4 ms)`);
} finally {
    await rig.close();
}
// The demo plays level 1 to its result screen, taking every relive (12,644 frames at seed 1).
// Each side's start-up (the same command with --help) is taken off, so the figure compares the
// game's own work, not node's start against a native program's.
const demo = ['--demo', '--seed', '1', '--frames', '200000', '--relive'];
const nativeExe = path.join(nativeBuild, 'src/ivorela');
const nodeArgs = ['--no-experimental-fetch', path.join(webBuild, 'src/ivorela.js')];
const native = demoSeconds(nativeExe, demo) - demoSeconds(nativeExe, ['--help']);
const node = demoSeconds('node', [...nodeArgs, ...demo]) - demoSeconds('node', [...nodeArgs, '--help']);
console.log(`headless demo beyond start-up: native ${(native * 1000).toFixed(0)} ms, node ` +
            `${(node * 1000).toFixed(0)} ms, ${(node / native).toFixed(1)}x (target 3x)`);
