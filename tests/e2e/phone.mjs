// The browser tests' phone: Debian's chromium driven by playwright-core as a 360 x 640 portrait
// phone with touch and a pixel ratio of 3, the web build served by our own server, and a real
// finger through the DevTools protocol.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../scripts/lib/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The built page: IVORELA_WEB_DIR, else the web preset's build folder.
export const webDir = path.resolve(process.env.IVORELA_WEB_DIR ||
                                   path.join(here, '../../build/web/web'));
export const built = fs.existsSync(path.join(webDir, 'ivorela.wasm'));
// Screenshots for a person to look at, beside the build.
export const shotDir = path.join(webDir, '..', 'browser-screens');

export const phone = { width: 360, height: 640, ratio: 3 };

// The finger's travel in CSS pixels for one unit of the ball's sideways move, at the default
// sensitivity: the same at every pixel ratio.
export function steeringPixelsPerUnit() {
    return 100 / 1.5;
}

// Chromium on PATH, or IVORELA_CHROMIUM.
export function chromiumPath() {
    if (process.env.IVORELA_CHROMIUM) return process.env.IVORELA_CHROMIUM;
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
        .toString().trim();
}

// Software WebGL 2 that keeps its context headless; no calls home from a closed machine.
export const chromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                             '--disable-background-networking', '--disable-component-update',
                             '--no-first-run', '--disable-sync'];

// With `api`, the page is served beside those game services, and plays online. The page honours
// its address's test switches (?seed=, ?level=, ...) unless it is served as a player gets it.
// `root` serves another copy of the build.
export async function startPhone({ api = null, asPlayer = false, root = webDir } = {}) {
    const server = await serve({ root, port: 0, host: '127.0.0.1', api, testSwitches: !asPlayer });
    const browser = await chromium.launch({
        executablePath: chromiumPath(),
        args: chromiumArgs,
    });
    fs.mkdirSync(shotDir, { recursive: true });
    return {
        server, browser, url: server.url,
        async close() {
            await browser.close();
            await server.close();
        },
    };
}

// A fresh phone (its own storage) with the game's page open at `query`.
export async function openGame(rig, query = '', { context, prepare } = {}) {
    const ctx = context || await rig.browser.newContext({
        viewport: { width: phone.width, height: phone.height },
        deviceScaleFactor: phone.ratio, hasTouch: true, isMobile: true,
    });
    const page = await ctx.newPage();
    const game = new Game(ctx, page);
    if (prepare) await prepare(page);
    await game.goto(rig.url + query);
    return game;
}

export class Game {
    constructor(context, page) {
        this.context = context;
        this.page = page;
        this.log = [];
        this.errors = [];
        page.on('console', (m) => this.log.push(m.text()));
        page.on('pageerror', (e) => this.errors.push(e.message));
    }

    async goto(url) {
        await this.page.goto(url);
        await this.waitForFrames(2);
        this.cdp = await this.context.newCDPSession(this.page);
    }

    async reload() {
        await this.page.reload();
        await this.waitForFrames(2);
        this.cdp = await this.context.newCDPSession(this.page);
    }

    // The game's state, as the scenario runner dumps it.
    state() { return this.page.evaluate(() => Module.ivorelaInspect.state()); }

    async waitForFrames(frames, timeout = 15000) {
        await this.page.waitForFunction((n) => {
            const inspect = window.Module && Module.ivorelaInspect;
            return inspect && inspect.state().frame >= n;
        }, frames, { timeout, polling: 50 });
    }

    // Polls the state until `test` holds; fails with the last state after `timeout` ms.
    async waitFor(what, test, timeout = 15000) {
        const end = Date.now() + timeout;
        let last;
        while (Date.now() < end) {
            last = await this.state();
            if (test(last)) return last;
            await this.page.waitForTimeout(50);
        }
        throw new Error(`waited ${timeout} ms for ${what}; last state: ` +
                        JSON.stringify({ scene: last.scene, frame: last.frame, run: last.run,
                                         alert: last.alert, timeScale: last.timeScale }));
    }

    // A control's centre in the page's CSS pixels.
    async controlPoint(name) {
        return this.page.evaluate((n) => {
            const at = Module.ivorelaInspect.control(n);
            if (!at) return null;
            const r = Module.canvas.getBoundingClientRect();
            return { x: r.left + at[0], y: r.top + at[1] };
        }, name);
    }

    // A point at fractions of the canvas, from its top-left.
    async canvasPoint(fx, fy) {
        return this.page.evaluate(([x, y]) => {
            const r = Module.canvas.getBoundingClientRect();
            return { x: r.left + x * r.width, y: r.top + y * r.height };
        }, [fx, fy]);
    }

    // The finger: each call is one DevTools touch event, which arrives once.
    async touch(type, point) {
        const touchPoints = point ? [{ x: point.x, y: point.y, id: 1, radiusX: 4, radiusY: 4 }]
                                  : [];
        await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    }
    down(point) { return this.touch('touchStart', point); }
    move(point) { return this.touch('touchMove', point); }
    up() { return this.touch('touchEnd'); }

    async tapPoint(point) {
        await this.down(point);
        await this.page.waitForTimeout(60);
        await this.up();
    }

    async tap(name) {
        const point = await this.controlPoint(name);
        if (!point) throw new Error(`no active control ${name}`);
        await this.tapPoint(point);
    }

    async shot(name) {
        await this.page.screenshot({ path: path.join(shotDir, `${name}.png`) });
    }

    storage(key) { return this.page.evaluate((k) => localStorage.getItem(k), key); }
}

// The finger down on the lane, in its lower third; the returned call drags it so the ball aims
// at the tile it comes down on next, as a player would.
async function holdOnLane(game) {
    const start = await game.canvasPoint(0.5, 0.7);
    await game.down(start);
    const perUnit = steeringPixelsPerUnit();
    return async () => {
        const x = await game.page.evaluate(() => Module.ivorelaInspect.nextTileX());
        await game.move({ x: start.x + (x === null ? 0 : x * perUnit) + 0.5, y: start.y });
    };
}

// The finger on the lane for `ms`, steered at the next tile, reading nothing else of the page
// between moves: a measurement's probes would be part of what it measures.
export async function steerFor(game, ms) {
    const aim = await holdOnLane(game);
    for (const end = Date.now() + ms; Date.now() < end;) {
        await aim();
        await game.page.waitForTimeout(30);
    }
}

// The finger on the lane, steered at the next tile until `until` holds of the state read
// between moves.
export async function steer(game, until, timeout = 20000) {
    const aim = await holdOnLane(game);
    const end = Date.now() + timeout;
    while (Date.now() < end) {
        await aim();
        const state = await game.state();
        if (until(state)) return state;
        await game.page.waitForTimeout(30);
    }
    throw new Error('the run did not reach what the test steered for');
}

// A run ended without steering: the finger goes down, the ball misses a tile, the relive offer
// is declined; the state at the result screen.
export async function missAndDecline(game) {
    await game.down(await game.canvasPoint(0.5, 0.7));
    await game.waitFor('the relive offer', (s) => s.run.isGameOver &&
                       s.objects.PreOutScreenCanvas?.active);
    await game.up();
    const decline = await game.state().then((s) => (s.objects.AdCOuntDownPanel?.active
        ? 'AdNoThanksBtn' : 'KeyNoThanksBtn'));
    await game.tap(decline);
    return game.waitFor('the result screen', (s) => s.objects.OutScreenCan?.active);
}
