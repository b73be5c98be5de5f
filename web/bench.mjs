// Measures the WebAssembly lister against the native program in one run: a
// 2-million-line program listed by the native program, by the package's
// function in node, and by the page in Chromium and Firefox ESR; and the
// page's start in each browser.  A benchmark, not a test.
// Usage: node web/bench.mjs [lines]
import { spawnSync } from 'node:child_process';
import { openSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { BROWSERS, installed } from './test/browsers.mjs';
import { native, nativeBuild, npmDir, page, scratch } from './test/helpers.mjs';

const lines = process.argv[2] || '2000000';
const RUNS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = scratch();
const program = join(work.dir, 'large.qm');
spawnSync(join(nativeBuild, 'tests', 'support', 'make_program'), [lines, '42', program]);
const bytes = readFileSync(program);
console.log(`web bench: ${lines} lines, ${statSync(program).size} bytes`);

function nativeMs() {
    const sink = openSync('/dev/null', 'w');
    const begun = process.hrtime.bigint();
    spawnSync(native, [program], { stdio: ['ignore', sink, 'inherit'] });
    return Number(process.hrtime.bigint() - begun) / 1e6;
}

async function nodeMs() {
    const { list } = createRequire(import.meta.url)(npmDir);
    await list(Uint8Array.of(0xfd));
    const begun = process.hrtime.bigint();
    const r = await list(bytes);
    if (r.status !== 0) throw new Error('the module did not list the program');
    return Number(process.hrtime.bigint() - begun) / 1e6;
}

/* The worker's own time for each listing, and when the module was ready after navigation. */
async function browserMs(browser) {
    const instance = await browser.launch(browser.path, work.dir);
    try {
        const listed = [];
        const ready = [];
        for (let i = 0; i < RUNS; i++) {
            const tab = await instance.newPage();
            await tab.goto(pathToFileURL(page).href);
            await tab.waitForSelector('body[data-ready]');
            ready.push(await tab.evaluate(() => window.qm2txtReadyAt));
            await (await tab.$('#files')).uploadFile(program);
            await tab.waitForSelector('body[data-listed]', { timeout: 300000 });
            listed.push(Number(await tab.$eval('section.result', (s) => s.dataset.ms)));
            await tab.close();
        }
        return { listed, ready };
    } finally {
        await instance.close();
    }
}

const rows = [];
for (let i = 0; i < RUNS; i++) rows.push({ native: nativeMs(), node: await nodeMs() });
const nativeMedian = median(rows.map((r) => r.native));
const report = (what, ms) => console.log(`web bench: ${what.padEnd(9)} median ${median(ms).toFixed(0).padStart(6)} ms, ${(median(ms) / nativeMedian).toFixed(2)}x native`);
console.log(`web bench: native    median ${nativeMedian.toFixed(0).padStart(6)} ms`);
report('node', rows.map((r) => r.node));
for (const browser of BROWSERS.filter(installed)) {
    const { listed, ready } = await browserMs(browser);
    report(browser.name, listed);
    console.log(`web bench: ${browser.name} module ready ${median(ready).toFixed(0)} ms after navigation (median of ${RUNS})`);
}
work.remove();
