// The web build played as a phone: each case a real finger path on the canvas (or the page's
// own events), checked through the game's state and its stored document, with a screenshot of
// each in the build folder.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, Game, missAndDecline, openGame, phone, startPhone, steer, webDir }
    from './phone.mjs';

const seeded = '?seed=1&ad-seconds=1';

describe('the game on a phone', { skip: !built && `no web build in ${webDir}` }, () => {
    let rig;
    before(async () => { rig = await startPhone(); });
    after(async () => { await rig?.close(); });

    test('the home screen draws its first frame at the device pixels', async () => {
        const game = await openGame(rig, seeded);
        const state = await game.state();
        assert.equal(state.scene, 0);
        const size = await game.page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
        assert.deepEqual(size, [phone.width * phone.ratio, phone.height * phone.ratio]);
        assert.equal(state.objects['LevelName[0]'].text, 'The Ice');
        await game.shot('home');
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });

    test('the sound starts when the first touch ends, as a phone allows', async () => {
        const game = await openGame(rig, seeded, {
            prepare: (page) => page.addInitScript(() => {
                // Which event each resume of the game's audio came in.
                window.resumedIn = [];
                const resume = AudioContext.prototype.resume;
                AudioContext.prototype.resume = function () {
                    window.resumedIn.push(window.event ? window.event.type : 'none');
                    return resume.call(this);
                };
            }),
        });
        assert.ok(await game.page.evaluate(() => ivorelaAudio.contexts.length >= 1),
                  'the game made its audio context');
        assert.equal(await game.page.evaluate(() => ivorelaAudio.unlocked), false);
        // A phone's audio starts suspended (headless chromium lets it run at once), and a resume
        // while the finger goes down does nothing there: only one as it lifts counts.
        const suspend = () => game.page.evaluate(
            () => Promise.all(ivorelaAudio.contexts.map((c) => c.suspend())));
        await suspend();
        await game.down(await game.canvasPoint(0.5, 0.08));
        await game.page.waitForTimeout(60);
        await suspend();
        await game.up();
        await game.page.waitForFunction(
            () => ivorelaAudio.contexts.every((c) => c.state === 'running'), null,
            { timeout: 5000 });
        const resumedIn = await game.page.evaluate(() => window.resumedIn);
        assert.ok(resumedIn.includes('touchend'), `resumed in ${resumedIn}`);
        assert.equal(await game.page.evaluate(() => ivorelaAudio.unlocked), true);
        await game.context.close();
    });

    test('a tap on a level card opens the level', async () => {
        const game = await openGame(rig, seeded);
        await game.tap('MainScreenManager.OpenLevel(1)');
        const state = await game.waitFor('level 1', (s) => s.scene === 1 && s.run);
        assert.equal(state.prefs.LevelIndex, 1);
        assert.equal(state.run.gameIsStarted, false, 'the run waits for the first touch');
        await game.shot('level-waiting');
        await game.context.close();
    });

    test('a touch-drag steers the ball, the score rises, and lifting the finger pauses',
         async () => {
        const game = await openGame(rig, `${seeded}&level=1`);
        await game.waitFor('the level', (s) => s.scene === 1 && s.run);
        const running = await steer(game, (s) => s.run.point >= 3 && !s.run.isGameOver);
        assert.equal(running.timeScale, 1);
        assert.equal(running.objects.pointText.active, true);
        await game.shot('level-steering');

        await game.up();
        const paused = await game.waitFor('the pause', (s) => s.timeScale === 0);
        assert.equal(paused.objects.PausePanel.active, true);
        await game.shot('level-paused');

        await game.down(await game.canvasPoint(0.5, 0.7));
        await game.waitFor('the run to go on', (s) => s.timeScale === 1 &&
                                                      !s.objects.PausePanel.active);
        await game.context.close();
    });

    test('a reload keeps the balances', async () => {
        const game = await openGame(rig, seeded);
        await game.tap('FreeDiamondButton');  // free diamonds, after a short advertisement
        const paid = await game.waitFor('the reward', (s) => (s.prefs._DIAMOND ?? 0) > 0);
        await game.reload();
        const after = await game.state();
        assert.equal(after.prefs._DIAMOND, paid.prefs._DIAMOND);
        assert.equal(after.objects.TotalDiamond.text, String(paid.prefs._DIAMOND));
        await game.shot('reloaded');
        await game.context.close();
    });

    test('hiding the page pauses the run and commits the store', async () => {
        const game = await openGame(rig, `${seeded}&level=1`);
        await game.waitFor('the level', (s) => s.scene === 1 && s.run);
        await steer(game, (s) => s.run.point >= 1 && !s.run.isGameOver);
        // The finger stays down while the page goes to the background.
        await game.page.evaluate(() => {
            Object.defineProperty(document, 'visibilityState', { value: 'hidden',
                                                                 configurable: true });
            Object.defineProperty(document, 'hidden', { value: true, configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
        });
        // The pause comes with the frame the page runs as it goes, as a lifted finger pauses; the
        // state is read once that frame is through.
        const hidden = await game.waitFor('the pause', (s) => s.timeScale === 0, 2000);
        assert.equal(hidden.objects.PausePanel.active, true);
        const stored = JSON.parse(await game.storage('ivorela.prefs'));
        assert.deepEqual(stored, hidden.prefs);
        const audio = await game.page.evaluate(
            () => ivorelaAudio.contexts.map((c) => c.state));
        assert.ok(audio.every((s) => s !== 'running'), `audio ${audio}`);
        await game.shot('hidden');
        await game.context.close();
    });

    test('a damaged stored document does not stop the game and is kept', async () => {
        const damaged = '{"Diamond": 12, "Key":';
        const game = await openGame(rig, seeded, {
            prepare: (page) => page.addInitScript((text) => {
                if (!sessionStorage.getItem('seeded')) {
                    sessionStorage.setItem('seeded', '1');
                    localStorage.setItem('ivorela.prefs', text);
                }
            }, damaged),
        });
        const state = await game.state();
        assert.equal(state.scene, 0);
        assert.equal(await game.storage('ivorela.prefs.corrupt'), damaged);
        assert.ok(game.log.some((l) => l.includes('kept as ivorela.prefs.corrupt')));
        await game.shot('damaged-store');
        await game.context.close();
    });

    test('a stored document with one bad value keeps the others, and the original aside',
         async () => {
        const partly = '{"_DIAMOND": 12, "_KEY": true}';
        const game = await openGame(rig, seeded, {
            prepare: (page) => page.addInitScript((text) => {
                if (!sessionStorage.getItem('seeded')) {
                    sessionStorage.setItem('seeded', '1');
                    localStorage.setItem('ivorela.prefs', text);
                }
            }, partly),
        });
        const state = await game.state();
        assert.equal(state.prefs._DIAMOND, 12);
        assert.equal(await game.storage('ivorela.prefs.corrupt'), partly);
        assert.equal(JSON.parse(await game.storage('ivorela.prefs'))._DIAMOND, 12);
        assert.ok(game.log.some((l) => l.includes('the value of "_KEY" does not read')),
                  game.log.join('\n'));
        await game.context.close();
    });

    test('a full storage keeps the game running with its values in memory', async () => {
        const game = await openGame(rig, seeded, {
            prepare: (page) => page.addInitScript(() => {
                const setItem = Storage.prototype.setItem;
                Storage.prototype.setItem = function (key, value) {
                    if (window.storageFull) {
                        throw new DOMException('the quota is used up', 'QuotaExceededError');
                    }
                    return setItem.call(this, key, value);
                };
            }),
        });
        const before = await game.storage('ivorela.prefs');
        await game.page.evaluate(() => { window.storageFull = true; });
        await game.tap('FreeDiamondButton');
        const paid = await game.waitFor('the reward', (s) => (s.prefs._DIAMOND ?? 0) > 0);
        assert.equal(await game.storage('ivorela.prefs'), before);
        assert.ok(game.log.some((l) => l.includes('QuotaExceededError')), game.log.join('\n'));
        // The player hears of it once, in the game's own alert; trying again while it is still
        // full says so.
        const told = await game.waitFor('the notice', (s) => s.alert);
        assert.equal(told.alert.title, 'Progress not saved');
        await game.shot('storage-full-notice');
        await game.tapPoint(await game.canvasPoint(0.3, 0.57));  // "Try again"
        const still = await game.waitFor('the answer', (s) => !s.alert);
        assert.ok(game.log.includes('toast: Still not saved'), game.log.join('\n'));
        await game.waitFor('frames on', (s) => s.frame > still.frame + 10);

        // Room again: the next commit stores everything kept in memory.
        await game.page.evaluate(() => { window.storageFull = false; });
        await game.tap('FreeDiamondButton');
        const again = await game.waitFor('the second reward',
                                         (s) => s.prefs._DIAMOND > paid.prefs._DIAMOND);
        const stored = JSON.parse(await game.storage('ivorela.prefs'));
        assert.equal(stored._DIAMOND, again.prefs._DIAMOND);
        assert.equal(again.alert, null, 'the notice came twice');
        await game.context.close();
    });

    test('storage blocked for the site: the game plays on and says its progress is not kept',
         async () => {
        const game = await openGame(rig, seeded, {
            prepare: (page) => page.addInitScript(() => {
                Object.defineProperty(window, 'localStorage', {
                    get() { throw new DOMException('storage is blocked', 'SecurityError'); },
                });
            }),
        });
        assert.equal((await game.state()).scene, 0);
        await game.tap('FreeDiamondButton');
        await game.waitFor('the reward', (s) => (s.prefs._DIAMOND ?? 0) > 0);
        const told = await game.waitFor('the notice', (s) => s.alert);
        assert.equal(told.alert.title, 'Progress not saved');
        assert.match(told.alert.message, /storage is full, or blocked/);
        await game.tapPoint(await game.canvasPoint(0.7, 0.57));  // "Play on"
        await game.waitFor('the notice answered', (s) => !s.alert);
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });

    test('the back button asks before quitting, and quitting leaves a closing screen',
         async () => {
        const game = await openGame(rig, seeded);
        // A touch first: the browser's back button then stays in the page.
        await game.tapPoint(await game.canvasPoint(0.5, 0.08));
        await game.page.waitForTimeout(100);
        await game.page.goBack({ waitUntil: 'commit' }).catch(() => {});
        const asking = await game.waitFor('the quit alert', (s) => s.alert);
        assert.equal(asking.alert.title, 'Exit App');
        assert.equal(new URL(game.page.url()).origin, new URL(rig.url).origin);
        await game.shot('quit-alert');

        await game.tapPoint(await game.canvasPoint(0.3, 0.57));  // "Yes"
        await game.page.waitForSelector('#closed:not([hidden])', { timeout: 5000 });
        assert.equal(await game.page.isVisible('#canvas'), false);
        await game.shot('closed');
        await game.context.close();
    });

    test('a share hands a PNG file and the share text to the share sheet', async () => {
        const game = await openGame(rig, `${seeded}&level=1&ads=none`, {
            prepare: (page) => page.addInitScript(() => {
                window.shared = [];
                navigator.canShare = (data) => Boolean(data && data.files && data.files.length);
                navigator.share = async (data) => {
                    const file = data.files[0];
                    const head = new Uint8Array(await file.slice(0, 8).arrayBuffer());
                    window.shared.push({ name: file.name, type: file.type, size: file.size,
                                         head: Array.from(head), text: data.text });
                };
            }),
        });
        await game.waitFor('the level', (s) => s.scene === 1 && s.run);
        await missAndDecline(game);
        // The run ended at its result screen: its record is the level's best, kept in the page.
        const kept = await game.storage('ivorela.replay.1');
        assert.ok(kept, 'no run kept for level 1');
        assert.equal(Buffer.from(kept, 'base64').subarray(0, 4).toString('latin1'), 'IVRR');
        await game.tap('ShareButton');
        await game.page.waitForFunction(() => window.shared.length > 0, null, { timeout: 5000 });
        const [item] = await game.page.evaluate(() => window.shared);
        assert.equal(item.type, 'image/png');
        assert.match(item.name, /\.png$/);
        assert.deepEqual(item.head, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
        assert.match(item.text, /I challenge you to beat my high score in Ivorela/);
        await game.shot('shared');
        await game.context.close();
    });

    test('after the first visit the game starts offline', async () => {
        const game = await openGame(rig, seeded);
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.ready;
            return Boolean(registration.active && navigator.serviceWorker.controller);
        }, null, { timeout: 15000 });
        await game.context.setOffline(true);
        await game.reload();
        const state = await game.state();
        assert.equal(state.scene, 0);
        await game.shot('offline');
        await game.context.close();
    });

    test('a second tab says the game is open in the first and plays once it closes',
         async () => {
        const first = await openGame(rig, seeded);
        const second = await first.context.newPage();
        await second.goto(rig.url + seeded);
        await second.waitForFunction(() => !document.getElementById('message').hidden, null,
                                     { timeout: 5000 });
        assert.match(await second.textContent('#message'), /open in another tab/);
        await second.waitForTimeout(1000);
        assert.equal(await second.evaluate(() => Boolean(window.Module?.ivorelaInspect)), false,
                     'the second tab started the game');
        await new Game(first.context, second).shot('second-tab');
        await first.page.close();
        await second.waitForFunction(() => window.Module?.ivorelaInspect?.state().frame >= 2,
                                     null, { timeout: 15000 });
        assert.equal(await second.evaluate(() => document.getElementById('message').hidden), true);
        await first.context.close();
    });

    test('a lost graphics context says so and the game comes back with it', async () => {
        const game = await openGame(rig, seeded);
        await game.page.evaluate(() => {
            window.loseContext = Module.canvas.getContext('webgl2')
                .getExtension('WEBGL_lose_context');
            window.loseContext.loseContext();
        });
        await game.page.waitForSelector('#message:not([hidden])', { timeout: 5000 });
        await game.shot('context-lost');
        await game.page.evaluate(() => window.loseContext.restoreContext());
        await game.page.waitForSelector('#message', { state: 'hidden', timeout: 5000 });
        const before = (await game.state()).frame;
        await game.waitFor('frames after the restore', (s) => s.frame > before + 10);
        await game.page.waitForTimeout(200);
        await game.shot('context-restored');
        // The renderer draws the home screen again: a level card's colour where it stands.
        const pixel = await game.page.evaluate(() => Module.ivorelaInspect.pixel(0.17, 0.25));
        assert.ok(pixel && pixel[0] > 120 && pixel[3] === 255, `pixel ${pixel}`);
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });
});
