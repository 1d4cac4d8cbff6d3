// A new build published while a player is in a run: the page keeps playing the build it started
// with, and moves onto the new one only at the home screen with nothing open.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, missAndDecline, openGame, startPhone, steer, webDir } from './phone.mjs';

// The build's cache name, as its service worker says it.
const versionOf = (text) => /const VERSION = '([^']+)'/.exec(text)[1];

describe('a new build', { skip: !built && `no web build in ${webDir}` }, () => {
    let root;
    let rig;
    before(async () => {
        // A copy of the build of our own, to publish a new one into.
        root = fs.mkdtempSync(path.join(os.tmpdir(), 'ivorela-update-'));
        fs.cpSync(webDir, root, { recursive: true });
        rig = await startPhone({ root });
    });
    after(async () => {
        await rig?.close();
        if (root) fs.rmSync(root, { recursive: true, force: true });
    });

    test('published during a run waits, and takes over at the calm home screen', async () => {
        const game = await openGame(rig, '?seed=1&ad-seconds=1');
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.ready;
            return Boolean(registration.active && navigator.serviceWorker.controller);
        }, null, { timeout: 15000 });
        const sw = path.join(root, 'sw.js');
        const old = versionOf(fs.readFileSync(sw, 'utf8'));

        await game.tap('MainScreenManager.OpenLevel(1)');
        await game.waitFor('level 1', (s) => s.scene === 1 && s.run);
        await steer(game, (s) => s.run.point >= 1 && !s.run.isGameOver);
        await game.up();
        await game.waitFor('the pause', (s) => s.timeScale === 0);
        await game.page.evaluate(() => { window.sameDocument = true; });

        // The new build: the worker's bytes change, as a rebuild changes them.
        const fresh = `${old.slice(0, 8)}new${old.slice(11)}`;
        fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(old, fresh));
        await game.page.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            await registration.update();
        });
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            return registration.waiting?.state === 'installed';
        }, null, { timeout: 15000, polling: 100 });

        // The run goes on in the same document for as long as it lasts: a touch resumes it.
        const during = await steer(game, (s) => s.run.point >= 3 && !s.run.isGameOver);
        assert.equal(during.scene, 1);
        await game.page.waitForTimeout(1500);
        assert.equal(await game.page.evaluate(() => window.sameDocument), true,
                     'the page reloaded during the run');
        assert.equal(await game.page.evaluate(() => navigator.serviceWorker.controller.state),
                     'activated');
        const result = await missAndDecline(game);
        assert.equal(result.scene, 1);
        assert.equal(await game.page.evaluate(() => window.sameDocument), true,
                     'the page reloaded at the result screen');

        // Home, nothing open: the new build takes over, and the page reloads onto it.
        await game.tap('HomeButton');
        await game.page.waitForFunction(() => !window.sameDocument && window.Module?.ivorelaInspect
            ?.state().frame >= 2, null, { timeout: 15000, polling: 100 });
        const caches = await game.page.evaluate(() => caches.keys());
        assert.deepEqual(caches, [`ivorela-${fresh}`]);
        assert.equal((await game.state()).scene, 0);
        await game.context.close();
    });
});
