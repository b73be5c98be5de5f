// Debian's Chromium and Firefox ESR, headless, driven by puppeteer-core, and
// what the page's tests do in a tab: choose files, drop them, take a download.
import { existsSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { basename, delimiter, join } from 'node:path';
import { requireTool } from './helpers.mjs';

const puppeteer = requireTool('puppeteer-core');

const asRoot = process.getuid?.() === 0;

// Each browser's own options: where downloads go without asking, and for
// Chromium, no calls to Google's services at start.
const chromium = (downloads) => ({
    browser: 'chrome',
    downloadBehavior: { policy: 'allow', downloadPath: downloads },
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--disable-quic', ...(asRoot ? ['--no-sandbox'] : [])],
});
const firefox = (downloads) => ({
    browser: 'firefox',
    extraPrefsFirefox: {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
    },
});

/* The browser that the build found (QM2TXT_CHROMIUM, QM2TXT_FIREFOX), or the first of the names on the PATH. */
function browserPath(variable, names) {
    const found = process.env[variable];
    if (found && !found.endsWith('-NOTFOUND')) return found;
    for (const dir of (process.env.PATH || '').split(delimiter)) {
        for (const name of names) if (existsSync(join(dir, name))) return join(dir, name);
    }
    return names[0];
}

export const BROWSERS = [
    { name: 'chromium', path: browserPath('QM2TXT_CHROMIUM', ['chromium', 'chromium-browser']), options: chromium },
    { name: 'firefox', path: browserPath('QM2TXT_FIREFOX', ['firefox-esr', 'firefox']), options: firefox },
].map((b) => ({
    ...b,
    launch: (path, downloads) => puppeteer.launch({ executablePath: path, headless: true, ...b.options(downloads) }),
}));

export function installed(browser) {
    return existsSync(browser.path);
}

/* What check() gives once it gives something, asked every 50 ms for `ms` at most. */
async function waitFor(check, what, ms = 20000) {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
        const value = check();
        if (value) return value;
    }
    throw new Error(`timed out waiting for ${what}`);
}

/* A downloaded file, once the browser has finished writing it. */
export async function downloaded(dir, name) {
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

export async function choose(tab, paths) {
    const input = await tab.$('#files');
    await input.uploadFile(...paths);
}

/* A drop of the files on the page, as the browser would deliver it. */
export async function drop(tab, paths) {
    const dropped = paths.map((p) => ({ name: basename(p), base64: readFileSync(p).toString('base64') }));
    await tab.evaluate((dropped) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of dropped) {
            transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        }
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
}
