// The game at every screen shape a player holds: phones from 16:9 to 20:9 and a tablet, upright
// (a locked card's touch, back out of a panel and out of a run, the result on its card), with
// the browser's safe areas; a phone held sideways shows its "turn your phone" picture and
// the run waits; a desktop's wide window keeps the game.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, Game, missAndDecline, shotDir, startPhone, steer, webDir } from './phone.mjs';
import path from 'node:path';

const seeded = '?seed=1&ad-seconds=1';

const upright = [
    { name: '360 x 640', width: 360, height: 640, ratio: 3 },
    { name: '390 x 844', width: 390, height: 844, ratio: 3 },
    { name: '412 x 915', width: 412, height: 915, ratio: 2.625 },
    { name: 'tablet 768 x 1024', width: 768, height: 1024, ratio: 2 },
];

// Level 2 locked for two more hours, in the store's own words.
function lockedLevelTwo() {
    const end = new Date(Date.now() + 2 * 3600 * 1000).toISOString().replace('T', ' ');
    return JSON.stringify({ '2_Unlock': 0, '2_LevelLockTime': end.slice(0, 19) });
}

async function openShape(rig, shape, query, prepare) {
    const context = await rig.browser.newContext({
        viewport: { width: shape.width, height: shape.height },
        deviceScaleFactor: shape.ratio, hasTouch: true, isMobile: true,
    });
    const game = new Game(context, await context.newPage());
    if (prepare) await prepare(game.page);
    await game.goto(rig.url + query);
    return game;
}

// [left, top, width, height] of a laid-out UI object, in CSS pixels from the canvas's top-left.
function rect(game, name) {
    return game.page.evaluate((n) => Module.ivorelaInspect.rect(n), name);
}

function inside(inner, outer) {
    const [x, y, w, h] = inner;
    const [X, Y, W, H] = outer;
    return x >= X - 0.5 && y >= Y - 0.5 && x + w <= X + W + 0.5 && y + h <= Y + H + 0.5;
}

function sideways(game) {
    const size = game.page.viewportSize();
    return game.page.setViewportSize({ width: size.height, height: size.width });
}

// A touch on a locked card's corner, far from its small Unlock pill, opens the offer; back closes
// it.
async function unlockFromTheCard(game, shape) {
    const card = await rect(game, 'LevelUnlock[1]');
    assert.ok(card, 'level 2 is not locked');
    const canvas = await game.canvasPoint(0, 0);
    await game.tapPoint({ x: canvas.x + card[0] + 6, y: canvas.y + card[1] + 6 });
    const offered = await game.waitFor('the unlock offer',
                                       (s) => s.objects.LevelUnlockCanvas?.active);
    assert.equal(offered.prefs.LevelIndex, 2);
    await game.shot(`shape-${shape.width}x${shape.height}-unlock`);
    await game.page.evaluate(() => history.back());
    const closed = await game.waitFor('the offer closed',
                                      (s) => !s.objects.LevelUnlockCanvas.active);
    await game.waitFor('the home screen on', (s) => s.frame > closed.frame + 3);
}

// A missed run of level 1: its result's stars, name and score lie on the result's card.
async function resultOnItsCard(game, shape) {
    await game.tap('MainScreenManager.OpenLevel(1)');
    await game.waitFor('level 1', (s) => s.scene === 1 && s.run);
    await missAndDecline(game);
    await game.page.waitForTimeout(1200);  // the stars have popped in
    const card = await rect(game, 'ResultCard');
    // The stars' slots always show, the gold ones as many as were earned.
    assert.ok(await rect(game, 'BaseImage'), 'no stars on the result screen');
    for (const part of ['BaseImage', 'BaseImage1', 'BaseImage2', 'BaseImage3', 'LevelNameText',
                        'ScoreText']) {
        const at = await rect(game, part);
        assert.ok(!at || inside(at, card), `${part} at ${at} is off its card at ${card}`);
    }
    await game.shot(`shape-${shape.width}x${shape.height}-result`);
}

// Back in a run of level 1: the first back pauses it, the second asks whether to leave, and
// leaving banks the run and goes home.
async function backOutOfARun(game, shape) {
    const start = await game.canvasPoint(0.5, 0.7);
    // A first tap starts the run and pauses it; from then the back button stays in the page.
    await game.tapPoint(start);
    await game.waitFor('the first pause', (s) => s.run?.gameIsStarted && s.timeScale === 0);
    // Steered onto its tiles, so the ball is still up whenever back arrives.
    await steer(game, (s) => s.timeScale === 1 && s.run.point >= 2);
    await game.page.evaluate(() => history.back());
    await game.waitFor('the pause', (s) => s.timeScale === 0 && s.objects.PausePanel.active);
    await game.up();
    await game.shot(`shape-${shape.width}x${shape.height}-back-paused`);
    await game.page.evaluate(() => history.back());
    const asking = await game.waitFor('the question', (s) => s.alert);
    assert.equal(asking.alert.title, 'Leave the run?');
    await game.shot(`shape-${shape.width}x${shape.height}-back-leave-question`);
    await game.tapPoint(await game.canvasPoint(0.3, 0.57));  // "Leave"
    const home = await game.waitFor('the home screen', (s) => s.scene === 0);
    assert.equal(home.prefs._LASTSCORE, asking.run.point);
}

