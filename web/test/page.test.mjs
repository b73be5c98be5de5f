// The page in Chromium and Firefox ESR: opened from a copy alone in a folder
// and from a server on 127.0.0.1, files chosen and dropped, one and many,
// every download compared byte for byte with the native program, refused
// files, and no request beyond the page itself.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { basename, dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { BROWSERS, choose, downloaded, drop, installed } from './browsers.mjs';
import {
    assemblers, byteFixtures, codeForm, diskFiles, forms, generated, includer, native, nativeListing, nativeQm2asm, nativeRun, page, requireTool, root, scratch, sh,
    texts, writeAll,
} from './helpers.mjs';

const { unzipSync } = requireTool('fflate');

let work;
let files;
let server;
let served = [];
let alone;
before(async () => {
    work = scratch();
    // The page is one file: a copy alone in a folder of its own must work.
    mkdirSync(join(work.dir, 'alone'));
    alone = join(work.dir, 'alone', 'index.html');
    copyFileSync(page, alone);
    const fixtures = byteFixtures();
    const chosen = ['hello.qm', 'control-bytes.qm', 'text-mode-traps.qm', 'not-qelmar2.qm', 'empty.qm', 'magic-only.qm', 'no-end-marker.qm', 'hello-50.qm'];
    files = Object.values(writeAll(work.dir, Object.fromEntries(chosen.map((n) => [n, fixtures[n]]))));
    files.push(...generated(work.dir, 4, (seed) => 2000 * seed));
    server = createServer((request, response) => {
        served.push(request.url);
        if (request.url !== '/') return response.writeHead(404).end();
        response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(readFileSync(page));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
});
after(() => {
    server.close();
    work.remove();
});

const listingName = (path) => basename(path).replace(/\.[^.]*$/, '') + '.asm';
const refused = (path) => readFileSync(path)[0] !== 0xfd;

/* Lists the files through the page and checks what it shows and every download. */
async function listAndCheck(tab, paths, give, downloads) {
    await listed(tab, give, paths);
    const shown = await tab.$$eval('section.result', (sections) => sections.map((s) => ({
        file: s.dataset.file,
        message: s.querySelector('.message')?.textContent ?? null,
        download: s.querySelector('a.download')?.getAttribute('download') ?? null,
    })));
    assert.deepEqual(shown.map((s) => s.file), paths.map((p) => basename(p)));
    for (const [i, path] of paths.entries()) {
        if (refused(path)) {
            assert.equal(shown[i].message, texts.notQelmar2File, path);
            assert.equal(shown[i].download, null, path);
            continue;
        }
        assert.equal(shown[i].download, listingName(path));
        await tab.click(`section.result:nth-of-type(${i + 1}) a.download`);
        const got = await downloaded(downloads, listingName(path));
        assert.ok(got.equals(nativeListing(path)), `the download of ${path} is the native listing`);
    }
    await tab.click('#all');
    const zip = unzipSync(await downloaded(downloads, 'listings.zip'));
    const kept = paths.filter((p) => !refused(p));
    assert.deepEqual(Object.keys(zip).sort(), kept.map(listingName).sort());
    for (const path of kept) assert.ok(Buffer.from(zip[listingName(path)]).equals(nativeListing(path)), path);
}

for (const browser of BROWSERS) {
    describe(browser.name, { skip: !installed(browser) && `${browser.path} is not installed` }, () => {
        for (const origin of ['file', 'server']) {
            test(`from ${origin === 'file' ? 'a file' : 'a server on 127.0.0.1'}: chosen and dropped, one and many`, async () => {
                const downloads = join(work.dir, `downloads-${browser.name}-${origin}`);
                mkdirSync(downloads);
                const instance = await browser.launch(browser.path, downloads);
                try {
                    const tab = await instance.newPage();
                    const requests = [];
                    tab.on('request', (r) => requests.push(r.url()));
                    const url = origin === 'file' ? pathToFileURL(alone).href : `http://127.0.0.1:${server.address().port}/`;
                    served = [];
                    await tab.goto(url);
                    await tab.waitForSelector('body[data-ready]', { timeout: 20000 });
                    for (const give of [choose, drop]) {
                        await listAndCheck(tab, [files[0]], give, downloads);
                        await listAndCheck(tab, files, give, downloads);
                    }
                    const probe = `http://127.0.0.1:${server.address().port}/probe`;
                    const tried = await tab.evaluate((u) => fetch(u).then(() => 'connected', () => 'refused'), probe);
                    assert.equal(tried, 'refused', 'the policy refuses a connection the page would make');
                    // Firefox reports no request event for a page opened from file://.
                    if (requests.length > 0 || origin === 'server') assert.equal(requests[0], url);
                    const beyond = requests.filter((r) => r !== url && !r.startsWith('blob:') && r !== probe);
                    assert.deepEqual(beyond, [], 'requests beyond the page');
                    if (origin === 'server') assert.deepEqual(served, ['/'], 'what the server was asked for');
                } finally {
                    await instance.close();
                }
            });
        }

        test('the zip of the example disk, dropped whole, assembles with the README\'s commands', async (t) => {
            const downloads = join(work.dir, `downloads-${browser.name}-disk`);
            mkdirSync(downloads);
            await checkDiskAssembles(t, browser, downloads);
        });

        test('the page never stops, marks only what was escaped, and names entries safely', async () => {
            const downloads = join(work.dir, `downloads-${browser.name}-defects`);
            mkdirSync(downloads);
            const instance = await browser.launch(browser.path, downloads);
            try {
                await checkBeforeReady(instance);
                const tab = await instance.newPage();
                await tab.goto(pathToFileURL(alone).href);
                await tab.waitForSelector('body[data-ready]', { timeout: 20000 });
                await checkBeforeAnyFile(tab);
                await checkNoStaleZip(tab, downloads);
                await checkUnreadableFile(tab);
                await checkEscapesOnly(tab);
                await checkSafeEntries(tab, downloads);
                await checkAssemblerForms(tab, downloads);
                await checkCodeForm(tab, downloads);
                await checkBeyondAscii(tab, downloads);
                await checkManyMessages(tab, downloads);
                await checkOneRun(tab, downloads);
                await checkPhone(tab);
            } finally {
                await instance.close();
            }
        });
    });
}

/*
 * The README's commands that assemble a disk that qm2asm converted into
 * src/, by assembler: the lines after its qm2asm ... -d src line (which may
 * end with &&), in the
 * first recipe that has any.
 */
function diskCommands() {
    const readme = readFileSync(join(root, 'README.md'), 'utf8');
    const commands = {};
    for (const [, block] of readme.matchAll(/```sh\n([\s\S]*?)```/g)) {
        const lines = block.trim().split('\n');
        const at = lines.findIndex((l) => /^\S*qm2asm \S+ -d src \S*disk\/\*( &&)?$/.test(l.trim()));
        if (at < 0 || at === lines.length - 1) continue;
        commands[lines[at].match(/qm2asm (\S+)/)[1]] ??= lines.slice(at + 1).join('\n');
    }
    return commands;
}

/* What the README says the example disk assembles to, in every form. */
const DISK_BYTES = 53;
const DISK_MD5 = '86c7ff40831b5afb2a9b953a3de3c9cc';

/* Every file of the folder, by name, with its bytes. */
const filesIn = (dir) => Object.fromEntries(readdirSync(dir).sort().map((name) => [name, readFileSync(join(dir, name))]));

/*
 * The example disk dropped whole, for each assembler: the page's zip, as
 * Debian's unzip extracts it, holds what qm2asm -d writes, and assembles
 * with the README's commands to the disk's bytes.
 */
async function checkDiskAssembles(t, browser, downloads) {
    const commands = diskCommands();
    const instance = await browser.launch(browser.path, downloads);
    try {
        const tab = await instance.newPage();
        await tab.goto(pathToFileURL(alone).href);
        await tab.waitForSelector('body[data-ready]', { timeout: 20000 });
        await listed(tab, drop, diskFiles());
        for (const assembler of assemblers) {
            assert.ok(commands[assembler], `the README assembles a disk for ${assembler}`);
            const tool = commands[assembler].trim().split(/\s/)[0];
            const missing = sh('command -v "$TOOL" >/dev/null', { TOOL: tool }).status !== 0;
            await t.test(assembler, { skip: missing && `${tool} is not installed` }, async () => {
                await reformed(tab, assembler);
                const dir = join(downloads, `disk-${assembler}`);
                const zipName = `${assembler}-sources.zip`;
                const run = nativeRun(join(dir, 'native'), assembler, zipName, diskFiles());
                assert.equal(await tab.$eval('#status', (e) => e.textContent), run.summary);
                await tab.click('#all');
                mkdirSync(join(dir, 'page'));
                writeFileSync(join(dir, 'page', zipName), await downloaded(downloads, zipName));
                const unzipped = sh('cd "$DIR" && unzip -q -d src "$ZIP"', { DIR: join(dir, 'page'), ZIP: zipName });
                assert.equal(unzipped.status, 0, unzipped.err.toString());
                const expected = {};
                for (const [name, bytes] of Object.entries(run.written)) {
                    expected[name] = bytes;
                    if (run.said(name)) expected[`${name}.txt`] = Buffer.from(run.said(name));
                }
                assert.deepEqual(filesIn(join(dir, 'page', 'src')), Object.fromEntries(Object.entries(expected).sort()));
                renameSync(join(dir, 'native', zipName), join(dir, 'native', 'src'));
                const built = {};
                for (const which of ['page', 'native']) {
                    const r = sh(`set -e\ncd "$DIR"\n${commands[assembler]}`, { DIR: join(dir, which) });
                    assert.equal(r.status, 0, `${which}: ${r.out}${r.err}`);
                    built[which] = readFileSync(join(dir, which, 'main.bin'));
                }
                assert.ok(built.page.equals(built.native), 'the page\'s zip assembles as qm2asm -d\'s folder');
                assert.equal(built.page.length, DISK_BYTES);
                assert.equal(createHash('md5').update(built.page).digest('hex'), DISK_MD5);
            });
        }
    } finally {
        await instance.close();
    }
}

const visible = (tab, selector) => tab.$eval(selector, (e) => e.getClientRects().length > 0);

/*
 * Does what starts a batch and waits until the page has listed that batch:
 * the page numbers its batches in the order queued (data-queued, the last
 * one's), and lists them in that order (data-listed, the last one done), so
 * the first queued after `start` is the one it started.
 */
async function batchOf(tab, start) {
    const before = await tab.evaluate(() => Number(document.body.dataset.queued || 0));
    await start();
    await tab.waitForFunction((n) => Number(document.body.dataset.listed || 0) > n, { timeout: 60000 }, before);
}

/* Gives the files and waits until the page has listed them as one batch. */
function listed(tab, give, paths) {
    return batchOf(tab, () => give(tab, paths));
}

/* Chooses the form in the menu and waits until the page has listed the files again in it. */
function reformed(tab, form) {
    return batchOf(tab, () => tab.select('#form', form));
}

function fixture(name) {
    return files.find((f) => basename(f) === name);
}

/*
 * Files chosen while the lister starts wait for it, with a word on the page,
 * and are listed once it is ready: the worker's messages are held back here
 * until the files have been given.
 */
async function checkBeforeReady(instance) {
    const tab = await instance.newPage();
    await tab.evaluateOnNewDocument(() => {
        const held = [];
        let released = false;
        window.Worker = class extends window.Worker {
            set onmessage(handle) {
                super.onmessage = (event) => (released ? handle(event) : held.push(() => handle(event)));
            }
        };
        window.releaseWorker = () => {
            released = true;
            for (const handle of held.splice(0)) handle();
        };
    });
    await tab.goto(pathToFileURL(alone).href);
    const paths = [fixture('hello.qm'), fixture('not-qelmar2.qm')];
    await batchOf(tab, async () => {
        await choose(tab, paths);
        await tab.waitForFunction(() => document.getElementById('status').textContent.startsWith('Starting: '), { timeout: 20000 });
        assert.equal(await tab.$eval('body', (b) => b.dataset.ready ?? 'not ready'), 'not ready');
        assert.equal(await tab.$eval('#status', (e) => e.textContent),
            'Starting: your files will be listed as soon as the lister is ready.');
        await tab.evaluate(() => window.releaseWorker());
    });
    const sections = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, s.querySelector('.message')?.textContent ?? 'listed']));
    assert.deepEqual(sections, [['hello.qm', 'listed'], ['not-qelmar2.qm', texts.notQelmar2File]]);
    assert.equal(await tab.$eval('#status', (e) => e.textContent), `1 of 2 files listed; refused: not-qelmar2.qm (${texts.notQelmar2File})`);
    await tab.close();
}

