// The packed npm package, installed in an empty folder as a user installs it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { example, npmDir, scratch, sh } from './helpers.mjs';

let work;
before(() => (work = scratch()));
after(() => work.remove());

test('npm pack makes a tarball with no runtime dependencies that installs and runs', () => {
    const packed = sh('cd "$DIR" && npm pack --silent "$PKG"', { DIR: work.dir, PKG: npmDir });
    assert.equal(packed.status, 0, packed.err.toString());
    const tarball = join(work.dir, packed.out.toString().trim().split('\n').pop());
    const manifest = JSON.parse(readFileSync(join(npmDir, 'package.json'), 'utf8'));
    assert.equal(manifest.dependencies, undefined);

    const app = join(work.dir, 'app');
    const installed = sh('mkdir "$APP" && cd "$APP" && npm init -y >/dev/null && npm install --offline --no-audit --no-fund "$TGZ"', { APP: app, TGZ: tarball });
    assert.equal(installed.status, 0, installed.err.toString());

    const expected = readFileSync(join(example, '..', 'hello.asm'));
    const command = sh('cd "$APP" && npx --offline qm2txt "$IN"', { APP: app, IN: example });
    assert.equal(command.status, 0, command.err.toString());
    assert.deepEqual(command.out, expected);

    const script = `const { list } = require('qm2txt');
list(require('fs').readFileSync(process.argv[1])).then((r) => process.stdout.write(r.listing));`;
    const fn = sh('cd "$APP" && node -e "$SCRIPT" "$IN"', { APP: app, IN: example, SCRIPT: script });
    assert.equal(fn.status, 0, fn.err.toString());
    assert.deepEqual(fn.out, expected);
});
