// How the page reads what was said of a source's lines: from the bytes and the module's index, in place.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const { message, namedCount, renamed } = require('../src/said.js');

/* The bytes of said lines, with an index made here as the module makes it: "LINE: " past FILE and its colon. */
function said(name, text) {
    const bytes = new TextEncoder().encode(text);
    const prefix = new TextEncoder().encode(`${name}:`).length;
    const lines = [];
    const starts = [];
    const ends = [];
    for (let at = 0; at < bytes.length;) {
        let end = bytes.indexOf(10, at);
        if (end < 0) end = bytes.length;
        const rest = new TextDecoder().decode(bytes.subarray(at + prefix, end));
        const number = rest.match(/^(\d+): /);
        lines.push(number ? Number(number[1]) : 0);
        starts.push(at + prefix + (number ? number[0].length : 0));
        ends.push(end);
        at = end + 1;
    }
    return { said: bytes, name, lines: Uint32Array.from(lines), starts: Uint32Array.from(starts), ends: Uint32Array.from(ends) };
}

test('each message is read in place, and a line said of twice is counted once', () => {
    const index = said('a.asm', 'a.asm:3: warning: one\na.asm:3: warning: two\na.asm:12: error: «drei»\n');
    assert.deepEqual([0, 1, 2].map((k) => message(index, k)), ['warning: one', 'warning: two', 'error: «drei»']);
    assert.equal(namedCount(index), 2);
    assert.equal(namedCount(said('a.asm', '')), 0);
});

test('what was said names the file as the download or the archive names it, every other byte kept', () => {
    const text = 'a.asm:3: warning: a.asm: one\na.asm:12: error: two';
    const cases = [
        ['a.asm', text],
        ['a-2.asm', 'a-2.asm:3: warning: a.asm: one\na-2.asm:12: error: two'],
        ['disk/sub/a.asm', 'disk/sub/a.asm:3: warning: a.asm: one\ndisk/sub/a.asm:12: error: two'],
        ['ä.asm', 'ä.asm:3: warning: a.asm: one\nä.asm:12: error: two'],
    ];
    for (const [to, expected] of cases) assert.equal(new TextDecoder().decode(renamed(said('a.asm', text), to)), expected, to);
    const foreign = said('a.asm', 'b.asm:1: x\na.asm:2: y\n');
    assert.equal(new TextDecoder().decode(renamed(foreign, 'c.asm')), 'b.asm:1: x\nc.asm:2: y\n');
});
