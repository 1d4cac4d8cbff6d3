// The longest frame after the first picture, as a phone player meets it: the home screen, a tap
// on level 1's card, the level's first touch and a few seconds of steering, at a CPU throttle.
//   node bench/first_touch.mjs [--web build/web] [--throttle 4] [--visits 5]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openGame, startPhone, steerFor } from '../tests/e2e/phone.mjs';

// The page's own frame costs (Module.ivorelaFrameMs) counted so far.
function frameCount(game) {
    return game.page.evaluate(() => Module.ivorelaFrameMs.length);
}

async function settle(game, ms) {
    await game.page.waitForTimeout(ms);
}

// One fresh visit at `throttle` times slower CPU (the throttle on from before the page loads).
// Returns each phase's frame costs in ms: `home` (after the first picture), `open` (from the
// tap on the card until the first touch), `touch` (the first touch and the run after it), and
// the first picture's time from navigation.
export async function visitFrames(rig, { throttle = 4, steerMs = 3000 } = {}) {
    const game = await openGame(rig, '?seed=1', {
        prepare: async (page) => {
            const cdp = await page.context().newCDPSession(page);
            await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
        },
    });
    try {
        await settle(game, 2000);
        const marks = [1];
        marks.push(await frameCount(game));
        // Held for a few frames even at the throttle, as a finger is.
        await game.down(await game.controlPoint('MainScreenManager.OpenLevel(1)'));
        await game.page.waitForTimeout(150);
        await game.up();
        await game.waitFor('level 1', (s) => s.scene === 1 && s.run, 30000);
        await settle(game, 1500);
        marks.push(await frameCount(game));
        await steerFor(game, steerMs);
        const costs = await game.page.evaluate(() => Module.ivorelaFrameMs.slice());
        marks.push(costs.length);
        if (costs.length >= 600) throw new Error('more than the page keeps: steer for less');
        const firstPicture = await game.page.evaluate(
            () => performance.getEntriesByName('ivorela-first-frame')[0]?.startTime ?? NaN);
        return { firstPicture, home: costs.slice(marks[0], marks[1]),
                 open: costs.slice(marks[1], marks[2]), touch: costs.slice(marks[2], marks[3]) };
    } finally {
        await game.context.close();
    }
}

// The longest frame after the first picture over `visits` fresh visits: the worst visit's
// longest, each phase's worst, and the median first picture. `rig` is tests/e2e/phone.mjs's
// startPhone().
export async function longestFrameAfterFirstPicture(rig, { throttle = 4, visits = 5 } = {}) {
    const worst = { home: 0, open: 0, touch: 0 };
    const pictures = [];
    const perVisit = [];
    for (let i = 0; i < visits; ++i) {
        const visit = await visitFrames(rig, { throttle });
        pictures.push(visit.firstPicture);
        let longest = 0;
        for (const phase of Object.keys(worst)) {
            const top = Math.max(0, ...visit[phase]);
            worst[phase] = Math.max(worst[phase], top);
            longest = Math.max(longest, top);
        }
        perVisit.push(longest);
    }
    pictures.sort((a, b) => a - b);
    return { longestMs: Math.max(...perVisit), perVisit, phases: worst,
             firstPictureMs: pictures[Math.floor(pictures.length / 2)], throttle, visits };
}

const main = process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url);
if (main) {
    const arg = (name, fallback) => {
        const i = process.argv.indexOf(name);
        return i > 0 ? process.argv[i + 1] : fallback;
    };
    const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
    process.env.IVORELA_WEB_DIR = path.join(path.resolve(root, arg('--web', 'build/web')), 'web');
    const rig = await startPhone();
    try {
        const figure = await longestFrameAfterFirstPicture(rig, {
            throttle: Number(arg('--throttle', 4)), visits: Number(arg('--visits', 5)) });
        const ms = (v) => `${v.toFixed(0)} ms`;
        console.log(`longest frame after the first picture at ${figure.throttle}x throttling: ` +
                    `${ms(figure.longestMs)} over ${figure.visits} visits (target 50 ms)`);
        console.log(`  each visit: ${figure.perVisit.map(ms).join(', ')}`);
        console.log(`  home ${ms(figure.phases.home)}, opening the level ` +
                    `${ms(figure.phases.open)}, the first touch and on ${ms(figure.phases.touch)}`);
        console.log(`  first picture after navigation: ${ms(figure.firstPictureMs)} (median)`);
    } finally {
        await rig.close();
    }
}
