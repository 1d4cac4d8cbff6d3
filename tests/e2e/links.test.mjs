// The settings' links: the privacy policy is the page's own, shown in a new tab and kept for
// offline play; the store page is a setting, and its placeholder address is never opened.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, openGame, startPhone, webDir } from './phone.mjs';

// Every window.open the game asks for, instead of opening it.
const recordOpens = (page) => page.addInitScript(() => {
    window.opened = [];
    window.open = (...args) => { window.opened.push(args); return null; };
});

describe("the settings' links", { skip: !built && `no web build in ${webDir}` }, () => {
    let rig;
    before(async () => { rig = await startPhone(); });
    after(async () => { await rig?.close(); });

    test('"Privacy policy" opens the privacy page, which says what is kept and where',
         async () => {
        const game = await openGame(rig, '?seed=1', { prepare: recordOpens });
        await game.tap('SettingButton');
        await game.waitFor('the settings', (s) => s.objects.SettingCanvas?.active);
        await game.tap('SettingManager.PrivatePolicy()');
        await game.page.waitForFunction(() => window.opened.length > 0, null, { timeout: 5000 });
        const [[url, target, features]] = await game.page.evaluate(() => window.opened);
        assert.deepEqual([url, target, features], ['privacy.html', '_blank', 'noopener']);

        // The page itself, offline from the worker's cache as the game is.
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.ready;
            return Boolean(registration.active && navigator.serviceWorker.controller);
        }, null, { timeout: 15000 });
        await game.context.setOffline(true);
        const policy = await game.context.newPage();
        await policy.goto(new URL(url, rig.url).href);
        const text = (await policy.textContent('body')).replace(/\s+/g, ' ');
        assert.match(text, /this browser's own storage on this device/);
        assert.match(text, /game's server/);
        await game.context.close();
    });

    test('rating the game never opens the placeholder store address', async () => {
        const game = await openGame(rig, '?seed=1', { prepare: recordOpens });
        await game.tap('SettingButton');
        await game.waitFor('the settings', (s) => s.objects.SettingCanvas?.active);
        await game.tap('SettingManager.RateUs()');
        await game.waitFor('the store review', (s) => s.frame > 0 &&
            game.log.some((l) => l.includes('is a placeholder; not opened')));
        assert.deepEqual(await game.page.evaluate(() => window.opened), []);
        await game.context.close();
    });
});
