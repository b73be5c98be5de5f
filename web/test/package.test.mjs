// The packed npm package, installed in an empty folder as a user installs it:
// its two commands, its functions, the README's example and its types.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { example, nativeQm2asm, npmDir, root, scratch, sh, testDeps } from './helpers.mjs';

let work;
let app;
before(() => {
    work = scratch();
    const packed = sh('cd "$DIR" && npm pack --silent "$PKG"', { DIR: work.dir, PKG: npmDir });
    assert.equal(packed.status, 0, packed.err.toString());
    const tarball = join(work.dir, packed.out.toString().trim().split('\n').pop());
    app = join(work.dir, 'app');
    const installed = sh('mkdir "$APP" && cd "$APP" && npm init -y >/dev/null && npm install --offline --no-audit --no-fund "$TGZ"', { APP: app, TGZ: tarball });
    assert.equal(installed.status, 0, installed.err.toString());
});
after(() => work.remove());

const expected = () => readFileSync(join(example, '..', 'hello.asm'));

/* The package README's JavaScript example, the first js block after "In JavaScript". */
function readmeExample() {
    const readme = readFileSync(join(root, 'web', 'npm', 'README.md'), 'utf8');
    const block = readme.slice(readme.indexOf('In JavaScript')).match(/```js\n([\s\S]*?)```/);
    assert.ok(block, 'the README has its JavaScript example');
    return block[1];
}

test('the tarball has no runtime dependencies, and its commands run from the folder it is installed in', () => {
    const manifest = JSON.parse(readFileSync(join(npmDir, 'package.json'), 'utf8'));
    assert.equal(manifest.dependencies, undefined);
    const listed = sh('cd "$APP" && npx --offline qm2txt "$IN"', { APP: app, IN: example });
    assert.equal(listed.status, 0, listed.err.toString());
    assert.deepEqual(listed.out, expected());
    const converted = sh('cd "$APP" && npx --offline qm2asm z80asm "$IN"', { APP: app, IN: example });
    const native = sh('"$QM2ASM" z80asm "$IN"', { QM2ASM: nativeQm2asm, IN: example });
    assert.equal(converted.status, 0);
    assert.deepEqual(converted.out, native.out);
    assert.equal(converted.err.toString(), native.err.toString());
});

test('the README\'s example runs saved as .mjs, .cjs and .js', () => {
    for (const name of ['list.mjs', 'list.cjs', 'list.js']) {
        writeFileSync(join(app, name), readmeExample());
        const r = sh('cd "$APP" && node "$NAME" "$IN"', { APP: app, NAME: name, IN: example });
        assert.equal(r.status, 0, `${name}: ${r.err}`);
        assert.deepEqual(r.out, expected(), name);
    }
});

test('TypeScript checks the README\'s example and calls of convert() and convertAll() against the package\'s types', () => {
    const calls = `${readmeExample()}
import('qm2txt').then(async ({ convert }) => {
    const { status, source, lines } = await convert(new Uint8Array(0), { assembler: 'gnu-as' });
    const codes: (0 | 1 | 2)[] = [status];
    const first: number | undefined = lines[0]?.line;
    return [codes, first, source.byteLength];
});
import('qm2txt').then(async ({ convertAll }) => {
    const run = await convertAll([{ name: 'MAIN.QM', bytes: new Uint8Array(0) }, { name: new Uint8Array([0x41]), bytes: new ArrayBuffer(0) }],
        { assembler: 'z80asm', folder: 'src' });
    const codes: (0 | 1 | 2)[] = [run.status, ...run.files.map((f) => f.status)];
    const written: string[] = run.files.map((f) => f.written);
    const first: number | undefined = run.files[0]?.lines[0]?.line;
    return [codes, written, first, run.summary.length, run.files.some((f) => f.skipped)];
});
export {};
`;
    writeFileSync(join(app, 'check.mts'), calls);
    const tsc = join(testDeps, 'node_modules', 'typescript', 'bin', 'tsc');
    const types = join(testDeps, 'node_modules', '@types');
    const r = sh('cd "$APP" && node "$TSC" --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 --typeRoots "$TYPES" --types node check.mts',
        { APP: app, TSC: tsc, TYPES: types });
    assert.equal(r.status, 0, r.out.toString() + r.err.toString());
    // The same check fails where the types say it must: the types are read.
    writeFileSync(join(app, 'wrong.mts'), "import('qm2txt').then(({ convert }) => convert(new Uint8Array(0), { assembler: 'nasm' }));\n" +
        "import('qm2txt').then(({ convertAll }) => convertAll([{ name: 'A.QM', bytes: new Uint8Array(0) }], { assembler: 'nasm2' }));\nexport {};\n");
    const wrong = sh('cd "$APP" && node "$TSC" --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 --typeRoots "$TYPES" --types node wrong.mts',
        { APP: app, TSC: tsc, TYPES: types });
    assert.notEqual(wrong.status, 0);
    assert.match(wrong.out.toString(), /wrong.mts\(1,.*"nasm"/);
    assert.match(wrong.out.toString(), /wrong.mts\(2,.*"nasm2"/);
});
