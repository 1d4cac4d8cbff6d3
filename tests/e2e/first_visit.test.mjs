// The first visit downloads the build once, within 350 KB: the service worker keeps for offline
// play what the page has just downloaded, and asks the server only to hear it has not changed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { built, openGame, startPhone, webDir } from './phone.mjs';

// Everything a phone downloads before it can play, headers and all, brotli accepted.
const FIRST_VISIT_BYTES = 350 * 1024;

describe('the first visit', { skip: !built && `no web build in ${webDir}` }, () => {
    let rig;
    before(async () => { rig = await startPhone({ asPlayer: true }); });
    after(async () => { await rig?.close(); });

    test('downloads each file of the build once, and the game then starts offline', async (t) => {
        const bodies = new Map();  // file -> answers that carried the whole file
        rig.server.server.on('request', (req, res) => res.on('finish', () => {
            if (res.statusCode !== 200) return;
            const file = req.url.split('?')[0].replace(/\/$/, '/index.html');
            bodies.set(file, (bodies.get(file) ?? 0) + 1);
        }));
        const game = await openGame(rig, '');
        await game.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.ready;
            return Boolean(registration.active && navigator.serviceWorker.controller);
        }, null, { timeout: 15000 });
        const kept = await game.page.evaluate(async () => {
            const cache = await caches.open((await caches.keys())[0]);
            return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
        });
        // The large icon only an install asks for is not among them.
        assert.deepEqual(kept, ['/icons/icon-192.png', '/index.html', '/ivorela.data',
                                '/ivorela.js', '/ivorela.wasm', '/manifest.webmanifest',
                                '/privacy.html']);
        const twice = [...bodies].filter(([, n]) => n > 1).map(([file]) => file);
        assert.deepEqual(twice, [], `downloaded more than once: ${twice.join(', ')}`);
        const wire = rig.server.bytesSent();
        t.diagnostic(`first visit: ${(wire / 1024).toFixed(0)} KB on the wire`);
        const files = [...bodies.keys()].sort().join(', ');
        assert.ok(wire <= FIRST_VISIT_BYTES, `the first visit took ${(wire / 1024).toFixed(1)} KB ` +
                  `on the wire, over ${FIRST_VISIT_BYTES / 1024} KB: ${files}`);

        await game.context.setOffline(true);
        await game.reload();
        assert.equal((await game.state()).scene, 0);
        await game.context.close();
    });
});