describe('the game at every screen shape', { skip: !built && `no web build in ${webDir}` }, () => {
    let rig;
    before(async () => { rig = await startPhone(); });
    after(async () => { await rig?.close(); });

    for (const shape of upright) {
        test(`${shape.name}: a locked card's touch, back, and the result's stars on their card`,
             async () => {
            const game = await openShape(rig, shape, seeded, (page) => page.addInitScript(
                (text) => {
                    if (sessionStorage.getItem('seeded')) return;
                    sessionStorage.setItem('seeded', '1');
                    localStorage.setItem('ivorela.prefs', text);
                }, lockedLevelTwo()));
            try {
                await unlockFromTheCard(game, shape);
                await resultOnItsCard(game, shape);
                assert.deepEqual(game.errors, []);
            } finally {
                await game.context.close();
            }
        });
    }

    for (const shape of upright) {
        test(`${shape.name}: back pauses a run, asks, and leaving banks it and goes home`,
             async () => {
            const game = await openShape(rig, shape, `${seeded}&level=1`);
            try {
                await backOutOfARun(game, shape);
                assert.deepEqual(game.errors, []);
            } finally {
                await game.context.close();
            }
        });
    }

    test('the canvas keeps clear of a notch and the home indicator', async () => {
        const game = await openShape(rig, upright[1], seeded);
        await game.cdp.send('Emulation.setSafeAreaInsetsOverride',
                            { insets: { top: 47, bottom: 34, left: 0, right: 0 } });
        await game.page.waitForTimeout(300);
        const box = await game.page.evaluate(() => {
            const r = Module.canvas.getBoundingClientRect();
            return [r.top, r.bottom, innerHeight];
        });
        assert.deepEqual(box, [47, 844 - 34, 844]);
        await game.waitFor('the home screen at the new size',
                           (s) => s.frame > 0 && s.objects.SettingButton?.active);
        const gear = await rect(game, 'SettingButton');
        assert.ok(gear[1] >= 0, `the gear at ${gear}`);
        await game.shot('shape-safe-areas');
        await game.context.close();
    });

    test('a phone held sideways shows the turn picture and the run waits for it upright',
         async () => {
        const game = await openShape(rig, upright[1], `${seeded}&level=1`);
        await game.waitFor('the level', (s) => s.scene === 1 && s.run);
        // The finger stays on the glass as the phone turns.
        await steer(game, (s) => s.run.point >= 1 && !s.run.isGameOver);
        await sideways(game);
        await game.page.waitForSelector('#turn', { state: 'visible', timeout: 5000 });
        assert.equal(await game.page.isVisible('#canvas'), false);
        const turned = await game.waitFor('the pause', (s) => s.timeScale === 0, 2000);
        assert.equal(turned.objects.PausePanel.active, true);
        await game.page.screenshot({ path: path.join(shotDir, 'shape-sideways.png') });
        await game.page.waitForTimeout(500);
        const still = await game.state();
        assert.equal(still.frame, turned.frame, 'frames ran while nobody could see the game');
        assert.equal(still.run.isGameOver, false);

        await game.up();
        await sideways(game);
        await game.page.waitForSelector('#turn', { state: 'hidden', timeout: 5000 });
        await game.waitFor('frames again', (s) => s.frame > still.frame + 5);
        assert.equal((await game.state()).timeScale, 0, 'the run went on before a touch');
        await game.down(await game.canvasPoint(0.5, 0.7));
        await game.waitFor('the run again', (s) => s.timeScale === 1);
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });

    test('a desktop browser\'s wide window keeps showing the game', async () => {
        const context = await rig.browser.newContext({ viewport: { width: 1280, height: 720 } });
        const game = new Game(context, await context.newPage());
        await game.goto(rig.url + seeded);
        assert.equal(await game.page.isVisible('#turn'), false);
        const frame = (await game.state()).frame;
        await game.waitFor('frames on', (s) => s.frame > frame + 5);
        const width = await game.page.evaluate(() => Module.canvas.getBoundingClientRect().width);
        assert.equal(width, 405);  // the 9:16 stage at the window's height
        await game.context.close();
    });
});
