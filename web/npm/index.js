'use strict';
/*
 * qm2txt for JavaScript: lists a qelmar2 tokenised Z80 source file's bytes as
 * the native qm2txt does, and converts them for an assembler as qm2asm does,
 * through the same core compiled to WebAssembly.
 */
const createModule = require('./qm2txt-module.js');
const { start, listWith, convertWith, convertRun, recordsOf, withRecords, knowsAssembler, messagesOf } = require('./lister.js');

let started = null;

function startedModule() {
    started = started || start(createModule);
    return started;
}

/* The file's bytes as a Uint8Array (a Buffer is one), from an ArrayBuffer too. */
function bytesOf(bytes, caller) {
    if (bytes instanceof Uint8Array) return bytes;
    if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
    throw new TypeError(`qm2txt: ${caller}() needs the file as a Uint8Array, a Buffer or an ArrayBuffer`);
}

/*
 * list(bytes, { terminal }) resolves to { status, listing, message }: the
 * program's exit status (0 or 1), the listing's bytes (a Uint8Array) and its
 * message ('' after a listing, else "not a qelmar2 file", "cannot read file"
 * or "cannot write output").  With `terminal`, bytes that a terminal would act
 * on are written as \xNN, as the program writes them on a terminal.  Anything
 * but a Uint8Array or an ArrayBuffer throws a TypeError.
 */
async function list(bytes, options = {}) {
    const file = bytesOf(bytes, 'list');
    const { status, listing, message } = listWith(await startedModule(), file, Boolean(options.terminal));
    return { status, listing, message };
}

/*
 * convert(bytes, { assembler, fileName }) resolves to { status, source,
 * message, named, lines }: qm2asm's exit status (0 every line certain or only
 * warned of, 2 some lines are errors, 1 refused), the source's bytes for the assembler ('pasmo',
 * 'z80asm' or 'gnu-as'), or for 'bin' the code as qm2asm bin writes it
 * (empty where a line is an error), the message when refused, the named
 * lines as qm2asm writes them on standard error (FILE is `fileName`,
 * '<stdin>' unless given), and the same as [{ line, message }], made when
 * `lines` is first read.
 */
async function convert(bytes, options = {}) {
    const file = bytesOf(bytes, 'convert');
    const fileName = options.fileName === undefined ? '<stdin>' : String(options.fileName);
    const r = convertWith(await startedModule(), file, String(options.assembler), fileName);
    return withRecords({ status: r.status, source: r.source, message: r.message, named: r.named }, () => r.lines);
}

/* What an INCLUDE of a file that was not given with the others says to do, here. */
const PACKAGE_ADVICE = 'give it to convertAll() with the others';

/* A file's name as the run takes it: a string, or its bytes as the system gave them. */
function nameOf(name, i) {
    if (typeof name === 'string' || name instanceof Uint8Array) return name;
    throw new TypeError(`qm2txt: convertAll() needs a name for file ${i}, as a string or a Uint8Array`);
}

/*
 * convertAll(files, { assembler, folder }) converts the files ([{ name,
 * bytes }]) as one run, as qm2asm -d FOLDER does, and resolves to { status,
 * summary, message, files }: the run's exit status and its last line, the
 * message when the assembler is unknown, and for each file in turn { name,
 * written, status, source, message, skipped, named, lines }: its name as
 * given, the name that its source is written under (NAME.asm), its own
 * status (0, 2, or 1 refused or skipped), its source's bytes, the message
 * that refused or skipped it, and what was said of its lines as qm2asm
 * writes it (FILE is FOLDER/NAME.asm) and as [{ line, message }].  FOLDER is
 * '.' unless given; the files are written nowhere.  For 'bin', as qm2asm bin
 * -d: `written` is the name of a program's code (NAME.bin), '' for a file
 * of the run whose code is not written (a file refused or skipped keeps the
 * NAME.asm that its refusal names), `source` the code, the status 2 for a file
 * with an error or a program that its errors leave without code, and the
 * lines are named in the file as given.
 */
async function convertAll(files, options = {}) {
    if (!Array.isArray(files)) throw new TypeError('qm2txt: convertAll() needs an array of { name, bytes }');
    const inputs = files.map((f, i) => ({ name: nameOf(f && f.name, i), bytes: bytesOf(f.bytes, 'convertAll') }));
    const module = await startedModule();
    const assembler = String(options.assembler);
    if (!knowsAssembler(module, assembler)) return { status: 1, summary: '', message: messagesOf(module).unknownAssembler, files: [] };
    const folder = options.folder === undefined ? '.' : String(options.folder);
    const results = [];
    const decoder = new TextDecoder();
    const run = convertRun(module, inputs, assembler, { folder, advice: PACKAGE_ADVICE }, (i, r) => {
        const said = r.index;
        const written = !r.code ? r.written : r.code.whole ? r.code.name : '';
        const result = {
            name: files[i].name, written, status: r.status, source: r.source, message: r.message, skipped: r.skipped,
            named: said ? decoder.decode(said.said) : '',
        };
        results.push(withRecords(result, () => (said ? recordsOf(said) : [])));
    });
    return { status: run.status, summary: run.summary, message: '', files: results };
}

/* Resolves to whether convert() writes for the assembler of that name. */
async function assemblerKnown(assembler) {
    return knowsAssembler(await startedModule(), String(assembler));
}

/* Resolves to the programs' message texts and their usage lines, as the core holds them. */
async function messages() {
    return messagesOf(await startedModule());
}

module.exports = { list, convert, convertAll, assemblerKnown, messages };