/* One status line, a line for a browser without scripts, and nothing of a batch before one. */
async function checkBeforeAnyFile(tab) {
    assert.equal(await tab.$$eval('[role=status]', (e) => e.length), 1);
    assert.match(await tab.$eval('noscript', (e) => e.textContent), /JavaScript/);
    assert.equal(await visible(tab, '#all'), false, 'the zip before any file');
    assert.equal(await visible(tab, '#progress'), false, 'the progress before any file');
    assert.equal(await tab.$eval('#status', (e) => e.textContent), 'Ready: choose or drop files.');
}

/* A batch in which nothing could be listed offers no zip, least of all the last batch's. */
async function checkNoStaleZip(tab) {
    await listed(tab, choose, [fixture('hello.qm')]);
    assert.equal(await visible(tab, '#all'), true);
    await listed(tab, choose, [fixture('not-qelmar2.qm')]);
    assert.equal(await visible(tab, '#all'), false, 'a zip after a batch of refused files');
    assert.equal(await tab.$eval('#status', (e) => e.textContent), `0 of 1 file listed; refused: not-qelmar2.qm (${texts.notQelmar2File})`);
    // The same file chosen again is listed again.
    await listed(tab, choose, [fixture('not-qelmar2.qm')]);
}

/* A file that cannot be read is "cannot read file" in its own section, and the batch and the next go on. */
async function checkUnreadableFile(tab) {
    // Chromium cannot read a file whose name is not UTF-8: it names it with U+FFFD and finds no such file.
    const oddName = join(work.dir, 'odd-name', 'MY PROG \uFFFD.QM');
    mkdirSync(join(work.dir, 'odd-name'), { recursive: true });
    copyFileSync(fixture('hello.qm'), oddName);
    await tab.evaluate(() => {
        const read = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = function () {
            if (this.name === 'magic-only.qm') return Promise.reject(new DOMException('gone', 'NotReadableError'));
            if (this.name?.includes('\uFFFD')) return Promise.reject(new DOMException('not found', 'NotFoundError'));
            return read.call(this);
        };
    });
    await listed(tab, drop, [fixture('magic-only.qm'), oddName, fixture('hello.qm')]);
    const sections = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, s.querySelector('.message')?.textContent ?? 'listed', s.querySelector('.why')?.textContent ?? '']));
    assert.deepEqual(sections.map(([file, message]) => [file, message]),
        [['magic-only.qm', texts.cannotReadFile], [basename(oddName), texts.cannotReadFile], ['hello.qm', 'listed']]);
    assert.equal(sections[0][2], '', 'no word on the name of a file whose name is UTF-8');
    assert.match(sections[1][2], /its name holds bytes that are not UTF-8/);
    // In a run, the files that cannot be read are refused, the others written, and the summary counts them.
    await reformed(tab, 'pasmo');
    const run = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, s.querySelector('.message')?.textContent ?? 'written', s.querySelector('.why')?.textContent ?? '']));
    assert.deepEqual(run, sections.map(([file, message, why]) => [file, message === 'listed' ? 'written' : message, why]));
    assert.match(await tab.$eval('#status', (e) => e.textContent), new RegExp(`^1 file written to pasmo-sources\\.zip, .*; 2 files refused \\(${texts.cannotReadFile}: 2\\)$`));
    await reformed(tab, 'listing');
    await listed(tab, choose, [fixture('hello.qm')]);
    assert.equal(await tab.$$eval('section.result', (all) => all.length), 1);
}

