// The page online: the web build served beside a real ivorela-server on loopback (as
// `scripts/serve --web` serves them), played on two phones that each post a run and see each
// other on the level's board, and a run played while the server is down that posts once the
// page is opened again with the server back; the player's name typed into the page's own field
// over the settings; a transfer code that restores a player and their progress in a fresh
// browser.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { built, missAndDecline, openGame, startPhone, webDir } from './phone.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const serverBin = path.resolve(process.env.IVORELA_SERVER_BIN ||
                               path.join(here, '../../build/release/src/ivorela-server'));
const skip = (!built && `no web build in ${webDir}`) ||
             (!fs.existsSync(serverBin) && `no server build at ${serverBin}`);

function freePort() {
    return new Promise((resolve) => {
        const probe = net.createServer().listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// ivorela-server in a folder of its own, behind the page's server.
class Services {
    constructor(dir, port) { this.dir = dir; this.port = port; this.url = `http://127.0.0.1:${port}`; }
    async start() {
        this.process = spawn(serverBin, ['--data-dir', this.dir, '--listen', `127.0.0.1:${this.port}`,
                                         '--proxy', '127.0.0.1', '--workers', '2'],
                             { stdio: 'ignore' });
        for (let i = 0; i < 200; ++i) {
            if (await this.get('/healthz').then((b) => b.ok, () => false)) return;
            await new Promise((r) => setTimeout(r, 50));
        }
        throw new Error('the game services did not start');
    }
    async stop() {
        if (!this.process) return;
        const ended = new Promise((r) => this.process.once('exit', r));
        this.process.kill('SIGKILL');
        await ended;
        this.process = null;
    }
    async get(pathname) {
        const res = await fetch(this.url + pathname);
        return res.json();
    }
}

// A run on level 1 played to its result screen (no steering: the ball misses a tile, and the
// relive offer is declined), after the phone holds a ticket for it.
async function playARun(game) {
    await game.waitFor('a ticket in hand', (s) => s.online && s.online.tickets > 0);
    await game.tap('MainScreenManager.OpenLevel(1)');
    await game.waitFor('level 1', (s) => s.scene === 1 && s.run);
    const over = await missAndDecline(game);
    return over.prefs._LASTSCORE ?? 0;
}

// The settings' account panel, the daily reward closed first when it comes up.
async function openAccount(game) {
    await game.waitFor('the player', (s) => s.online && s.online.player);
    await game.waitFor('the daily reward', (s) => s.objects.DailyRewardCanvas?.active);
    await game.tap('DailyRewardCloseBtn');
    await game.tap('MainScreenManager.OpenSetting(true)');
    await game.waitFor('the settings', (s) => s.objects.AccountBtn?.active);
    await game.tap('AccountManager.ShowAccount(true)');
    return game.waitFor('the account', (s) => s.objects.NameField?.active);
}

describe('the game online', { skip }, () => {
    let tmp;
    let services;
    let rig;
    before(async () => {
        tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ivorela-online-'));
        services = new Services(tmp, await freePort());
        await services.start();
        rig = await startPhone({ api: services.url });
    });
    after(async () => {
        await rig?.close();
        await services?.stop();
        if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
    });

    test('two phones post their runs and see each other on the board', async () => {
        const players = [];
        for (const seed of [1, 2]) {
            const game = await openGame(rig, `?seed=${seed}&ad-seconds=1&ads=none`);
            const score = await playARun(game);
            const done = await game.waitFor('the run posted', (s) => s.online.waiting === 0 &&
                                            s.online.link === 'online');
            players.push({ name: done.online.player, score });
            assert.deepEqual(game.errors, []);
            await game.shot(`online-posted-${seed}`);
            await game.context.close();
        }
        assert.notEqual(players[0].name, players[1].name);
        const board = await services.get('/v1/leaderboards/1');
        assert.equal(board.players, 2);
        // Higher scores first; of two equal ones the earlier run.
        const order = [...players].sort((a, b) => b.score - a.score);
        assert.deepEqual(board.entries.map((e) => [e.name, e.score]),
                         order.map((p) => [p.name, p.score]));
    });

    test('a run played while the server is down posts once it is back', async () => {
        const game = await openGame(rig, '?seed=3&ad-seconds=1&ads=none');
        await game.waitFor('a ticket in hand', (s) => s.online && s.online.tickets > 0);
        const before = (await services.get('/v1/leaderboards/1')).players;
        await services.stop();
        const score = await playARun(game);
        const waiting = await game.waitFor('the run waiting', (s) => s.online.waiting === 1 &&
                                           s.online.link === 'offline');
        await game.shot('online-waiting');
        await services.start();
        await game.reload();  // closed and opened again: the run waits in the page's storage
        await game.waitFor('the run posted', (s) => s.online.waiting === 0 &&
                           s.online.link === 'online', 90000);
        const board = await services.get('/v1/leaderboards/1');
        assert.equal(board.players, before + 1);
        assert.ok(board.entries.some((e) => e.name === waiting.online.player && e.score === score));
        await game.context.close();
    });

    test('the name is typed into a field of the page over the settings', async () => {
        const game = await openGame(rig, '?seed=4&ads=none');
        await openAccount(game);
        const spot = await game.controlPoint('AccountManager.EditName()');
        await game.tap('AccountManager.EditName()');
        const field = game.page.locator('#ivorela-field');
        await field.waitFor({ state: 'visible' });
        const box = await field.boundingBox();
        // Laid over the game's own field, where the finger was.
        assert.ok(spot.x > box.x && spot.x < box.x + box.width &&
                  spot.y > box.y && spot.y < box.y + box.height, JSON.stringify({ spot, box }));
        await field.pressSequentially('Brave Fox');
        await game.shot('online-name-field');
        await field.press('Enter');
        const named = await game.waitFor('the new name', (s) => s.online.player === 'Brave Fox');
        assert.equal(named.objects.PlayerNameText.text, 'Brave Fox');
        await field.waitFor({ state: 'hidden' });
        await game.shot('online-named');
        assert.deepEqual(game.errors, []);
        await game.context.close();
    });

    test('a transfer code restores the player and their progress in a fresh browser', async () => {
        const phone = await openGame(rig, '?seed=5&ads=none', {
            prepare: (page) => page.addInitScript(() => {
                if (localStorage.getItem('ivorela.prefs') === null)
                    localStorage.setItem('ivorela.prefs', '{"_DIAMOND": 4321, "_KEY": 7}');
            }),
        });
        const player = (await openAccount(phone)).online.player;
        await phone.tap('AccountManager.MoveToAnotherDevice()');
        const shown = await phone.waitFor('the code', (s) => s.objects.TransferCodeText.text);
        // The backup went out at the start, before the code was asked for: one request at a
        // time, in order.
        const code = shown.objects.TransferCodeText.text;
        await phone.context.close();

        const fresh = await openGame(rig, '?seed=6&ads=none');
        await openAccount(fresh);
        await fresh.tap('AccountManager.HaveCode(true)');
        await fresh.waitFor('the code panel', (s) => s.objects.CodeField?.active);
        await fresh.tap('AccountManager.EditCode()');
        const field = fresh.page.locator('#ivorela-field');
        await field.waitFor({ state: 'visible' });
        await field.pressSequentially(code.toLowerCase());  // read out, typed in any case
        await field.press('Enter');
        const asking = await fresh.waitFor('the question', (s) => s.alert);
        assert.equal(asking.alert.title, 'Restore that player?');
        await fresh.shot('online-restore-asked');
        await fresh.tapPoint(await fresh.canvasPoint(0.3, 0.57));  // "Restore"
        const restored = await fresh.waitFor('the player restored', (s) =>
            s.online.player === player && s.objects.TotalDiamond?.text === '4321');
        assert.equal(restored.prefs._KEY, 7);
        await fresh.shot('online-restored');
        assert.deepEqual(fresh.errors, []);
        await fresh.context.close();
    });
});
