// The names that the page gives downloads and archive entries.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const { nameTaker } = createRequire(import.meta.url)('../src/names.js');

test('names are the file\'s own, with .asm, and nothing in them can leave the folder or act on a terminal', () => {
    const cases = [
        ['game.qm', [], 'game.asm', 'game.asm'],
        ['..\\..\\..\\Windows\\System32\\evil.qm', [], 'evil.asm', 'evil.asm'],
        ['../../etc/evil.qm', [], 'evil.asm', 'evil.asm'],
        ['esc\x1b]2;bel\x07cr\rlf\n.qm', [], 'esc_]2;bel_cr_lf_.asm', 'esc_]2;bel_cr_lf_.asm'],
        ['right\u202eto left.qm', [], 'right_to left.asm', 'right_to left.asm'],
        ['nul\0.qm', [], 'nul_.asm', 'nul_.asm'],
        ['a<b>c:d"e|f?g*h.qm', [], 'a_b_c_d_e_f_g_h.asm', 'a_b_c_d_e_f_g_h.asm'],
        ['CON.qm', [], '_CON.asm', '_CON.asm'],
        ['..', [], '_.asm', '_.asm'],
        ['a.qm', ['folder'], 'a.asm', 'folder/a.asm'],
        ['a.qm', ['folder', 'sub'], 'a.asm', 'folder/sub/a.asm'],
        ['b.qm', ['..', 'x\\y'], 'b.asm', '_/x_y/b.asm'],
    ];
    for (const [file, folders, download, entry] of cases) {
        assert.deepEqual(nameTaker()(file, folders), { download, entry }, JSON.stringify(file));
    }
});

test('a name met before in the batch, in any case, gets a number', () => {
    const take = nameTaker();
    const names = ['GAME.qm', 'game.qm', 'Game.asm', 'game.qm'].map((n) => take(n).entry);
    assert.deepEqual(names, ['GAME.asm', 'game-2.asm', 'Game-3.asm', 'game-4.asm']);
    assert.equal(take('a.qm', ['f']).entry, 'f/a.asm');
    assert.equal(take('a.qm', ['F']).entry, 'F/a-2.asm');
});

test('a name is at most 255 bytes, counted in UTF-8, however long the file\'s', () => {
    for (const char of ['x', 'é', '\u{1F600}']) {
        const { download } = nameTaker()(char.repeat(100000) + '.qm');
        assert.ok(Buffer.byteLength(download) <= 255, char);
        assert.ok(download.endsWith('.asm'), char);
        assert.ok(!download.includes('\ufffd'), char);
    }
});