/* The four characters \x1B in a comment are text; every byte that the terminal form escaped is marked. */
async function checkEscapesOnly(tab) {
    const path = fixture('control-bytes.qm');
    await listed(tab, choose, [path]);
    const terminal = sh(`python3 "${join(root, 'tests', 'on_terminal.py')}" "$QM2TXT" "$IN"`, { QM2TXT: native, IN: path });
    // Every \x of the terminal form is an escape but the one of the comment's text.
    const escaped = terminal.out.toString('latin1').split('\\x').length - 2;
    const marks = await tab.$$eval('section.result pre .ctl', (all) => all.map((m) => m.textContent));
    assert.equal(marks.length, escaped, 'one mark for each escaped byte, none for the text');
    const last = await tab.$eval('section.result pre', (e) => e.lastChild.textContent);
    assert.ok(last.endsWith('; \\x1B is four characters here\n'), JSON.stringify(last.slice(-40)));
}

/* Entry names from the file's own name, without folders from it, unique without regard to case. */
async function checkSafeEntries(tab, downloads) {
    const dir = join(work.dir, 'hostile');
    mkdirSync(dir, { recursive: true });
    const hostile = ['GAME.qm', 'game.qm', '..\\..\\evil.qm', 'bell\x07esc\x1b.qm'].map((name) => {
        const path = join(dir, name);
        copyFileSync(fixture('hello.qm'), path);
        return path;
    });
    await listed(tab, drop, hostile);
    await tab.click('#all');
    const zip = unzipSync(await downloaded(downloads, 'listings.zip'));
    assert.deepEqual(Object.keys(zip).sort(), ['GAME.asm', 'bell_esc_.asm', 'evil.asm', 'game-2.asm']);
}

