// Debian's Chromium and Firefox ESR, headless, driven by puppeteer-core.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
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
