// The game in each browser engine, Chromium, Gecko and WebKit, as installed here: the first
// picture, a tap that opens level 1, a drag that steers, and the store surviving a reload, with
// what each engine lacks said by name and the game's answer to it checked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from '../../scripts/lib/serve.mjs';
import { engineNames, launchEngine, missingEngine } from './engines.mjs';
import { built, steeringPixelsPerUnit, webDir } from './phone.mjs';

const seeded = '?seed=1&ad-seconds=1';

// Drags so the ball aims at the tile it comes down on next, until `until` holds.
async function steer(tab, until, timeout = 30000) {
    const start = await tab.canvasPoint(0.5, 0.7);
    await tab.down(start);
    const perUnit = steeringPixelsPerUnit();
    const end = Date.now() + timeout;
    while (Date.now() < end) {
        const x = await tab.evaluate(() => Module.ivorelaInspect.nextTileX());
        await tab.move({ x: start.x + (x === null ? 0 : x * perUnit) + 0.5, y: start.y });
        const state = await tab.state();
        if (until(state)) return state;
    }
    throw new Error(`${tab.engine}: the run did not reach what the test steered for`);
}

for (const name of engineNames) {
    const skip = (!built && `no web build in ${webDir}`) || missingEngine(name) || false;
    describe(`the game in ${name}`, { skip }, () => {
        let server;
        let engine;
        let tab;
        before(async () => {
            server = await serve({ root: webDir, port: 0, host: '127.0.0.1', testSwitches: true });
            engine = await launchEngine(name);
            tab = await engine.open(server.url + seeded);
        });
        after(async () => {
            await tab?.close().catch(() => {});
            await engine?.close();
            await server?.close();
        });

        test('the home screen draws its first picture', async () => {
            const state = await tab.waitForFrames(2);
            assert.equal(state.scene, 0);
            assert.equal(state.objects['LevelName[0]'].text, 'The Ice');
            await tab.waitFor('a few frames more', (s) => s.frame > state.frame + 5);
            // A level card's colour where it stands: the renderer draws in this engine.
            const pixel = await tab.evaluate(() => Module.ivorelaInspect.pixel(0.17, 0.25));
            assert.ok(pixel && pixel[0] > 120 && pixel[3] === 255, `pixel ${pixel}`);
            await tab.shot('home');
        });

        test('the store survives a reload', async () => {
            await tab.tap('FreeDiamondButton');  // free diamonds, after a short advertisement
            const paid = await tab.waitFor('the reward', (s) => (s.prefs._DIAMOND ?? 0) > 0);
            const again = await tab.reload();
            assert.equal(again.prefs._DIAMOND, paid.prefs._DIAMOND);
            assert.equal(again.objects.TotalDiamond.text, String(paid.prefs._DIAMOND));
        });

        test('a tap opens level 1 and a drag steers the ball', async () => {
            await tab.tap('MainScreenManager.OpenLevel(1)');
            const waiting = await tab.waitFor('level 1', (s) => s.scene === 1 && s.run);
            assert.equal(waiting.run.gameIsStarted, false, 'the run waits for the first touch');
            const running = await steer(tab, (s) => s.run.point >= 3 && !s.run.isGameOver);
            assert.equal(running.timeScale, 1);
            await tab.shot('steering');
            await tab.up();
            await tab.waitFor('the pause', (s) => s.timeScale === 0);
        });

        test('what the engine lacks is said, and the game does without it', async (t) => {
            const lacks = await tab.evaluate(() => ({
                'the Web Share API with files': !(navigator.share && navigator.canShare),
                'Web Locks': !navigator.locks,
                'service workers': !('serviceWorker' in navigator),
            }));
            const missing = Object.keys(lacks).filter((what) => lacks[what]);
            t.diagnostic(`${name} lacks: ${missing.join(', ') || 'nothing the game uses'}`);
            if (!lacks['the Web Share API with files']) return;
            // Without a share sheet, the result screen's share saves the picture to the
            // downloads, and the toast says where it went and why.
            await tab.down(await tab.canvasPoint(0.5, 0.7));
            await tab.waitFor('the relive offer', (s) => s.run.isGameOver &&
                              s.objects.PreOutScreenCanvas?.active);
            await tab.up();
            const offer = await tab.state();
            await tab.tap(offer.objects.AdCOuntDownPanel?.active ? 'AdNoThanksBtn'
                                                                  : 'KeyNoThanksBtn');
            await tab.waitFor('the result screen', (s) => s.objects.OutScreenCan?.active);
            await tab.tap('ShareButton');
            const toasts = [];
            await tab.waitFor('the share\'s toast', (s) => {
                toasts.push(...s.toasts);
                return toasts.some((text) => text.startsWith('Shared to'));
            }, 10000);
            assert.ok(toasts.includes('Shared to your downloads (this browser has no share sheet)'),
                      toasts.join(' / '));
            await tab.shot('shared-to-downloads');
        });
    });
}
