// The package's qm2txt and qm2asm commands against the native programs:
// standard output, standard error and exit status, on tables of command lines.
import assert from 'node:assert/strict';
import { cpSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { bin, byteFixtures, example, generated, native, nativeQm2asm, qm2asmBin, root, scratch, sh, texts, writeAll } from './helpers.mjs';

let work;
before(() => {
    work = scratch();
    writeAll(work.dir, byteFixtures());
});
after(() => work.remove());

/* $QM2TXT is the command under test, $IN a file, $DIR the scratch folder. */
const SAME = [
    ['a named file', 'qm2txt "$IN"'],
    ['a redirected standard input', 'qm2txt <"$IN"'],
    ['a pipe', 'cat "$IN" | qm2txt'],
    ['into a pipe', 'qm2txt "$IN" | cat'],
    ['two arguments', 'qm2txt "$IN" "$IN"'],
    ['three arguments', 'qm2txt "$IN" "$IN" "$IN"'],
    ['a missing file', 'qm2txt "$DIR/none.qm"'],
    ['a folder', 'qm2txt "$DIR"'],
    ['an empty standard input', 'qm2txt </dev/null'],
    ['a closed standard input', 'qm2txt <&-'],
    ['text on standard input', "qm2txt <<<'LD A,5'"],
    ['a file that is not qelmar2', 'qm2txt "$DIR/not-qelmar2.qm"'],
    ['the magic byte alone', 'qm2txt "$DIR/magic-only.qm"'],
    ['a file cut short', 'qm2txt "$DIR/hello-50.qm"'],
    ['a full disk', 'qm2txt "$IN" >/dev/full'],
    ['a refusal to a full disk', 'qm2txt /dev/null >/dev/full'],
    ['every byte value', 'qm2txt "$DIR/control-bytes.qm"'],
];

/* What node cannot copy: each gives another status, and the program's own is asserted. */
const DIFFERENT = [
    ['a closed standard output: node reopens it as /dev/null', 'qm2txt "$IN" >&-', { native: 1, bin: 0 }],
    ['a reader gone away: SIGPIPE kills the program, node gets EPIPE',
        'qm2txt "$BIG" | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}', { native: 141, bin: 1 }],
];

function run(command, script, env = {}) {
    return sh(`qm2txt() { ${command} "$@"; }\n${script}`, { IN: example, DIR: work.dir, ...env });
}

for (const [what, script] of SAME) {
    test(`the bin as the program: ${what}`, () => {
        const expected = run(`"${native}"`, script);
        const actual = run(`node "${bin}"`, script);
        assert.deepEqual(actual.out, expected.out, 'standard output');
        assert.equal(actual.err.toString(), expected.err.toString(), 'standard error');
        assert.equal(actual.status, expected.status, 'exit status');
    });
}

test('what node cannot copy, each as measured', () => {
    const [big] = generated(work.dir, 1, () => 200000);
    for (const [what, script, status] of DIFFERENT) {
        assert.equal(run(`"${native}"`, script, { BIG: big }).status, status.native, `program: ${what}`);
        assert.equal(run(`node "${bin}"`, script, { BIG: big }).status, status.bin, `bin: ${what}`);
    }
});

/* Runs the command with its standard output on a pseudo-terminal, and prints what it wrote. */
const ON_A_TERMINAL = `python3 "${root}/tests/on_terminal.py"`;

test('on a terminal the bin shows control bytes as the program does', (t) => {
    if (sh("python3 -c 'import pty; pty.openpty()'").status !== 0) return t.skip('no pseudo-terminal can be made here');
    const terminal = (command) => sh(`${ON_A_TERMINAL} ${command} "$DIR/control-bytes.qm"`, { DIR: work.dir });
    const expected = terminal(`"${native}"`);
    const actual = terminal(`node "${bin}"`);
    assert.match(expected.out.toString('latin1'), /\\x1B\]2;\\x07/);
    assert.deepEqual(actual.out, expected.out);
    assert.equal(actual.status, 0);
});

/* The reader ends at once, long before node has started and writes: the write gets EPIPE. */
test('a refusal to a reader gone away ends with status 1 and says nothing, as the program ends silently', () => {
    const r = sh('node "$BIN" "$DIR/none.qm" | true; exit ${PIPESTATUS[0]}', { BIN: bin, DIR: work.dir });
    assert.equal(r.err.toString(), '');
    assert.equal(r.status, 1);
});

test('a named file larger than the module can hold is refused unread: "cannot read file"', () => {
    const r = run(`node "${bin}"`, 'truncate -s 4294967306 "$DIR/huge.qm" && qm2txt "$DIR/huge.qm"; status=$?; rm "$DIR/huge.qm"; exit $status');
    assert.equal(r.out.toString(), `qm2txt: ${texts.cannotReadFile}\n${texts.usage}\n`);
    assert.equal(r.err.toString(), '');
    assert.equal(r.status, 1);
});

