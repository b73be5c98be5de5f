// The package's functions against the native programs, byte for byte, and the module's limits.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import {
    byteFixtures, example, forms, fixturesDir, generated, goldenListing, native, nativeBuild, nativeListing, nativeQm2asm,
    npmDir, root, scratch, sh, texts, wasmBuild, writeAll,
} from './helpers.mjs';

const { list, convert } = createRequire(import.meta.url)(npmDir);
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
        else assert.equal(`qm2txt: ${r.message}\n${texts.usage}\n`, expected.out.toString(), name);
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
        assert.deepEqual(r, { status: 1, listing: new Uint8Array(0), message: texts.notQelmar2File });
    }
});

test('list() and convert() take a Uint8Array, a Buffer or an ArrayBuffer, and throw a TypeError for anything else', async () => {
    const hello = readFileSync(example);
    for (const bytes of [hello, new Uint8Array(hello), hello.buffer.slice(hello.byteOffset, hello.byteOffset + hello.length)]) {
        assert.equal((await list(bytes)).status, 0);
        assert.equal((await convert(bytes, { assembler: 'pasmo' })).status, 0);
    }
    const others = [Uint16Array.from(hello), [...hello], Array(3).fill(300), { length: 3 }, 1e9, 'game.qm', null, undefined,
        new DataView(hello.buffer), new Blob([hello])];
    for (const other of others) {
        await assert.rejects(list(other), { name: 'TypeError', message: /Uint8Array/ }, String(other));
        await assert.rejects(convert(other, { assembler: 'pasmo' }), { name: 'TypeError', message: /Uint8Array/ }, String(other));
    }
});

