'use strict';
/*
 * qm2txt for JavaScript: lists a qelmar2 tokenised Z80 source file's bytes as
 * the native program does, through the same core compiled to WebAssembly.
 */
const createModule = require('./qm2txt-module.js');
const { start, listWith } = require('./lister.js');

let started = null;

/*
 * list(bytes, { terminal }) resolves to { status, listing, message }: the
 * program's exit status (0 or 1), the listing's bytes (a Uint8Array) and its
 * message ('' after a listing, else "not a qelmar2 file" or "cannot write
 * output").  With `terminal`, bytes that a terminal would act on are written
 * as \xNN, as the program writes them on a terminal.
 */
async function list(bytes, options = {}) {
    started = started || start(createModule);
    const module = await started;
    return listWith(module, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), Boolean(options.terminal));
}

module.exports = { list };
