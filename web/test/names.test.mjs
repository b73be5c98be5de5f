// The names that the page gives downloads and archive entries: made safe by the core, unique here.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { npmDir } from './helpers.mjs';

const require = createRequire(import.meta.url);
const { nameTaker } = require('../src/names.js');

test('a name met before in the batch, in any case, gets a number', () => {
    const take = nameTaker();
    const names = ['GAME', 'game', 'Game', 'game'].map((n) => take(n).entry);
    assert.deepEqual(names, ['GAME.asm', 'game-2.asm', 'Game-3.asm', 'game-4.asm']);
    assert.equal(take('a', ['f']).entry, 'f/a.asm');
    assert.equal(take('a', ['F']).entry, 'F/a-2.asm');
    assert.deepEqual(take('b', ['f', 'sub']), { download: 'b.asm', entry: 'f/sub/b.asm' });
});

test('the parts come from the core\'s rule, as qm2asm -d names its files', async () => {
    const { start, writtenBase, safePart } = require(`${npmDir}/lister.js`);
    const module = await start(require(`${npmDir}/qm2txt-module.js`));
    assert.equal(writtenBase(module, '..\\..\\Windows\\System32\\evil.qm'), 'evil');
    assert.equal(writtenBase(module, 'right\u202eto left.qm'), 'right_to left');
    assert.equal(writtenBase(module, 'CON.qm'), '_CON');
    assert.equal(writtenBase(module, '\u{1F600}'.repeat(100000) + '.qm'), '\u{1F600}'.repeat(61));
    assert.equal(safePart(module, '..'), '_');
    assert.equal(safePart(module, 'x\\y'), 'x_y');
});
