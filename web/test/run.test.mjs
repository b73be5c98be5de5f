// convertAll() against native qm2asm -d, byte for byte: each file's source
// or code, what is said of its lines, the files skipped and refused, the
// summary and the status, for every assembler and for bin.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { codeForm, diskDir, forms, generated, nativeQm2asm, npmDir, scratch, sh, texts } from './helpers.mjs';

const { convertAll } = createRequire(import.meta.url)(npmDir);
let work;
before(() => {
    work = scratch();
    generated(work.dir, 3, (seed) => 1500 * seed);
});
after(() => work.remove());

/* What qm2asm advises of an INCLUDE of a file outside its run, and what the package advises instead. */
const NATIVE_ADVICE = 'convert the files together with -d DIR';
const PACKAGE_ADVICE = 'give it to convertAll() with the others';

/* Each case makes the folder disk/ in a folder of its own; $EXAMPLE is the example disk, $PROGRAMS holds generated programs. */
const cases = [
    ['the example disk', 'cp -r "$EXAMPLE" disk'],
    ['names that meet, in another case', 'cp -r "$EXAMPLE" disk && cp disk/MAIN.QM disk/main.qm'],
    ['an INCLUDE of a file not given', 'mkdir disk && cp "$EXAMPLE/MAIN.QM" "$EXAMPLE/TEXT.QM" disk/'],
    ['names that are not UTF-8', 'cp -r "$EXAMPLE" disk && cp disk/TEXT.QM disk/T$\'\\xe9\'.QM && cp disk/NOTES.TXT disk/N$\'\\xff\'.TXT'],
    ['programs with many messages', 'mkdir disk && cp "$PROGRAMS"/generated-*.qm disk/'],
    ['nothing converted', 'mkdir disk && cp "$EXAMPLE/NOTES.TXT" disk/'],
];

/* The files of disk/, in the order of their names' bytes, as the shell's * gives them with LC_ALL=C. */
function given(dir) {
    const names = readdirSync(join(dir, 'disk'), { encoding: 'buffer' }).sort(Buffer.compare);
    return names.map((own) => {
        const path = Buffer.concat([Buffer.from('disk/'), own]);
        // A name that is UTF-8 is given as a string, any other as its bytes.
        const name = Buffer.from(path.toString()).equals(path) ? path.toString() : path;
        return { name, bytes: readFileSync(Buffer.concat([Buffer.from(`${dir}/`), path])) };
    });
}

const nameBytes = (name) => Buffer.from(name);

/*
 * What qm2asm -d writes on standard error for the run: the files skipped,
 * those refused because their names meet, what was said of each file's
 * lines, and the summary.
 */
function saidOf(run) {
    const parts = [];
    for (const f of run.files) if (f.skipped) parts.push('qm2asm: ', nameBytes(f.name), `: ${f.message}, ${texts.skipped}\n`);
    for (const f of run.files) if (f.status === 1 && !f.skipped) parts.push('qm2asm: ', nameBytes(f.name), `: ${f.written}: ${f.message}\n`);
    for (const f of run.files) parts.push(f.named);
    parts.push(`qm2asm: ${run.summary}\n`);
    return Buffer.concat(parts.map((p) => Buffer.from(p)));
}

for (const [what, setup] of cases) {
    test(`convertAll() as qm2asm -d: ${what}`, async () => {
        for (const assembler of forms) {
            const dir = join(work.dir, `${what.replace(/\W+/g, '-')}-${assembler}`);
            const native = sh('mkdir "$DIR" && cd "$DIR" && eval "$SETUP" && LC_ALL=C "$QM2ASM" "$ASM" -d src disk/*', {
                DIR: dir, SETUP: setup, EXAMPLE: diskDir, PROGRAMS: work.dir, QM2ASM: nativeQm2asm, ASM: assembler,
            });
            const run = await convertAll(given(dir), { assembler, folder: 'src' });
            assert.equal(run.status, native.status, `${assembler}: ${native.err}`);
            assert.equal(run.message, '');
            const expected = native.err.toString('latin1').replaceAll(NATIVE_ADVICE, PACKAGE_ADVICE);
            assert.equal(saidOf(run).toString('latin1'), expected, assembler);
            // A file whose code bin does not write has no name to be written under.
            const written = run.files.filter((f) => f.status !== 1 && f.written !== '');
            assert.deepEqual(written.map((f) => f.written).sort(), readdirSync(join(dir, 'src')).sort(), assembler);
            for (const f of written) assert.ok(Buffer.from(f.source).equals(readFileSync(join(dir, 'src', f.written))), `${assembler}: ${f.written}`);
            for (const f of run.files) {
                // bin names the lines in the file as given, the others in the source written.
                const named = assembler === codeForm ? Buffer.from(f.name).toString() : `src/${f.written}`;
                const records = f.lines.map(({ line, message }) => `${named}:${line}: ${message}\n`).join('');
                assert.equal(records, f.named, `${assembler}: the records of ${f.written}`);
            }
        }
    });
}

test('convertAll() says an INCLUDE of a file not given in its own words, and refuses what it cannot take', async () => {
    const main = readFileSync(join(diskDir, 'MAIN.QM'));
    const run = await convertAll([{ name: 'MAIN.QM', bytes: main }], { assembler: 'pasmo' });
    assert.equal(run.summary, '1 file written to ., 1 of them with 2 named lines: 2 to read (warnings)');
    assert.equal(run.files[0].named,
        `./MAIN.asm:7: warning: INCLUDE names "A:SCREEN.QM", a file that this run does not convert: written as it stands; ${PACKAGE_ADVICE}\n` +
        `./MAIN.asm:8: warning: INCLUDE names "text.qm", a file that this run does not convert: written as it stands; ${PACKAGE_ADVICE}\n`);
    assert.deepEqual(await convertAll([{ name: 'MAIN.QM', bytes: main }], { assembler: 'nasm' }),
        { status: 1, summary: '', message: texts.unknownAssembler, files: [] });
    for (const files of [[{ name: 'MAIN.QM', bytes: [...main] }], [{ name: 7, bytes: main }], [null], 'MAIN.QM']) {
        await assert.rejects(convertAll(files, { assembler: 'pasmo' }), TypeError, JSON.stringify(files));
    }
});
