// Measures the WebAssembly lister against the native program in one run: a
// 2-million-line program listed by the native program (to /dev/null, and to
// a file), by the package's function in node, and by the page in Chromium and
// Firefox ESR, in a fresh tab each time and ten times in one tab, with the
// browser's memory after each of those batches; and the page's start in each
// browser.  Then the same program converted for each assembler by native
// qm2asm, by the package's convert() in node and by the page in each browser,
// the first file in a fresh tab and a later one in the same tab.  A
// benchmark, not a test.
// Usage: node web/bench.mjs [lines] [qm2asm]   (qm2asm: the conversions only)
import { spawnSync } from 'node:child_process';
import { closeSync, openSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { BROWSERS, installed } from './test/browsers.mjs';
import { assemblers, native, nativeBuild, nativeQm2asm, npmDir, page, scratch } from './test/helpers.mjs';

const lines = process.argv[2] || '2000000';
const conversionsOnly = process.argv[3] === 'qm2asm';
const RUNS = 7;
/* Batches in one tab: enough for the browser's memory to show whether it stays flat. */
const BATCHES = 10;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = scratch();
const program = join(work.dir, 'large.qm');
spawnSync(join(nativeBuild, 'tests', 'support', 'make_program'), [lines, '42', program]);
const bytes = readFileSync(program);
console.log(`web bench: ${lines} lines, ${statSync(program).size} bytes`);

function nativeMs(to = '/dev/null') {
    const sink = openSync(to, 'w');
    const begun = process.hrtime.bigint();
    spawnSync(native, [program], { stdio: ['ignore', sink, 'inherit'] });
    const ms = Number(process.hrtime.bigint() - begun) / 1e6;
    closeSync(sink);
    return ms;
}

/* The resident memory of a process and all its descendants, in MB (Linux's /proc). */
function treeMB(pid) {
    const children = new Map();
    for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
        try {
            const parent = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
            children.set(parent, [...(children.get(parent) || []), Number(entry)]);
        } catch {
            // The process ended while it was read.
        }
    }
    let kb = 0;
    for (const stack = [pid]; stack.length > 0;) {
        const p = stack.pop();
        try {
            kb += Number(readFileSync(`/proc/${p}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
        } catch {
            // The process ended while it was read.
        }
        stack.push(...(children.get(p) || []));
    }
    return kb / 1024;
}

/* Native qm2asm as a whole process, its source and what it says of the lines to /dev/null. */
function nativeConvertMs(assembler) {
    const begun = process.hrtime.bigint();
    spawnSync(nativeQm2asm, [assembler, program], { stdio: 'ignore' });
    return Number(process.hrtime.bigint() - begun) / 1e6;
}

/* The time of convert(), and then of reading its records of the named lines, which it makes when first read. */
async function nodeConvertMs(assembler) {
    const { convert } = createRequire(import.meta.url)(npmDir);
    await convert(Uint8Array.of(0xfd), { assembler });
    const begun = process.hrtime.bigint();
    const r = await convert(bytes, { assembler });
    const converted = process.hrtime.bigint();
    if (r.status === 1 || r.lines.length === 0) throw new Error(`the module did not convert the program for ${assembler}`);
    return { ms: Number(converted - begun) / 1e6, records: Number(process.hrtime.bigint() - converted) / 1e6 };
}

/*
 * Native qm2asm timed now, and then just after each conversion that the
 * returned function is given the time of: each conversion is set against the
 * mean of the native runs on either side of it, so that a ratio compares runs
 * made side by side on a machine whose speed drifts.
 */
function besideNative(assembler) {
    let before = nativeConvertMs(assembler);
    return (ms) => {
        const after = nativeConvertMs(assembler);
        const pair = { ms, native: (before + after) / 2 };
        before = after;
        return pair;
    };
}

/*
 * The worker's own time for the conversion for each assembler, beside native
 * qm2asm: the first file in a fresh tab, then a later file in the same tab,
 * as for the listing.
 */
async function browserConvertRatios(browser) {
    const instance = await browser.launch(browser.path, work.dir);
    try {
        const times = {};
        for (const assembler of assemblers) {
            times[assembler] = { first: [], again: [] };
            for (let i = 0; i < RUNS; i++) {
                const pair = besideNative(assembler);
                const tab = await instance.newPage();
                await tab.goto(pathToFileURL(page).href);
                await tab.waitForSelector('body[data-ready]');
                await tab.select('#form', assembler);
                for (let n = 1; n <= 2; n++) {
                    await (await tab.$('#files')).uploadFile(program);
                    await tab.waitForFunction((k) => Number(document.body.dataset.listed || 0) >= k, { timeout: 300000 }, n);
                    const ms = Number(await tab.$eval('section.result', (s) => s.dataset.ms));
                    times[assembler][n === 1 ? 'first' : 'again'].push(pair(ms));
                }
                await tab.close();
            }
        }
        return times;
    } finally {
        await instance.close();
    }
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
        return { listed, ready, ...(await oneTab(instance)) };
    } finally {
        await instance.close();
    }
}

/* Batches of the file in one tab: each later listing's time, and the browser's memory after each batch. */
async function oneTab(instance) {
    const tab = await instance.newPage();
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForSelector('body[data-ready]');
    const again = [];
    const memory = [];
    for (let i = 1; i <= BATCHES; i++) {
        await (await tab.$('#files')).uploadFile(program);
        await tab.waitForFunction((n) => Number(document.body.dataset.listed || 0) >= n, { timeout: 300000 }, i);
        again.push(Number(await tab.$eval('section.result', (s) => s.dataset.ms)));
        await new Promise((resolve) => setTimeout(resolve, 1000));
        memory.push(treeMB(instance.process().pid));
    }
    await tab.close();
    return { again: again.slice(1), memory };
}

if (!conversionsOnly) {
    const rows = [];
    const listingFile = join(work.dir, 'large.asm');
    for (let i = 0; i < RUNS; i++) rows.push({ native: nativeMs(), toFile: nativeMs(listingFile), node: await nodeMs() });
    const nativeMedian = median(rows.map((r) => r.native));
    const report = (what, ms) => console.log(`web bench: ${what.padEnd(18)} median ${median(ms).toFixed(0).padStart(6)} ms, ${(median(ms) / nativeMedian).toFixed(2)}x native`);
    console.log(`web bench: native to /dev/null  median ${nativeMedian.toFixed(0).padStart(6)} ms (the process, started and ended)`);
    report('native to a file', rows.map((r) => r.toFile));
    report('node', rows.map((r) => r.node));
    for (const browser of BROWSERS.filter(installed)) {
        const { listed, ready, again, memory } = await browserMs(browser);
        report(`${browser.name}, new tab`, listed);
        report(`${browser.name}, same tab`, again);
        console.log(`web bench: ${browser.name} module ready ${median(ready).toFixed(0)} ms after navigation (median of ${RUNS})`);
        console.log(`web bench: ${browser.name} memory after each of ${BATCHES} batches in one tab: ${memory.map((m) => m.toFixed(0)).join(', ')} MB`);
    }
}

/*
 * convert() beside native qm2asm, for each assembler, native timed just
 * before and just after each conversion: the ratio is the median of the
 * conversions' ratios to those native runs.
 */
const reportConvert = (assembler, what, pairs) => {
    const ratio = median(pairs.map(({ ms, native }) => ms / native));
    console.log(`web bench: qm2asm ${assembler.padEnd(6)} ${what.padEnd(18)} median ${median(pairs.map((p) => p.ms)).toFixed(0).padStart(6)} ms, ` +
        `${ratio.toFixed(2)}x native qm2asm (median of ${pairs.length} ratios; native ${median(pairs.map((p) => p.native)).toFixed(0)} ms beside)`);
};
for (const assembler of assemblers) {
    const pair = besideNative(assembler);
    const pairs = [];
    const records = [];
    for (let i = 0; i < RUNS; i++) {
        const { ms, records: recordsMs } = await nodeConvertMs(assembler);
        pairs.push(pair(ms));
        records.push(recordsMs);
    }
    reportConvert(assembler, 'node', pairs);
    console.log(`web bench: qm2asm ${assembler.padEnd(6)} node, reading every record of the named lines after convert(): median ${median(records).toFixed(0)} ms more`);
}
for (const browser of BROWSERS.filter(installed)) {
    const times = await browserConvertRatios(browser);
    for (const assembler of assemblers) {
        reportConvert(assembler, `${browser.name}, new tab`, times[assembler].first);
        reportConvert(assembler, `${browser.name}, same tab`, times[assembler].again);
    }
}
work.remove();
