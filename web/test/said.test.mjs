// How the page reads what was said of a source's lines: from the bytes and the core's records, in place.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const { message, namedCount, renamed } = require('../src/said.js');

/* Said lines in bytes, FILE:LINE: kind: text each, with their records in the places that the module gives. */
function said(name, records) {
    const encoder = new TextEncoder();
    const parts = [];
    const runs = { lines: [], kinds: [], nameEnds: [], starts: [], ends: [] };
    let at = 0;
    for (const [line, kind, text] of records) {
        const head = encoder.encode(`${name}:${line}: `);
        const rest = encoder.encode(`${kind}: ${text}\n`);
        runs.lines.push(line);
        runs.kinds.push(kind === 'error' ? 1 : 0);
        runs.nameEnds.push(at + encoder.encode(name).length);
        runs.starts.push(at + head.length);
        runs.ends.push(at + head.length + rest.length - 1);
        parts.push(head, rest);
        at += head.length + rest.length;
    }
    const bytes = new Uint8Array(at);
    parts.reduce((to, part) => (bytes.set(part, to), to + part.length), 0);
    const index = Object.fromEntries(Object.entries(runs).map(([key, run]) => [key, Uint32Array.from(run)]));
    return { said: bytes, name, ...index };
}

test('each message is read in place, and a line said of twice is counted once', () => {
    const index = said('a.asm', [[3, 'warning', 'one'], [3, 'warning', 'two'], [12, 'error', '«drei»']]);
    assert.deepEqual([0, 1, 2].map((k) => message(index, k)), ['warning: one', 'warning: two', 'error: «drei»']);
    assert.equal(namedCount(index), 2);
    assert.equal(namedCount(said('a.asm', [])), 0);
});

test('what was said names the file as the download or the archive names it, every other byte kept', () => {
    const records = [[3, 'warning', 'a.asm: one'], [12, 'error', 'two']];
    const cases = [
        ['a.asm', 'a.asm:3: warning: a.asm: one\na.asm:12: error: two\n'],
        ['a-2.asm', 'a-2.asm:3: warning: a.asm: one\na-2.asm:12: error: two\n'],
        ['disk/sub/a.asm', 'disk/sub/a.asm:3: warning: a.asm: one\ndisk/sub/a.asm:12: error: two\n'],
        ['ä.asm', 'ä.asm:3: warning: a.asm: one\nä.asm:12: error: two\n'],
    ];
    for (const [to, expected] of cases) assert.equal(new TextDecoder().decode(renamed(said('a.asm', records), to)), expected, to);
    assert.equal(new TextDecoder().decode(renamed(said('ö.asm', records), 'b.asm')), 'b.asm:3: warning: a.asm: one\nb.asm:12: error: two\n');
    assert.equal(renamed(said('a.asm', []), 'b.asm').length, 0);
});
