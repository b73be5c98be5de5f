// Assembles the page and the npm package from the WebAssembly module.
// Usage: node web/build.mjs MODULE_JS NODE_MODULES OUT_DIR VERSION
//   OUT_DIR/index.html    the page, one self-contained file;
//   OUT_DIR/npm/          the npm package qm2txt.
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [moduleFile, nodeModules, out, version] = process.argv.slice(2);
const web = dirname(fileURLToPath(import.meta.url));
const read = (...path) => readFileSync(join(...path), 'utf8');
const moduleSource = readFileSync(moduleFile, 'utf8');
const lister = read(web, 'src', 'lister.js');

// The archive writer, installed by npm ci from the lock file and bundled into the page's worker as its browser build.
const fflate = read(nodeModules, 'fflate', 'umd', 'index.js');

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

function inline(text, what) {
    if (/<\/script|<!--/i.test(text)) throw new Error(`${what} cannot be inlined in a script element`);
    return text;
}

function page() {
    const worker = inline([moduleSource, fflate, lister, read(web, 'src', 'worker.js')].join('\n;\n'), 'the worker');
    const script = inline([read(web, 'src', 'names.js'), read(web, 'src', 'said.js'), read(web, 'src', 'page.js')].join('\n;\n'), 'the page script');
    const style = read(web, 'src', 'page.css');
    // Nothing may leave the machine: no connection, form, frame or base of any kind.
    const csp = [
        "default-src 'none'",
        `script-src ${hash(script)} 'wasm-unsafe-eval'`,
        `style-src ${hash(style)}`,
        'worker-src blob:',
        "connect-src 'none'",
        "img-src 'none'",
        "form-action 'none'",
        "base-uri 'none'",
    ].join('; ');
    const parts = { CSP: csp, STYLE: style, WORKER: worker, SCRIPT: script };
    return read(web, 'src', 'index.html').replace(/@(CSP|STYLE|WORKER|SCRIPT)@/g, (_, key) => parts[key]);
}

function npmPackage(dir) {
    mkdirSync(join(dir, 'bin'), { recursive: true });
    writeFileSync(join(dir, 'qm2txt-module.js'), moduleSource);
    writeFileSync(join(dir, 'lister.js'), lister);
    const files = ['index.js', 'index.d.ts', 'command.js', join('bin', 'qm2txt.js'), join('bin', 'qm2asm.js')];
    for (const file of [...files, 'README.md']) copyFileSync(join(web, 'npm', file), join(dir, file));
    for (const bin of ['qm2txt.js', 'qm2asm.js']) chmodSync(join(dir, 'bin', bin), 0o755);
    copyFileSync(join(web, '..', 'LICENSE'), join(dir, 'LICENSE'));
    const manifest = {
        name: 'qm2txt',
        version,
        description: 'List qelmar2 tokenised Z80 sources as text, or convert them for pasmo, z80asm or GNU as: qm2txt and qm2asm in WebAssembly',
        license: 'MIT',
        main: 'index.js',
        types: 'index.d.ts',
        exports: { '.': { types: './index.d.ts', default: './index.js' }, './package.json': './package.json' },
        bin: { qm2txt: 'bin/qm2txt.js', qm2asm: 'bin/qm2asm.js' },
        files: ['lister.js', 'qm2txt-module.js', ...files],
        engines: { node: '>=18' },
        keywords: ['z80', 'assembler', 'qelmar2', 'retro', 'wasm'],
    };
    writeFileSync(join(dir, 'package.json'), JSON.stringify(manifest, null, 2) + '\n');
}

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'index.html'), page());
npmPackage(join(out, 'npm'));
