// What the tests of the page and the package share: the native program to
// compare with, fixtures, scratch folders, and running commands.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
/* The native build that every front end is compared with, and the WebAssembly build. */
export const nativeBuild = resolve(process.env.QM2TXT_NATIVE_BUILD || join(root, 'build'));
export const wasmBuild = resolve(process.env.QM2TXT_WASM_BUILD || join(root, 'build-wasm'));
export const native = join(nativeBuild, 'qm2txt');
export const page = join(wasmBuild, 'web', 'index.html');
export const npmDir = join(wasmBuild, 'web', 'npm');
export const bin = join(npmDir, 'bin', 'qm2txt.js');
export const example = join(root, 'examples', 'hello.qm');

/* A fresh folder under TEST_TMPDIR, TMPDIR or the system's, removed by the returned function. */
export function scratch() {
    const base = process.env.TEST_TMPDIR || process.env.TMPDIR || tmpdir();
    const dir = mkdtempSync(join(base, 'qm2txt-web-'));
    return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/* Runs a bash script; QM2TXT and IN are set for it. */
export function sh(script, env = {}) {
    const r = spawnSync('bash', ['-c', script], { env: { ...process.env, ...env }, maxBuffer: 1 << 30 });
    return { status: r.status, out: r.stdout, err: r.stderr };
}

export function nativeListing(path) {
    return spawnSync(native, [path], { maxBuffer: 1 << 30 }).stdout;
}

/*
 * Tokenised files built by name, as the C++ tests build them: records of
 * tokens, labels, the end marker and symbol entries.
 */
export const tok = {
    LD: 0x80, CALL: 0x83, RET: 0x84, JP: 0x85, DB: 0xc7, NOP: 0xbe,
    A: 0x80, HL: 0x8b, COMMA: 0x02, SYMBOL: 0xc0, STRING: 0x22, COMMENT: 0x01,
};
export const dec = (v) => [0xe0, v & 0xff, v >> 8];
export const hex = (v) => [0xe1, v & 0xff, v >> 8];
export const sym = (i) => [tok.SYMBOL, i & 0xff, i >> 8];
export const bytesOf = (s) => [...Buffer.from(s, 'latin1')];
export const str = (s) => [tok.STRING, ...bytesOf(s), tok.STRING];
export const comment = (s) => [tok.COMMENT, ...bytesOf(s)];

export class SourceFile {
    constructor() {
        this.body = [];
    }
    line(...tokens) {
        const rest = tokens.flat();
        this.body.push(rest.length, ...rest);
        return this;
    }
    label(index, ...tokens) {
        const rest = [index & 0xff, index >> 8, ...tokens.flat()];
        this.body.push(0x80 | rest.length, ...rest);
        return this;
    }
    endOfLines() {
        this.body.push(0xff);
        return this;
    }
    symbol(name) {
        const entry = bytesOf(name).concat(Array(8).fill(0)).slice(0, 8);
        this.body.push(...entry);
        return this;
    }
    raw(...bytes) {
        this.body.push(...bytes.flat());
        return this;
    }
    file() {
        return Uint8Array.from([0xfd, ...this.body]);
    }
}

/* Files whose listings hold every byte value, damaged files, and the example cut at every length. */
export function byteFixtures() {
    const all = Array.from({ length: 256 }, (_, b) => b);
    const fixtures = {
        'every-byte.qm': new SourceFile()
            .label(0, tok.DB, [tok.STRING, ...all.filter((b) => b !== 0x22).slice(0, 110)])
            .line(comment(String.fromCharCode(...all.slice(0, 120))))
            .line(comment(String.fromCharCode(...all.slice(120, 240))))
            .line(comment(String.fromCharCode(...all.slice(240))), [])
            .line(tok.JP, sym(0), tok.COMMA, sym(1), tok.COMMA, sym(9))
            .endOfLines()
            .symbol('\x1b]2;\x07')
            .symbol('CR\rLF\n')
            .file(),
        'text-mode-traps.qm': new SourceFile()
            .line(tok.DB, str('CR LF\r\nhere'), comment('and\r\nhere'))
            .line(tok.DB, str('end\x1a'), comment('\x00\x1a of file'))
            .line(tok.LD, tok.HL, tok.COMMA, hex(0x0a0d))
            .endOfLines()
            .file(),
        'no-end-marker.qm': new SourceFile().label(0, tok.NOP).line(tok.JP, sym(0)).file(),
        'cut-record.qm': Uint8Array.from([0xfd, 0x7e, 0xc7, 0x22, 0x61, 0x62]),
        'magic-only.qm': Uint8Array.from([0xfd]),
        'not-qelmar2.qm': Uint8Array.from([0xfc, 0xff]),
        'empty.qm': new Uint8Array(0),
    };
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

/* Generated programs of the benchmark's generator, the same for the same seed. */
export function generated(dir, count, lines) {
    const files = [];
    for (let seed = 1; seed <= count; seed++) {
        const path = join(dir, `generated-${seed}.qm`);
        const r = spawnSync(join(nativeBuild, 'bench', 'make_program'), [String(lines(seed)), String(seed), path]);
        if (r.status !== 0) throw new Error(`make_program failed: ${r.stderr}`);
        files.push(path);
    }
    return files;
}