/* $QM2ASM is the command under test. */
const QM2ASM_SAME = [
    ['a named file', 'qm2asm pasmo "$IN"'],
    ['a redirected standard input', 'qm2asm z80asm <"$IN"'],
    ['a pipe', 'cat "$IN" | qm2asm gnu-as'],
    ['no assembler', 'qm2asm'],
    ['three arguments', 'qm2asm pasmo "$IN" "$IN"'],
    ['another assembler', 'qm2asm nasm "$IN"'],
    ['a missing file', 'qm2asm pasmo "$DIR/none.qm"'],
    ['a file that is not qelmar2', 'qm2asm z80asm "$DIR/not-qelmar2.qm"'],
    ['an empty standard input', 'qm2asm gnu-as </dev/null'],
    ['the magic byte alone', 'qm2asm pasmo "$DIR/magic-only.qm"'],
    ['a file cut short', 'qm2asm z80asm "$DIR/cut-short.qm"'],
    ['every keyword', 'qm2asm pasmo "$DIR/keywords.qm"'],
    ['control bytes', 'qm2asm gnu-as "$DIR/control-bytes.qm"'],
    ['a full disk', 'qm2asm pasmo "$IN" >/dev/full'],
    ['a refusal with standard error closed', 'qm2asm nasm "$IN" 2>&-'],
    ['an assembler typed otherwise', 'qm2asm Pasmo "$IN"'],
    ['the help after the assembler', 'qm2asm pasmo --help'],
    ['-h with a missing file', 'qm2asm nasm none.qm -h'],
    ['the version anywhere', 'qm2asm pasmo "$IN" --version'],
    ['an unknown option', 'qm2asm pasmo --dir out "$IN"'],
    ['-d without its folder', 'qm2asm pasmo -d'],
    ['-d twice', 'qm2asm pasmo -d a -d b "$IN"'],
    ['- for standard input', 'qm2asm z80asm - <"$IN"'],
    ['-- before a name that starts with a dash', 'qm2asm pasmo -- -d'],
    ['a folder', 'qm2asm pasmo "$DIR"'],
    ['a name that is not UTF-8', 'cp "$IN" "$DIR/caf"$\'\\xe9\'".qm" && qm2asm gnu-as "$DIR/caf"$\'\\xe9\'".qm"'],
    ['the code of a named file', 'qm2asm bin "$IN"'],
    ['the code from a pipe', 'cat "$IN" | qm2asm bin'],
    ['the code of a file with errors', 'qm2asm bin "$DIR/records.qm"'],
    ['the code of a file cut short', 'qm2asm bin "$DIR/cut-short.qm"'],
    ['the code of every keyword', 'qm2asm bin "$DIR/keywords.qm"'],
    ['the code of a file that is not qelmar2', 'qm2asm bin "$DIR/not-qelmar2.qm"'],
    ['the code of an empty standard input', 'qm2asm bin </dev/null'],
    ['the code to a full disk', 'qm2asm bin "$IN" >/dev/full'],
    ['the code of two files', 'qm2asm bin "$IN" "$IN"'],
    ['the code to a terminal', `export -f qm2asm; python3 "${root}/tests/on_terminal.py" bash -c 'qm2asm bin "$0"' "$IN"`],
];

for (const [what, script] of QM2ASM_SAME) {
    test(`the qm2asm bin as the program: ${what}`, () => {
        const qm2asm = (command) => sh(`qm2asm() { ${command} "$@"; }\n${script}`, { IN: example, DIR: work.dir });
        const expected = qm2asm(`"${nativeQm2asm}"`);
        const actual = qm2asm(`node "${qm2asmBin}"`);
        assert.deepEqual(actual.out, expected.out, 'standard output');
        assert.equal(actual.err.toString(), expected.err.toString(), 'standard error');
        assert.equal(actual.status, expected.status, 'exit status');
    });
}

/* --verify runs an installed assembler, which is the native program's: the package refuses it, naming it. */
test('the qm2asm bin refuses --verify, which the native qm2asm alone offers', () => {
    for (const [script, word] of [['qm2asm pasmo --verify "$IN"', '--verify'], ['qm2asm z80asm -d out --verify "$IN"', '--verify'],
        ['qm2asm bin --verify "$IN"', '--verify']]) {
        const r = sh(`qm2asm() { node "${qm2asmBin}" "$@"; }\ncd "$DIR" && ${script}`, { IN: example, DIR: work.dir });
        assert.equal(r.out.toString(), '', script);
        assert.equal(r.err.toString(), `qm2asm: ${texts.nativeOnly.replace('%s', word)}\n${texts.qm2asmUsage}\n`, script);
        assert.equal(r.status, 1, script);
    }
});

/*
 * qm2asm -d: each script runs in a folder of its own, with the example disk
 * as disk/; the folder's files after it, standard error and status agree.
 */