/* What native qm2asm said of the lines: [LINE, message] each, the message past "FILE:LINE: ". */
const saidBy = (native) => native.err.toString().trim().split('\n').map((l) => l.match(/:(\d+): (.*)$/).slice(1));
const isError = (message) => message.startsWith('error: ');

/* The page's count of the named lines: a line with an error said of it is an error, one with warnings only a warning. */
function namedNote(said) {
    const lines = new Set(said.map(([line]) => line));
    const errors = new Set(said.filter(([, message]) => isError(message)).map(([line]) => line));
    const count = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;
    return `${lines.size} named: ${count(errors.size, 'error')}, ${count(lines.size - errors.size, 'warning')}`;
}

/* Written for an assembler: the native qm2asm's source, its named lines marked and counted, the zip of that form. */
async function checkAssemblerForms(tab, downloads) {
    const hello = fixture('hello.qm');
    await listed(tab, choose, [hello]);
    const menu = await tab.$$eval('#form option', (all) => all.map((o) => [o.value, o.textContent]));
    assert.deepEqual(menu.map(([value]) => value), ['listing', ...forms]);
    // The assemblers' own names, spelled here apart from the core's table.
    assert.deepEqual(menu.map(([, text]) => text), ['as stored (qm2txt)', 'for pasmo', 'for z80asm', 'for GNU as', 'as Z80 code (qm2asm bin)']);
    for (const assembler of assemblers) {
        const native = sh('"$QM2ASM" "$ASM" "$IN"', { QM2ASM: nativeQm2asm, ASM: assembler, IN: hello });
        await reformed(tab, assembler);
        const named = await tab.$$eval('section.result pre mark.named', (all) => all.map((m) => [m.dataset.line, m.title]));
        const said = saidBy(native);
        assert.deepEqual(named, said, assembler);
        assert.match(await tab.$eval('section.result .note', (e) => e.textContent), new RegExp(`, ${namedNote(said)}$`));
        assert.equal(await tab.$eval('section.result details', (e) => e.open), said.some(([, m]) => isError(m)), 'the list open when a line has an error');
        await tab.click('section.result a.download');
        assert.ok((await downloaded(downloads, 'hello.asm')).equals(native.out), `the download for ${assembler}`);
        // What was said of the lines, beside the source, naming it as qm2asm -d names the written file.
        const diagnostics = native.err.toString().replaceAll(`${hello}:`, 'hello.asm:');
        await tab.click('section.result a.download:nth-of-type(2)');
        assert.equal((await downloaded(downloads, 'hello.asm.txt')).toString(), diagnostics, `the diagnostics for ${assembler}`);
        await tab.click('#all');
        const zip = unzipSync(await downloaded(downloads, `${assembler}-sources.zip`));
        assert.deepEqual(Object.keys(zip).sort(), ['hello.asm', 'hello.asm.txt']);
        assert.ok(Buffer.from(zip['hello.asm']).equals(native.out), `the zip for ${assembler}`);
        assert.equal(Buffer.from(zip['hello.asm.txt']).toString(), diagnostics, `the zip's diagnostics for ${assembler}`);
        // The run's summary, as qm2asm -d says it of the zip as its folder, stays once the zip is made.
        const run = nativeRun(join(downloads, `run-${assembler}`), assembler, `${assembler}-sources.zip`, [hello]);
        assert.equal(await tab.$eval('#status', (e) => e.textContent), `${run.summary}. The zip of 2 files is made.`);
    }
    await reformed(tab, 'listing');
}

