// The phone's own ways as a player meets them in the web build: the back button closes the
// topmost panel (back in a run: phone_shapes.test.mjs, at every shape); a drag steers the same
// at every pixel ratio; a lost picture pauses the run.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, Game, phone, startPhone, webDir } from './phone.mjs';

const seeded = '?seed=1&ad-seconds=1';

// A phone of this pixel ratio, its page open at `query`.
async function openAt(rig, ratio, query) {
    const context = await rig.browser.newContext({
        viewport: { width: phone.width, height: phone.height },
        deviceScaleFactor: ratio, hasTouch: true, isMobile: true,
    });
    const game = new Game(context, await context.newPage());
    await game.goto(rig.url + query);
    return game;
}

// The browser's back button; the page keeps a history entry of its own once touched.
async function back(game) {
    await game.page.evaluate(() => history.back());
}

describe('the phone\'s back button and screens', { skip: !built && `no web build in ${webDir}` },
         () => {
    let rig;
    before(async () => { rig = await startPhone(); });
    after(async () => { await rig?.close(); });

    test('back closes the open panel, then asks before quitting', async () => {
        const game = await openAt(rig, phone.ratio, seeded);
        await game.tap('MainScreenManager.OpenSetting(true)');
        await game.waitFor('the settings', (s) => s.objects.SettingCanvas.active);
        await back(game);
        const closed = await game.waitFor('the settings closed',
                                          (s) => !s.objects.SettingCanvas.active);
        assert.equal(closed.alert, null);
        await back(game);
        const asking = await game.waitFor('the quit alert', (s) => s.alert);
        assert.equal(asking.alert.title, 'Exit App');
        await game.context.close();
    });

    test('the same drag steers the ball to the same x at ratios 2 and 3', async () => {
        const aimed = [];
        for (const ratio of [2, 3]) {
            const game = await openAt(rig, ratio, `${seeded}&level=1`);
            const start = await game.canvasPoint(0.5, 0.7);
            await game.down(start);
            await game.waitFor('the run under way', (s) => s.run?.gameIsStarted);
            await game.move({ x: start.x + 44, y: start.y });
            // Counted in the game's frames, not in real time: a loaded machine runs fewer.
            const moved = await game.state();
            await game.waitForFrames(moved.frame + 45);
            const x = (await game.state()).objects.playerParent.position[0];
            aimed.push(x);
            await game.context.close();
        }
        // 44 CSS pixels at the default sensitivity: 0.44 x 1.5, on the whole reference pixel.
        for (const x of aimed) assert.ok(Math.abs(x - 0.66) < 0.02, `aimed at ${aimed}`);
        assert.ok(Math.abs(aimed[0] - aimed[1]) < 1e-3, `aimed at ${aimed}`);
    });

    test('a lost picture pauses the run, and the run waits for a touch once it is back',
         async () => {
        const game = await openAt(rig, phone.ratio, `${seeded}&level=1`);
        const start = await game.canvasPoint(0.5, 0.7);
        await game.down(start);
        await game.waitFor('the run under way', (s) => s.run?.gameIsStarted && s.timeScale === 1);
        await game.page.evaluate(() => {
            window.loseContext = Module.canvas.getContext('webgl2')
                .getExtension('WEBGL_lose_context');
            window.loseContext.loseContext();
        });
        await game.page.waitForSelector('#message:not([hidden])', { timeout: 5000 });
        const lost = await game.waitFor('the pause', (s) => s.timeScale === 0);
        await game.page.waitForTimeout(500);
        const still = await game.state();
        assert.equal(still.run.isGameOver, false, 'the ball fell while nobody could see it');
        assert.deepEqual(still.objects.playerParent.position, lost.objects.playerParent.position);
        await game.page.evaluate(() => window.loseContext.restoreContext());
        await game.page.waitForSelector('#message', { state: 'hidden', timeout: 5000 });
        await game.page.waitForTimeout(300);
        assert.equal((await game.state()).timeScale, 0);
        await game.up();
        await game.down(start);
        await game.waitFor('the run again', (s) => s.timeScale === 1);
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });
});