/* Warnings leave the status 0, as a compiler's do; a line that stops the assembler makes it 2. */
test('convert() ends with status 0 for warnings and 2 for an error line', async () => {
    const cases = [
        [example, 0, 'hello.qm:28: warning: pasmo reads 2*3+1000/10 as (2*3)+(1000/10) = 106; from left to right it is ((2*3)+1000)/10 = 100\n'],
        [join(fixturesDir, 'records.qm'), 2, 'records.qm:5: error: the label BUF is defined again: line 3 defined it first\n'],
    ];
    for (const [path, status, named] of cases) {
        const r = await convert(readFileSync(path), { assembler: 'pasmo', fileName: path.replace(/.*\//, '') });
        assert.equal(r.status, status, path);
        assert.equal(r.named, named, path);
    }
});

test('convert() gives native qm2asm\'s source or code, named lines and status for every form', async () => {
    const inputs = [example, ...Object.values(writeAll(work.dir, byteFixtures())),
        ...generated(work.dir, 20, (seed) => 50 + seed * 13)];
    for (const assembler of forms) {
        for (const path of inputs) {
            const r = await convert(readFileSync(path), { assembler, fileName: path });
            const expected = sh('"$QM2ASM" "$ASM" "$IN"', { QM2ASM: nativeQm2asm, ASM: assembler, IN: path });
            const what = `${assembler} ${path}`;
            assert.equal(r.status, expected.status, what);
            if (r.status === 1) {
                assert.equal(`qm2asm: ${r.message}\n${texts.qm2asmUsage}\n`, expected.err.toString(), what);
                continue;
            }
            assert.ok(Buffer.from(r.source).equals(expected.out), what);
            assert.equal(r.named, expected.err.toString(), what);
            assert.deepEqual(r.lines.map(({ line, message }) => `${path}:${line}: ${message}\n`).join(''), r.named, what);
        }
    }
    const unknown = await convert(readFileSync(example), { assembler: 'nasm' });
    assert.deepEqual(unknown, { status: 1, source: new Uint8Array(0), message: texts.unknownAssembler, named: '', lines: [] });
});

/*
 * The page's conversion: what was said as qm2asm's bytes, and the module's
 * index of them, each line's number and message as convert() reads them.
 */
test('convertBytes() gives qm2asm\'s standard error as bytes, indexed as convert() reads it', async () => {
    const lister = createRequire(import.meta.url)(join(npmDir, 'lister.js'));
    const module = await lister.start(createRequire(import.meta.url)(join(npmDir, 'qm2txt-module.js')));
    const inputs = [example, ...generated(work.dir, 10, (seed) => 300 + seed * 97)];
    for (const assembler of forms) {
        for (const path of inputs) {
            const bytes = readFileSync(path);
            const expected = sh('"$QM2ASM" "$ASM" "$IN"', { QM2ASM: nativeQm2asm, ASM: assembler, IN: path });
            const { named, ...r } = lister.convertBytes(module, bytes, assembler, path);
            const what = `${assembler} ${path}`;
            assert.equal(r.status, expected.status, what);
            assert.ok(Buffer.from(r.source).equals(expected.out), what);
            assert.ok(Buffer.from(named.said).equals(expected.err), what);
            const records = [...named.lines].map((line, k) =>
                ({ line, message: Buffer.from(named.said.subarray(named.starts[k], named.ends[k])).toString() }));
            assert.deepEqual(records, lister.convertWith(module, bytes, assembler, path).lines, what);
        }
    }
    const refused = lister.convertBytes(module, Uint8Array.of(0xfc), 'pasmo', 'x.asm');
    assert.deepEqual([refused.status, refused.message, refused.named.said.length, refused.named.lines.length],
        [1, texts.notQelmar2File, 0, 0]);
});

/* The module linked with 64 MB of memory at most, and the wrapper that every front end lists through. */
const small = {
    lister: createRequire(import.meta.url)(join(npmDir, 'lister.js')),
    factory: createRequire(import.meta.url)(join(wasmBuild, 'web', 'qm2txt-module-small.js')),
};

test('a listing that outgrows the module\'s memory is "cannot write output", never a listing cut short', async () => {
    const module = await small.lister.start(small.factory);
    const wide = join(work.dir, 'wide.qm');
    // 8 MB of records whose terminal form is nine times as long: more than the 64 MB.
    assert.equal(sh(`"${join(nativeBuild, 'tests', 'support', 'make_wide')}" 2800000 "${wide}"`).status, 0);
    const file = readFileSync(wide);
    const shown = small.lister.listWith(module, file, true);
    assert.equal(shown.status, 1);
    assert.equal(shown.message, texts.cannotWriteOutput);
    // What fits is listed whole, by the same module.
    const fits = small.lister.listWith(module, readFileSync(example), false);
    assert.equal(fits.status, 0);
    assert.deepEqual(Buffer.from(fits.listing), nativeListing(example));
});

test('a file larger than the module can hold is "cannot read file", and no length is cut to 32 bits', async () => {
    const module = await small.lister.start(small.factory);
    const padded = Buffer.concat([readFileSync(example), Buffer.alloc(80 << 20)]);
    const results = [small.lister.listWith(module, padded, false), small.lister.convertWith(module, padded, 'z80asm', 'big.qm'),
        small.lister.convertWith(module, padded, 'bin', 'big.qm')];
    for (const r of results) {
        assert.equal(r.status, 1);
        assert.equal(r.message, texts.cannotReadFile);
    }
    // A length past 4 GiB is refused before any of it is read.
    const past4GiB = { length: 2 ** 32 + 10 };
    assert.equal(small.lister.listWith(module, past4GiB, false).message, texts.cannotReadFile);
    assert.equal(small.lister.convertWith(module, past4GiB, 'pasmo', 'x').message, texts.cannotReadFile);
});

test('the package\'s types name the forms of qm2asm\'s usage line', () => {
    const types = readFileSync(join(root, 'web', 'npm', 'index.d.ts'), 'utf8');
    const union = types.match(/assembler: ((?:'[^']*'(?: \| )?)+);/);
    assert.ok(union, 'index.d.ts types the assembler');
    assert.deepEqual(union[1].split(' | ').map((name) => name.slice(1, -1)), forms);
});