/* The name of a file's code, beside the source that qm2asm -d names as listingName does. */
const codeName = (path) => basename(path).replace(/\.[^.]*$/, '') + '.bin';

/*
 * Written as code: each program's code and what was said of each file's
 * lines, byte for byte as native qm2asm bin writes them, of hello.qm alone
 * (as qm2asm bin FILE writes it) and of the example disk dropped whole, in
 * its zip (as qm2asm bin -d writes it); the status line is the run's.
 */
async function checkCodeForm(tab, downloads) {
    const hello = fixture('hello.qm');
    await listed(tab, choose, [hello]);
    await reformed(tab, codeForm);
    const alone = sh('cd "$DIR" && "$QM2ASM" "$FORM" "$IN"', { DIR: dirname(hello), QM2ASM: nativeQm2asm, FORM: codeForm, IN: basename(hello) });
    assert.equal(alone.status, 0);
    const note = await tab.$eval('section.result .note', (e) => e.textContent);
    assert.match(note, new RegExp(`^${alone.out.length} bytes of code from .*, ${namedNote(saidBy(alone))}$`));
    await tab.click('section.result a.download');
    assert.ok((await downloaded(downloads, codeName(hello))).equals(alone.out), 'the code of hello.qm');
    await tab.click('section.result a.download:nth-of-type(2)');
    assert.equal((await downloaded(downloads, `${codeName(hello)}.txt`)).toString(), alone.err.toString(), 'what was said of hello.qm');
    const one = nativeRun(join(downloads, 'code-hello'), codeForm, 'code.zip', [hello]);
    assert.equal(await tab.$eval('#status', (e) => e.textContent), one.summary);

    const disk = diskFiles();
    await listed(tab, drop, disk);
    const copies = join(downloads, 'code-disk');
    mkdirSync(copies);
    for (const path of disk) copyFileSync(path, join(copies, basename(path)));
    const run = nativeRun(copies, codeForm, 'code.zip', disk.map((path) => basename(path)));
    assert.equal(await tab.$eval('#status', (e) => e.textContent), run.summary);
    const links = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, [...s.querySelectorAll('a.download')].map((a) => a.download)]));
    const lines = run.err.toString().split(/(?<=\n)/);
    const saidOf = (path) => lines.filter((l) => l.startsWith(`${basename(path)}:`)).join('');
    const expected = {};
    for (const path of disk) {
        if (run.written[codeName(path)]) expected[codeName(path)] = run.written[codeName(path)];
        if (saidOf(path)) expected[`${codeName(path)}.txt`] = Buffer.from(saidOf(path));
    }
    assert.deepEqual(links, disk.map((path) => [basename(path), Object.keys(expected).filter((name) => name.startsWith(codeName(path)))]));
    await tab.click('#all');
    const zip = unzipSync(await downloaded(downloads, 'code.zip'));
    assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
    for (const [name, bytes] of Object.entries(expected)) assert.ok(Buffer.from(zip[name]).equals(bytes), `${name} in the zip`);
    await reformed(tab, 'listing');
}

