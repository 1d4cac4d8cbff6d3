// The three browser engines the game is played in, behind one small tab: Chromium through
// playwright-core, Gecko (Debian's firefox-esr) through puppeteer-core over WebDriver BiDi, and
// WebKit (Debian's WebKitGTK MiniBrowser) through selenium-webdriver and WebKitWebDriver. Each
// is the browser as installed, in a window on a display (a virtual one started here when there
// is none), with the mouse as the finger.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { chromiumArgs, chromiumPath, shotDir } from './phone.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];

const firefoxBinary = process.env.IVORELA_FIREFOX || '/usr/bin/firefox-esr';
const webkitBinary = process.env.IVORELA_MINIBROWSER ||
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const webkitDriver = process.env.IVORELA_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';

// Why an engine cannot run here, or null when it can.
export function missingEngine(name) {
    const need = { chromium: null, firefox: firefoxBinary, webkit: webkitBinary }[name];
    if (name === 'webkit' && !fs.existsSync(webkitDriver)) return `no ${webkitDriver}`;
    return need && !fs.existsSync(need) ? `no ${need}` : null;
}

export function freePort() {
    return new Promise((resolve) => {
        const probe = net.createServer().listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Firefox draws WebGL 2 only in a window, and WebKitGTK has no headless mode: both need a
// display. The one set, else a virtual one for as long as the tests run.
let display = null;
export function ensureDisplay() {
    if (process.env.DISPLAY) return Promise.resolve();
    display ??= new Promise((resolve, reject) => {
        const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24',
                                    '-nolisten', 'tcp'],
                           { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
        xvfb.on('error', reject);
        process.once('exit', () => xvfb.kill());
        let text = '';
        xvfb.stdio[3].on('data', (chunk) => {
            text += chunk;
            if (!text.includes('\n')) return;
            xvfb.stdio[3].destroy();
            xvfb.unref();
            process.env.DISPLAY = `:${text.trim()}`;
            resolve();
        });
    });
    return display;
}

// One engine's browser; open() gives a tab at an address.
export async function launchEngine(name, { width = 360, height = 640 } = {}) {
    await ensureDisplay();
    if (name === 'chromium') return launchChromium(width, height);
    if (name === 'firefox') return launchFirefox(width, height);
    if (name === 'webkit') return launchWebkit(width, height);
    throw new Error(`no engine ${name}`);
}

// A tab over a page that playwright or puppeteer drives: the two speak alike.
function pageTab(name, page, context) {
    return new Tab(name, {
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        mouse: (kind, at) => (kind === 'move' ? page.mouse.move(at.x, at.y) : page.mouse[kind]()),
        reload: () => page.reload(),
        screenshot: (file) => page.screenshot({ path: file }),
        close: () => context.close(),
    });
}

async function launchChromium(width, height) {
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs });
    return {
        name: 'chromium',
        async open(url) {
            const context = await browser.newContext({ viewport: { width, height } });
            const page = await context.newPage();
            await page.goto(url);
            return pageTab('chromium', page, context);
        },
        close: () => browser.close(),
    };
}

async function launchFirefox(width, height) {
    const { default: puppeteer } = await import('puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox', executablePath: firefoxBinary, headless: false,
        args: [`--width=${width + 40}`, `--height=${height + 160}`],
        // No calls home from a closed machine.
        extraPrefsFirefox: { 'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false,
                             'datareporting.policy.dataSubmissionEnabled': false },
    });
    return {
        name: 'firefox',
        async open(url) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setViewport({ width, height });
            await page.goto(url);
            return pageTab('firefox', page, context);
        },
        close: () => browser.close(),
    };
}

async function waitForPort(port, timeout = 10000) {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
        const open = await new Promise((resolve) => {
            const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
            socket.on('error', () => resolve(false));
        });
        if (open) return;
        await pause(50);
    }
    throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

async function launchWebkit(width, height) {
    const { Builder, Origin } = await import('selenium-webdriver');
    const port = await freePort();
    const driverProcess = spawn(webkitDriver, [`--port=${port}`], { stdio: 'ignore' });
    await waitForPort(port);
    const tabs = [];
    return {
        name: 'webkit',
        // WebKitWebDriver drives one MiniBrowser a session: each tab is a browser of its own,
        // with its own storage.
        async open(url) {
            const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
                .withCapabilities({
                    browserName: 'MiniBrowser',
                    'webkitgtk:browserOptions': { binary: webkitBinary, args: ['--automation'] },
                }).build();
            tabs.push(driver);
            await driver.manage().window().setRect({ width, height });
            await driver.get(url);
            const act = (build) => build(driver.actions({ async: true })).perform();
            return new Tab('webkit', {
                evaluate: (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg),
                mouse: (kind, at) => act((a) => (kind === 'move'
                    ? a.move({ x: Math.round(at.x), y: Math.round(at.y), origin: Origin.VIEWPORT })
                    : kind === 'down' ? a.press() : a.release())),
                reload: () => driver.navigate().refresh(),
                screenshot: async (file) => fs.writeFileSync(
                    file, Buffer.from(await driver.takeScreenshot(), 'base64')),
                close: () => driver.quit(),
            });
        },
        async close() {
            for (const driver of tabs) await driver.quit().catch(() => {});
            driverProcess.kill();
        },
    };
}

// A tab with the game's page, the same in every engine: the game's state through its
// inspector, and the mouse as the finger, at CSS pixels of the page.
export class Tab {
    constructor(engine, ops) {
        this.engine = engine;
        this.ops = ops;
    }

    evaluate(fn, arg = null) { return this.ops.evaluate(fn, arg); }

    state() { return this.evaluate(() => Module.ivorelaInspect.state()); }

    // Polls the state until `test` holds; fails with the last state after `timeout` ms.
    async waitFor(what, test, timeout = 20000) {
        const end = Date.now() + timeout;
        let last = null;
        while (Date.now() < end) {
            last = await this.evaluate(() => (window.Module && Module.ivorelaInspect
                ? Module.ivorelaInspect.state() : null));
            if (last && test(last)) return last;
            await pause(50);
        }
        throw new Error(`${this.engine}: waited ${timeout} ms for ${what}; last state: ` +
                        JSON.stringify(last && { scene: last.scene, frame: last.frame,
                                                 run: last.run, timeScale: last.timeScale }));
    }

    waitForFrames(frames) { return this.waitFor(`${frames} frames`, (s) => s.frame >= frames); }

    async reload() {
        await this.ops.reload();
        return this.waitForFrames(2);
    }

    controlPoint(name) {
        return this.evaluate((n) => {
            const at = Module.ivorelaInspect.control(n);
            if (!at) return null;
            const r = Module.canvas.getBoundingClientRect();
            return { x: r.left + at[0], y: r.top + at[1] };
        }, name);
    }

    canvasPoint(fx, fy) {
        return this.evaluate(([x, y]) => {
            const r = Module.canvas.getBoundingClientRect();
            return { x: r.left + x * r.width, y: r.top + y * r.height };
        }, [fx, fy]);
    }

    async down(at) {
        await this.ops.mouse('move', at);
        await this.ops.mouse('down');
    }
    move(at) { return this.ops.mouse('move', at); }
    up() { return this.ops.mouse('up'); }

    async tap(name) {
        const at = await this.controlPoint(name);
        if (!at) throw new Error(`${this.engine}: no active control ${name}`);
        await this.down(at);
        await pause(60);
        await this.up();
    }

    async shot(name) {
        fs.mkdirSync(shotDir, { recursive: true });
        await this.ops.screenshot(path.join(shotDir, `${this.engine}-${name}.png`));
    }

    close() { return this.ops.close(); }
}
