// The package's function against the native program, byte for byte.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { byteFixtures, fixturesDir, generated, goldenListing, native, nativeListing, npmDir, scratch, sh, writeAll } from './helpers.mjs';

const { list } = createRequire(import.meta.url)(npmDir);
let work;
before(() => (work = scratch()));
after(() => work.remove());

test('the fixtures list as the native program lists them, the golden pairs as written', async () => {
    const paths = writeAll(work.dir, byteFixtures());
    for (const [name, path] of Object.entries(paths)) {
        const r = await list(readFileSync(path));
        const expected = sh('"$QM2TXT" "$IN"', { QM2TXT: native, IN: path });
        assert.equal(r.status, expected.status, name);
        if (existsSync(join(fixturesDir, name))) assert.deepEqual(Buffer.from(r.listing), goldenListing(name), name);
        if (r.status === 0) assert.deepEqual(Buffer.from(r.listing), expected.out, name);
        else assert.equal(`qm2txt: ${r.message}\nusage: qm2txt <file>\n`, expected.out.toString(), name);
    }
});

test('three hundred generated programs list byte for byte', async () => {
    for (const path of generated(work.dir, 300, (seed) => 20 + (seed * 37) % 400)) {
        const r = await list(readFileSync(path));
        assert.equal(r.status, 0, path);
        assert.ok(Buffer.from(r.listing).equals(nativeListing(path)), path);
    }
});

test('the terminal form shows the bytes a terminal would act on', async () => {
    const file = Uint8Array.from([0xfd, 0x05, 0xbe, 0x01, 0x1b, 0x9b, 0x09, 0xff]);
    const r = await list(file, { terminal: true });
    assert.equal(Buffer.from(r.listing).toString('latin1'), '\tNOP\t\t; \\x1B\\x9B\t\n');
    const exact = await list(file);
    assert.deepEqual([...exact.listing], [...Buffer.from('\tNOP\t\t; \x1b\x9b\t\n', 'latin1')]);
});

test('a file that is not a qelmar2 file gives the message and status 1', async () => {
    for (const bytes of [[], [0xfc], [0x41, 0x42]]) {
        const r = await list(Uint8Array.from(bytes));
        assert.deepEqual(r, { status: 1, listing: new Uint8Array(0), message: 'not a qelmar2 file' });
    }
});