/*
 * Names and bytes beyond ASCII: the assembler's form shows each byte from
 * 0x80 as the listing form does, and Debian's unzip extracts the zip's names
 * as they were given, UTF-8 and all.
 */
async function checkBeyondAscii(tab, downloads) {
    const dir = `${downloads}-beyond-ascii`;
    mkdirSync(join(dir, 'unzipped'), { recursive: true });
    const path = includer(join(dir, 'Größe demo.qm'), 'Größe.qm');
    await listed(tab, choose, [path]);
    const firstLine = () => tab.$eval('section.result pre', (pre) => ({
        text: pre.textContent.split('\n')[0], marks: [...pre.querySelectorAll('.ctl')].map((m) => m.textContent),
    }));
    const shown = { text: '\tINCLUDE\t"Gr\\xC3\\xB6\\xC3\\x9Fe.qm"', marks: ['\\xC3', '\\xB6', '\\xC3', '\\x9F'] };
    assert.deepEqual(await firstLine(), shown, 'the listing form');
    for (const assembler of assemblers) {
        await reformed(tab, assembler);
        assert.deepEqual(await firstLine(), shown, assembler);
    }
    await tab.click('#all');
    writeFileSync(join(dir, 'sources.zip'), await downloaded(downloads, `${assemblers.at(-1)}-sources.zip`));
    const unzipped = sh('cd "$DIR/unzipped" && unzip -q ../sources.zip', { DIR: dir });
    assert.equal(unzipped.status, 0, unzipped.err.toString());
    assert.deepEqual(readdirSync(join(dir, 'unzipped')).sort(), ['Größe demo.asm', 'Größe demo.asm.txt']);
    const native = sh('"$QM2ASM" "$ASM" "$IN"', { QM2ASM: nativeQm2asm, ASM: assemblers.at(-1), IN: path });
    assert.ok(readFileSync(join(dir, 'unzipped', 'Größe demo.asm')).equals(native.out));
    assert.equal(statSync(join(dir, 'unzipped', 'Größe demo.asm')).mode & 0o777, 0o644);
    await reformed(tab, 'listing');
}

