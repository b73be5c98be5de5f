// Makes web/screenshot.png, the README's picture of the page listing the
// example, from the page in build-wasm/ with Debian's Chromium.
// Usage: node web/screenshot.mjs
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { BROWSERS } from './test/browsers.mjs';
import { example, page, root, scratch } from './test/helpers.mjs';

const work = scratch();
const chromium = BROWSERS.find((b) => b.name === 'chromium');
const browser = await chromium.launch(chromium.path, work.dir);
try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 960, height: 820 });
    await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForSelector('body[data-ready]');
    await (await tab.$('#files')).uploadFile(example);
    await tab.waitForSelector('body[data-listed]');
    await tab.screenshot({ path: join(root, 'web', 'screenshot.png') });
} finally {
    await browser.close();
    work.remove();
}
