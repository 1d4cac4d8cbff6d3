// The page as a player gets it, served without the tests' switch: its address's test switches
// (a level, a seed, the advertisements) are ignored, so an address never opens a locked level.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, openGame, startPhone, webDir } from './phone.mjs';

// A player who has used up level 2's free plays: the home screen locks it as it starts.
const lockedLevel2 = (page) => page.addInitScript(() => {
    if (!localStorage.getItem('ivorela.prefs')) {
        localStorage.setItem('ivorela.prefs', JSON.stringify({ '2_LevelPlayCounter': 99 }));
    }
});

describe("a player's page", { skip: !built && `no web build in ${webDir}` }, () => {
    let rig;
    before(async () => { rig = await startPhone({ asPlayer: true }); });
    after(async () => { await rig?.close(); });

    test('?level= opens no level, and a locked one stays locked', async () => {
        for (const query of ['?level=2', '?level=2&seed=1&ads=none&ad-seconds=1', '?level=1']) {
            const game = await openGame(rig, query, { prepare: lockedLevel2 });
            const start = await game.state();
            const later = await game.waitFor('a second of frames',
                                             (s) => s.frame > start.frame + 60);
            assert.equal(later.scene, 0, `${query} left the home screen`);
            assert.equal(later.prefs['2_Unlock'], 0, `${query}: level 2 is not locked`);
            assert.equal(later.objects['LevelUnlock[1]'].active, true, `${query}: no lock shown`);
            await game.context.close();
        }
    });

    test("the game's log lines reach the console at info level, none as an error", async () => {
        const lines = [];
        const game = await openGame(rig, '', {
            prepare: (page) => page.on('console', (m) => lines.push({ type: m.type(), text: m.text() })),
        });
        await game.waitFor('the game services', (s) => s.frame > 30);
        const initialised = lines.find((l) => l.text === 'mobile services: initialised');
        assert.equal(initialised?.type, 'info', JSON.stringify(lines.slice(0, 5)));
        const errors = lines.filter((l) => l.type === 'error');
        assert.deepEqual(errors, []);
        await game.context.close();
    });

    test('without WebGL 2 the page says what to try next', async () => {
        const game = await rig.browser.newContext().then((context) => context.newPage());
        await game.addInitScript(() => {
            const getContext = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
                return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
            };
        });
        await game.goto(rig.url);
        await game.waitForSelector('#message:not([hidden])', { timeout: 15000 });
        const text = await game.textContent('#message');
        assert.match(text, /cannot draw WebGL 2/);
        assert.match(text, /Try another browser, or turn on hardware acceleration/);
        await game.context().close();
    });
});