/*
 * A program with more messages than the list shows: each named line marked
 * with all its messages, the list cut with a note, and the diagnostics
 * download whole, naming the source as its download is named.  Chosen twice
 * under one name, it is refused twice, as qm2asm -d refuses both.
 */
async function checkManyMessages(tab, downloads) {
    const big = files[files.length - 1];
    await listed(tab, choose, [big]);
    await reformed(tab, 'pasmo');
    const native = sh('"$QM2ASM" pasmo "$IN"', { QM2ASM: nativeQm2asm, IN: big });
    const said = saidBy(native);
    assert.ok(said.length > 1000, `${said.length} messages, more than the list shows`);
    const byLine = new Map();
    for (const [line, message] of said) byLine.set(line, [...(byLine.get(line) || []), message]);
    const first = 'section.result:nth-of-type(1)';
    const marks = await tab.$$eval(`${first} pre mark.named`, (all) => all.map((m) => [m.dataset.line, m.className, m.title]));
    const kindOfLine = (messages) => (messages.some(isError) ? 'error' : 'warning');
    assert.deepEqual(marks, [...byLine].map(([line, messages]) => [line, `named ${kindOfLine(messages)}`, messages.join('\n')]));
    assert.ok(marks.some(([, kind]) => kind === 'named error') && marks.some(([, kind]) => kind === 'named warning'), 'both kinds');
    assert.match(await tab.$eval(`${first} h2 .note`, (e) => e.textContent), new RegExp(`, ${namedNote(said)}$`));
    const items = await tab.$$eval(`${first} ol.named-lines li`, (all) => all.map((li) => [li.className, li.querySelector('.kind').textContent, li.textContent]));
    assert.deepEqual(items, said.slice(0, 1000).map(([line, message]) => {
        const kind = isError(message) ? 'error' : 'warning';
        return [kind, kind, `line ${line}: ${message}`];
    }));
    assert.equal(await tab.$eval(`${first} details`, (e) => e.open), true, 'the list of a source with errors is open');
    assert.equal(await tab.$eval(`${first} details p.note`, (e) => e.textContent),
        `The list shows the first 1000 of ${said.length} messages; the download of what was said holds all of them.`);
    const written = basename(big).replace(/\.qm$/, '.asm');
    await tab.click(`${first} a.download:nth-of-type(2)`);
    const expected = native.err.toString().replaceAll(`${big}:`, `${written}:`);
    assert.equal((await downloaded(downloads, `${written}.txt`)).toString(), expected, written);

    const again = join(work.dir, 'again', basename(big));
    mkdirSync(join(work.dir, 'again'), { recursive: true });
    copyFileSync(big, again);
    await listed(tab, choose, [big, again]);
    const sections = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, s.querySelector('.message')?.textContent, s.querySelectorAll('a').length]));
    const meet = [basename(big), `${written}: ${texts.namesMeet}`, 0];
    assert.deepEqual(sections, [meet, meet]);
    const run = nativeRun(join(downloads, 'run-twice'), 'pasmo', 'pasmo-sources.zip', [big, again]);
    assert.equal(run.status, 1);
    assert.equal(await tab.$eval('#status', (e) => e.textContent), run.summary);
    assert.equal(await visible(tab, '#all'), false, 'a zip of nothing');
    await reformed(tab, 'listing');
}

