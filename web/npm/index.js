'use strict';
/*
 * qm2txt for JavaScript: lists a qelmar2 tokenised Z80 source file's bytes as
 * the native program does, through the same core compiled to WebAssembly.
 */
const createModule = require('./qm2txt-module.js');
const { start, listWith, messagesOf } = require('./lister.js');

let started = null;

function startedModule() {
    started = started || start(createModule);
    return started;
}

/* The file's bytes as a Uint8Array (a Buffer is one), from an ArrayBuffer too. */
function bytesOf(bytes) {
    if (bytes instanceof Uint8Array) return bytes;
    if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
    throw new TypeError('qm2txt: list() needs the file as a Uint8Array, a Buffer or an ArrayBuffer');
}

/*
 * list(bytes, { terminal }) resolves to { status, listing, message }: the
 * program's exit status (0 or 1), the listing's bytes (a Uint8Array) and its
 * message ('' after a listing, else "not a qelmar2 file" or "cannot write
 * output").  With `terminal`, bytes that a terminal would act on are written
 * as \xNN, as the program writes them on a terminal.  Anything but a
 * Uint8Array or an ArrayBuffer throws a TypeError.
 */
async function list(bytes, options = {}) {
    const file = bytesOf(bytes);
    return listWith(await startedModule(), file, Boolean(options.terminal));
}

/* Resolves to the program's message texts and its usage line, as the core holds them. */
async function messages() {
    return messagesOf(await startedModule());
}

module.exports = { list, messages };
