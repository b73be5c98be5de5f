// The page's size and its gzipped size as the README states them, against the page that the build made.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { test } from 'node:test';
import { page, root } from './helpers.mjs';

test('the README states the page\'s size and its gzipped size within a tenth', () => {
    const readme = readFileSync(join(root, 'README.md'), 'utf8').replace(/\s+/g, ' ');
    const stated = readme.match(/index\.html`, about (\d+) KB \(about (\d+) KB gzipped\)/);
    assert.ok(stated, 'the README states the page\'s size as "index.html`, about N KB (about M KB gzipped)"');
    const bytes = readFileSync(page);
    const sizes = [['the page', stated[1], bytes.length], ['the page gzipped', stated[2], gzipSync(bytes, { level: 9 }).length]];
    for (const [what, kb, size] of sizes)
        assert.ok(Math.abs(Number(kb) * 1000 - size) <= size / 10, `${what}: the README says about ${kb} KB, the build made ${size} bytes`);
});
