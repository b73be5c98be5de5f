// The package's qm2txt command against the native program: standard output,
// standard error and exit status, on a table of command lines.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bin, byteFixtures, example, generated, native, root, scratch, sh, writeAll } from './helpers.mjs';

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
