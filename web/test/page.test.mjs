// The page in Chromium and Firefox ESR: opened from a copy alone in a folder
// and from a server on 127.0.0.1, files chosen and dropped, one and many,
// every download compared byte for byte with the native program, refused
// files, and no request beyond the page itself.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { BROWSERS, installed } from './browsers.mjs';
import { byteFixtures, generated, nativeListing, page, requireTool, scratch, writeAll } from './helpers.mjs';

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

async function waitFor(check, what, ms = 20000) {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
        const value = check();
        if (value) return value;
    }
    throw new Error(`timed out waiting for ${what}`);
}

/* A downloaded file, once the browser has finished writing it. */
async function downloaded(dir, name) {
    const path = join(dir, name);
    await waitFor(() => existsSync(path) && !readdirSync(dir).some((f) => /\.(crdownload|part)$/.test(f)), name);
    let size = -1;
    await waitFor(() => {
        const now = statSync(path).size;
        const stable = now === size;
        size = now;
        return stable;
    }, `${name} to be complete`);
    const bytes = readFileSync(path);
    rmSync(path);
    return bytes;
}

async function choose(tab, paths) {
    const input = await tab.$('#files');
    await input.uploadFile(...paths);
}

/* A drop of the files on the page, as the browser would deliver it. */
async function drop(tab, paths) {
    const dropped = paths.map((p) => ({ name: basename(p), base64: readFileSync(p).toString('base64') }));
    await tab.evaluate((dropped) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of dropped) {
            transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        }
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
}

/* Lists the files through the page and checks what it shows and every download. */
async function listAndCheck(tab, paths, give, downloads) {
    const batches = Number(await tab.evaluate(() => document.body.dataset.listed || 0));
    await give(tab, paths);
    await tab.waitForFunction((n) => Number(document.body.dataset.listed || 0) > n, { timeout: 60000 }, batches);
    const shown = await tab.$$eval('section.result', (sections) => sections.map((s) => ({
        file: s.dataset.file,
        message: s.querySelector('.message')?.textContent ?? null,
        download: s.querySelector('a.download')?.getAttribute('download') ?? null,
    })));
    assert.deepEqual(shown.map((s) => s.file), paths.map((p) => basename(p)));
    for (const [i, path] of paths.entries()) {
        if (refused(path)) {
            assert.equal(shown[i].message, 'not a qelmar2 file', path);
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
    const listed = paths.filter((p) => !refused(p));
    assert.deepEqual(Object.keys(zip).sort(), listed.map(listingName).sort());
    for (const path of listed) assert.ok(Buffer.from(zip[listingName(path)]).equals(nativeListing(path)), path);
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
    });
}
