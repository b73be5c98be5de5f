// Debian's Chromium and Firefox ESR, headless, driven by puppeteer-core.
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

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

export const BROWSERS = [
    { name: 'chromium', path: process.env.QM2TXT_CHROMIUM || '/usr/bin/chromium', options: chromium },
    { name: 'firefox', path: process.env.QM2TXT_FIREFOX || '/usr/bin/firefox-esr', options: firefox },
].map((b) => ({
    ...b,
    launch: (path, downloads) => puppeteer.launch({ executablePath: path, headless: true, ...b.options(downloads) }),
}));

export function installed(browser) {
    return existsSync(browser.path);
}