const QM2ASM_FOLDER = [
    ['the example disk', 'qm2asm pasmo -d out disk/*'],
    ['into a folder that is there, named with a slash', 'mkdir out && qm2asm z80asm -d out/ disk/MAIN.QM disk/TEXT.QM'],
    ['names that meet, in another case', 'cp disk/MAIN.QM main.qm && qm2asm gnu-as -d out disk/MAIN.QM main.qm disk/TEXT.QM'],
    ['a missing file and a pipe', 'qm2asm pasmo -d out disk/none.qm <(cat disk/SCREEN.QM)'],
    ['a name that cannot be written', 'mkdir -p out/TEXT.asm/x && qm2asm pasmo -d out disk/TEXT.QM disk/SCREEN.QM'],
    ['a folder that cannot be made', 'touch out && qm2asm pasmo -d out disk/TEXT.QM'],
    ['no file', 'qm2asm pasmo -d out'],
    ['help', 'qm2asm --help'],
    ['a file given twice, by two paths', 'qm2asm pasmo -d src disk/MAIN.QM disk/* ./disk/MAIN.QM'],
    ['in place, twice', 'qm2asm pasmo -d disk disk/*; qm2asm pasmo -d disk disk/*'],
    ['a text beside a tokenised file of its name', 'cp disk/NOTES.TXT disk/MAIN.TXT && qm2asm z80asm -d out disk/*'],
    ['a folder as a file', 'mkdir disk/sub && qm2asm pasmo -d out disk/sub disk/TEXT.QM'],
    ['nothing converted', 'qm2asm pasmo -d out disk/NOTES.TXT'],
    ['leftover temporary files', 'mkdir out && echo x >out/TEXT.asm.part1 && echo x >out/TEXT.asm.part2 && qm2asm pasmo -d out disk/TEXT.QM'],
    ['an old source where a refused file would be', 'mkdir out && echo old >out/MAIN.asm && cp disk/MAIN.QM main.qm && qm2asm pasmo -d out disk/MAIN.QM main.qm'],
    ['parents made', 'qm2asm gnu-as -d a/b/c disk/TEXT.QM'],
    ['a folder in the way of the parents', 'touch a && qm2asm gnu-as -d a/b/c disk/TEXT.QM'],
    ['standard input in a folder run', 'qm2asm pasmo -d out - <disk/TEXT.QM'],
    ['names that are not UTF-8', 'cp disk/TEXT.QM disk/T$\'\\xe9\'.QM && cp disk/MAIN.QM disk/M$\'\\xff\'.QM && qm2asm pasmo -d out disk/*'],
    ['the code of the example disk', 'qm2asm bin -d code disk/*'],
    ['the code of a program and its includes, in place', 'qm2asm bin -d disk disk/MAIN.QM disk/SCREEN.QM disk/TEXT.QM'],
    ['the code of an INCLUDE of a file not given', 'qm2asm bin -d out disk/MAIN.QM disk/TEXT.QM'],
    ['the code where it cannot be written', 'mkdir -p out/MAIN.bin/x && qm2asm bin -d out disk/*'],
    ['the code of names that meet', 'cp disk/MAIN.QM main.qm && qm2asm bin -d out disk/MAIN.QM main.qm disk/TEXT.QM'],
    ['the code of no tokenised file', 'qm2asm bin -d out disk/NOTES.TXT'],
    ['the code into a folder that cannot be made', 'touch out && qm2asm bin -d out disk/TEXT.QM'],
    ['many text files under a low limit of open files',
        'for i in $(seq 100); do echo x >disk/t$i.txt; done; ulimit -n 64; qm2asm pasmo -d out disk/*'],
];

/* Every file under the folder, by its path (its bytes, whether UTF-8 or not, as latin1), with its bytes. */
function filesUnder(dir, prefix = Buffer.alloc(0)) {
    const files = {};
    const full = (path) => Buffer.concat([Buffer.from(`${dir}/`), path]);
    for (const entry of readdirSync(prefix.length ? full(prefix) : dir, { withFileTypes: true, encoding: 'buffer' })) {
        const path = prefix.length ? Buffer.concat([prefix, Buffer.from('/'), entry.name]) : entry.name;
        const key = path.toString('latin1');
        if (entry.isDirectory()) Object.assign(files, { [`${key}/`]: '' }, filesUnder(dir, path));
        else files[key] = readFileSync(full(path)).toString('latin1');
    }
    return files;
}

for (const [what, script] of QM2ASM_FOLDER) {
    test(`the qm2asm bin as the program with -d: ${what}`, () => {
        const qm2asm = (command, name) => {
            const dir = join(work.dir, `folder-${name}`);
            rmSync(dir, { recursive: true, force: true });
            cpSync(join(root, 'examples', 'disk'), join(dir, 'disk'), { recursive: true });
            return { ...sh(`cd "$DIR" && qm2asm() { ${command} "$@"; }\n${script}`, { DIR: dir }), files: filesUnder(dir) };
        };
        const expected = qm2asm(`"${nativeQm2asm}"`, 'native');
        const actual = qm2asm(`node "${qm2asmBin}"`, 'bin');
        assert.deepEqual(actual.out, expected.out, 'standard output');
        assert.equal(actual.err.toString(), expected.err.toString(), 'standard error');
        assert.equal(actual.status, expected.status, 'exit status');
        assert.deepEqual(actual.files, expected.files, 'the files written');
    });
}
