// The web build's figures: the first visit's bytes on the wire, the first picture, frame times
// at 1x and 4x CPU throttling, the first touch's frame, and the headless demo under node.
//   node bench/web_figures.mjs [--web build/web] [--native build/release]
// Needs the web build (and the release one for the demo) and the browser tests' packages
// (tests/e2e: npm ci). Prints its progress on stderr and one line of JSON on stdout, which
// bench/figures writes into bench/README.md.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return path.resolve(root, i > 0 ? process.argv[i + 1] : fallback);
};
const webBuild = arg('--web', 'build/web');
const nativeBuild = arg('--native', 'build/release');
// Read by the phone's module when it loads: which page it serves.
process.env.IVORELA_WEB_DIR = path.join(webBuild, 'web');
const { openGame, startPhone, steerFor } = await import('../tests/e2e/phone.mjs');
const { longestFrameAfterFirstPicture } = await import('./first_touch.mjs');

const say = (text) => console.error(`web figures: ${text}`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[
    Math.min(values.length - 1, Math.floor(values.length * p))];
const kb = (bytes) => Math.round(bytes / 102.4) / 10;

// A fresh phone whose CPU runs `rate` times slower, with every animation frame's time kept
// (window.ivorelaFrameTimes) and every task that held the page's thread for 50 ms or more
// (window.ivorelaLongTasks: start and length), from before the page's first script runs.
function throttled(rate) {
    return async (page) => {
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate });
        page.ivorelaThrottle = cdp;  // the setting lasts as long as its session
        await page.addInitScript(() => {
            const times = window.ivorelaFrameTimes = [];
            const tick = (t) => { times.push(t); requestAnimationFrame(tick); };
            requestAnimationFrame(tick);
            const tasks = window.ivorelaLongTasks = [];
            new PerformanceObserver((list) => {
                for (const e of list.getEntries()) tasks.push([e.startTime, e.duration]);
            }).observe({ type: 'longtask', buffered: true });
        });
    };
}

// Every byte the server sent for a player's first visit, headers too, until the service worker
// has kept the build; and each file's body.
async function firstVisit() {
    const rig = await startPhone({ asPlayer: true });
    try {
        const files = {};
        rig.server.server.on('request', (req, res) => {
            const file = req.url.split('?')[0].replace(/^\//, '') || 'index.html';
            const count = (chunk) => {
                if (chunk && typeof chunk !== 'function') {
                    files[file] = (files[file] ?? 0) + Buffer.byteLength(chunk);
                }
            };
            const { write, end } = res;
            res.write = (chunk, ...rest) => { count(chunk); return write.call(res, chunk, ...rest); };
            res.end = (chunk, ...rest) => { count(chunk); return end.call(res, chunk, ...rest); };
        });
        const game = await openGame(rig, '');
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.ready;
            return Boolean(registration.active && navigator.serviceWorker.controller);
        }, null, { timeout: 15000 });
        const bytes = rig.server.bytesSent();
        await game.context.close();
        return { bytes, files };
    } finally {
        await rig.close();
    }
}

// Navigation start to the page's first drawn frame, median of five fresh phones.
async function firstPicture(rig, rate) {
    const times = [];
    for (let i = 0; i < 5; ++i) {
        const game = await openGame(rig, '', { prepare: throttled(rate) });
        times.push(await game.page.evaluate(() =>
            performance.getEntriesByName('ivorela-first-frame')[0]?.startTime ?? NaN));
        await game.context.close();
    }
    return median(times);
}

// Level 1 from its first touch, steered at the next tile for ten seconds: the page's own cost
// of each frame (game and renderer; the latest 600); in the three seconds after that first
// touch, the longest task on the page's thread (0 when none reached 50 ms, the shortest the
// browser reports) and the longest time between two animation frames.
async function levelFrames(rig, rate) {
    const game = await openGame(rig, '?seed=1&level=1', { prepare: throttled(rate) });
    const touched = await game.page.evaluate(() => performance.now());
    await steerFor(game, 10000);
    await game.up();
    const { costs, times, tasks, size } = await game.page.evaluate(() => ({
        costs: Module.ivorelaFrameMs.slice(),
        times: window.ivorelaFrameTimes.slice(),
        tasks: window.ivorelaLongTasks.slice(),
        size: [Module.canvas.width, Module.canvas.height],
    }));
    await game.context.close();
    let longest = 0;
    for (let i = 1; i < times.length; ++i) {
        if (times[i] > touched && times[i - 1] < touched + 3000) {
            longest = Math.max(longest, times[i] - times[i - 1]);
        }
    }
    const during = tasks.filter(([start, length]) => start + length > touched &&
                                start < touched + 3000);
    return { median: median(costs), p90: percentile(costs, 0.9), frames: costs.length, size,
             firstTouch: longest, firstTouchTask: Math.max(0, ...during.map(([, l]) => l)) };
}

// The demo plays level 1 to its result screen, taking every relive (12,644 frames at seed 1).
// Each side's start-up (the same command with --help) is taken off, so the figure compares the
// game's own work, not node's start against a native program's. Median of five.
function demoSeconds(command, args) {
    const runs = [];
    for (let i = 0; i < 5; ++i) {
        const began = process.hrtime.bigint();
        execFileSync(command, args, { stdio: 'ignore' });
        runs.push(Number(process.hrtime.bigint() - began) / 1e9);
    }
    return median(runs);
}

function demo() {
    const nativeExe = path.join(nativeBuild, 'src/ivorela');
    if (!fs.existsSync(nativeExe)) return null;
    const args = ['--demo', '--seed', '1', '--frames', '200000', '--relive'];
    const nodeArgs = ['--no-experimental-fetch', path.join(webBuild, 'src/ivorela.js')];
    const native = demoSeconds(nativeExe, args) - demoSeconds(nativeExe, ['--help']);
    const node = demoSeconds('node', [...nodeArgs, ...args]) -
                 demoSeconds('node', [...nodeArgs, '--help']);
    return { nativeMs: native * 1000, nodeMs: node * 1000 };
}

function emscripten() {
    try {
        return execFileSync('emcc', ['--version']).toString().split('\n')[0]
            .replace(/.*\) /, '').replace(/ \(.*$/, '').trim();
    } catch {
        return 'unknown';
    }
}

say('the first visit');
const visit = await firstVisit();
say(`the first visit: ${kb(visit.bytes)} KB on the wire`);
const rig = await startPhone();
const figures = { visit, picture: {}, level: {} };
try {
    figures.chromium = rig.browser.version();
    for (const rate of [1, 4]) {
        say(`the first picture at ${rate}x throttling`);
        figures.picture[rate] = await firstPicture(rig, rate);
        say(`level 1's frames at ${rate}x throttling`);
        figures.level[rate] = await levelFrames(rig, rate);
    }
    say('the longest frame after the first picture at 4x throttling');
    const after = await longestFrameAfterFirstPicture(rig, { throttle: 4, visits: 5 });
    figures.afterPicture = { longestMs: after.longestMs, visits: after.visits };
} finally {
    await rig.close();
}
say('the headless demo, native and under node');
figures.demo = demo();
figures.node = process.version;
figures.emscripten = emscripten();
figures.day = new Date().toISOString().slice(0, 10);
console.log(JSON.stringify(figures));