/* What the program advises of an INCLUDE of a file outside its run, and what the page advises instead. */
const NATIVE_ADVICE = 'convert the files together with -d DIR';
const PAGE_ADVICE = 'drop it with the others';

/*
 * Files dropped together are one run: an INCLUDE of one of them names its
 * source, one of a file not dropped is named with the page's advice, and a
 * file that is not a qelmar2 file is skipped, as qm2asm -d does it.
 */
async function checkOneRun(tab, downloads) {
    const disk = diskFiles();
    const given = disk.filter((p) => /^(MAIN\.QM|TEXT\.QM|NOTES\.TXT)$/.test(basename(p)));
    await listed(tab, drop, given);
    await reformed(tab, 'z80asm');
    const run = nativeRun(join(downloads, 'run-some'), 'z80asm', 'z80asm-sources.zip', given);
    const sections = await tab.$$eval('section.result', (all) => all.map((s) => [s.dataset.file, s.querySelector('.message')?.textContent ?? 'written']));
    assert.deepEqual(sections, [['MAIN.QM', 'written'], ['NOTES.TXT', `${texts.notQelmar2File}, ${texts.skipped}`], ['TEXT.QM', 'written']]);
    const titles = await tab.$$eval('section.result:nth-of-type(1) pre mark.named', (all) => all.map((m) => [m.dataset.line, m.title]));
    assert.deepEqual(titles, [['7', `warning: INCLUDE names "A:SCREEN.QM", a file that this run does not convert: written as it stands; ${PAGE_ADVICE}`]]);
    await tab.click('section.result:nth-of-type(1) a.download:nth-of-type(2)');
    const said = (await downloaded(downloads, 'MAIN.asm.txt')).toString();
    assert.equal(said, run.said('MAIN.asm').replaceAll(NATIVE_ADVICE, PAGE_ADVICE));
    await tab.click('section.result:nth-of-type(1) a.download');
    const source = await downloaded(downloads, 'MAIN.asm');
    assert.ok(source.equals(run.written['MAIN.asm']), 'the source as qm2asm -d writes it');
    assert.match(source.toString(), /\tINCLUDE\t"TEXT\.asm"\n/);
    assert.equal(await tab.$eval('#status', (e) => e.textContent), run.summary);
    await reformed(tab, 'listing');
}

/* On a phone's width nothing sticks out of the column, and the listing shows that it scrolls sideways. */
async function checkPhone(tab) {
    await tab.setViewport({ width: 360, height: 740 });
    await listed(tab, choose, [fixture('hello.qm'), fixture('control-bytes.qm')]);
    const fit = await tab.evaluate(() => {
        const pre = document.querySelector('section.result pre');
        return {
            page: document.documentElement.scrollWidth <= window.innerWidth,
            scrolls: getComputedStyle(pre).overflowX === 'scroll' && pre.scrollWidth > pre.clientWidth,
            // What a listing box holds scrolls inside it; everything else must fit.
            outside: [...document.querySelectorAll('main *')].filter((e) => !e.closest('pre'))
                .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5).map((e) => e.tagName + '.' + e.className),
        };
    });
    assert.deepEqual(fit, { page: true, scrolls: true, outside: [] });
}
