// What the tests of the page and the package share: the native program to
// compare with, the golden fixtures, scratch folders, and running commands.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
/* The native build that every front end is compared with, and the WebAssembly build. */
export const nativeBuild = resolve(process.env.QM2TXT_NATIVE_BUILD || join(root, 'build'));
export const wasmBuild = resolve(process.env.QM2TXT_WASM_BUILD || join(root, 'build-wasm'));
export const native = join(nativeBuild, 'qm2txt');
export const nativeQm2asm = join(nativeBuild, 'qm2asm');
export const page = join(wasmBuild, 'web', 'index.html');
export const npmDir = join(wasmBuild, 'web', 'npm');
export const bin = join(npmDir, 'bin', 'qm2txt.js');
export const qm2asmBin = join(npmDir, 'bin', 'qm2asm.js');
export const example = join(root, 'examples', 'hello.qm');
/* The example disk's files, in the order of their names. */
export const diskDir = join(root, 'examples', 'disk');
export const diskFiles = () => readdirSync(diskDir).sort().map((name) => join(diskDir, name));
/* The tests' tools (puppeteer-core, fflate, TypeScript), which the WebAssembly build installs in its folder. */
export const testDeps = join(wasmBuild, 'web', 'test-deps');
export const requireTool = createRequire(join(testDeps, 'package.json'));

/*
 * The programs' messages and usage lines as the tests expect them, spelled
 * apart from the core's list, as the native build's print_messages prints
 * them, by the names that the module's texts have (cannotReadFile, usage,
 * qm2asmUsage).
 */
export const texts = Object.fromEntries(
    spawnSync(join(nativeBuild, 'tests', 'print_messages')).stdout.toString().trim().split('\n').map((line) => {
        const [name, text] = line.split('\t');
        return [name.replace(/_(.)/g, (_, c) => c.toUpperCase()), text];
    }),
);

/*
 * The forms of qm2asm's usage line, in its order, and its assemblers: its
 * forms but the last, bin, which writes the code itself.
 */
export const forms = texts.qm2asmUsage.split(' ')[2].split('|');
export const assemblers = forms.slice(0, -1);
export const codeForm = forms.at(-1);

/* A fresh folder under TEST_TMPDIR, TMPDIR or the system's, removed by the returned function. */
export function scratch() {
    const base = process.env.TEST_TMPDIR || process.env.TMPDIR || tmpdir();
    const dir = mkdtempSync(join(base, 'qm2txt-web-'));
    return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/* Runs a bash script with the variables of `env` set for it beside the environment. */
export function sh(script, env = {}) {
    const r = spawnSync('bash', ['-c', script], { env: { ...process.env, ...env }, maxBuffer: 1 << 30 });
    return { status: r.status, out: r.stdout, err: r.stderr };
}

export function nativeListing(path) {
    return spawnSync(native, [path], { maxBuffer: 1 << 30 }).stdout;
}

/* The golden pairs NAME.qm and NAME.asm that the C++ fixture builder writes. */
export const fixturesDir = join(root, 'tests', 'fixtures');
export const goldenListing = (name) => readFileSync(join(fixturesDir, name.replace(/\.qm$/, '.asm')));

/* The golden pairs' files, two refused files, and the example cut at every seventh length. */
export function byteFixtures() {
    const fixtures = {};
    for (const name of readdirSync(fixturesDir).filter((n) => n.endsWith('.qm'))) {
        fixtures[name] = readFileSync(join(fixturesDir, name));
    }
    fixtures['not-qelmar2.qm'] = Uint8Array.from([0xfc, 0xff]);
    fixtures['empty.qm'] = new Uint8Array(0);
    const hello = readFileSync(example);
    for (let n = 1; n < hello.length; n += 7) fixtures[`hello-${n}.qm`] = hello.subarray(0, n);
    fixtures['hello.qm'] = hello;
    return fixtures;
}

/* Writes the files into the folder and returns their paths by name. */
export function writeAll(dir, files) {
    const paths = {};
    for (const [name, bytes] of Object.entries(files)) {
        paths[name] = join(dir, name);
        writeFileSync(paths[name], bytes);
    }
    return paths;
}

/* Writes a file of one INCLUDE line for each name, with the fixture builder. */
export function includer(path, ...names) {
    const r = spawnSync(join(nativeBuild, 'tests', 'support', 'make_include'), [path, ...names]);
    if (r.status !== 0) throw new Error(`make_include failed: ${r.stderr}`);
    return path;
}

/* Generated programs of the benchmark's generator, the same for the same seed. */
export function generated(dir, count, lines) {
    const files = [];
    for (let seed = 1; seed <= count; seed++) {
        const path = join(dir, `generated-${seed}.qm`);
        const r = spawnSync(join(nativeBuild, 'tests', 'support', 'make_program'), [String(lines(seed)), String(seed), path]);
        if (r.status !== 0) throw new Error(`make_program failed: ${r.stderr}`);
        files.push(path);
    }
    return files;
}

/*
 * Native qm2asm -d FOLDER of the files, run in `dir`: its status, its
 * standard error, its summary without "qm2asm: ", the files written in
 * FOLDER by name, and what it said of the lines of each, by its written
 * name, as FILE:LINE: message lines naming the file as `as` does (NAME.asm
 * unless given).
 */
export function nativeRun(dir, assembler, folder, paths) {
    mkdirSync(dir, { recursive: true });
    const r = spawnSync(nativeQm2asm, [assembler, '-d', folder, ...paths], { cwd: dir, maxBuffer: 1 << 30 });
    const out = join(dir, folder);
    const written = existsSync(out) ? Object.fromEntries(readdirSync(out).map((name) => [name, readFileSync(join(out, name))])) : {};
    const lines = r.stderr.toString().split(/(?<=\n)/);
    const said = (name, as = name) => lines.filter((l) => l.startsWith(`${folder}/${name}:`)).map((l) => as + l.slice(folder.length + 1 + name.length)).join('');
    return { status: r.status, err: r.stderr, summary: lines.at(-1).replace(/^qm2asm: /, '').replace(/\n$/, ''), written, said };
}
