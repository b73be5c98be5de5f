/*
 * The page's worker: the module, the archive writer and the wrapper come
 * before this in the same script, so the page stays responsive while a large
 * file or a batch is listed.  Every request is answered, with the error if
 * one was thrown.
 */
'use strict';

/* The screen shows at most this much of a listing; the download holds all of it. */
const SHOWN_BYTES = 1 << 20;

/*
 * The page is ready once the module is: nothing is run before the first
 * file, so that a visit costs no more than the module's start.
 */
const started = qm2txtLister.start(createQm2txtModule).then((module) => {
    self.postMessage({
        kind: 'ready', texts: qm2txtLister.messagesOf(module), assemblers: qm2txtLister.formsOf(module),
        maxInput: qm2txtLister.MAX_INPUT,
    });
    return module;
});

/*
 * Where the terminal form wrote \xNN for one byte of the exact listing: the
 * two agree byte for byte everywhere else, and an escape starts with a
 * backslash where the exact listing holds the control byte itself, so a
 * comment that holds the four characters \x1B is not marked.
 */
function escapes(exact, shown) {
    const marks = [];
    for (let i = 0, j = 0; j < shown.length; i++) {
        if (exact[i] === shown[j]) {
            j++;
            continue;
        }
        marks.push(j);
        j += 4;
    }
    return marks;
}

const ascii = new TextDecoder('latin1');

function listing(module, file) {
    const [exact, shown] = qm2txtLister.listEach(module, file, [{ visible: false }, { visible: true, limit: SHOWN_BYTES }]);
    if (exact.status !== 0) return { status: 1, message: exact.message, output: exact.listing };
    return {
        status: 0, message: '', output: exact.listing, lines: exact.lines, cut: shown.cut,
        shown: ascii.decode(shown.listing), marks: escapes(exact.listing, shown.listing), named: null,
    };
}

/*
 * The bytes as the listing's terminal form shows a file's own bytes: each
 * that a terminal would act on (the C0 controls but tab, DEL, and every byte
 * from 0x80) as \xNN, where the source keeps them, as in an INCLUDE's name;
 * the line feeds stay.  With where each \xNN starts, as escapes() gives.
 */
function shownBytes(bytes) {
    const parts = [];
    const marks = [];
    let at = 0;
    let length = 0;
    for (let i = 0; i < bytes.length; i++) {
        const c = bytes[i];
        if ((c >= 0x20 && c < 0x7f) || c === 0x09 || c === 0x0a) continue;
        parts.push(ascii.decode(bytes.subarray(at, i)), `\\x${c.toString(16).toUpperCase().padStart(2, '0')}`);
        length += i - at;
        marks.push(length);
        length += 4;
        at = i + 1;
    }
    parts.push(ascii.decode(bytes.subarray(at)));
    return { shown: parts.join(''), marks };
}

/* The buffers that go to the page without a copy. */
function moved({ output, named }) {
    return [output.buffer, ...(named ? [named.said.buffer, named.lines.buffer] : [])];
}

/* A file's listing, with the safe names of the file and its folders. */
async function list({ id, bytes, name, folders }) {
    const module = await started;
    const file = new Uint8Array(bytes);
    const begun = performance.now();
    const base = qm2txtLister.writtenBase(module, name);
    const safeFolders = folders.map((f) => qm2txtLister.safePart(module, f));
    const result = listing(module, file);
    result.ms = performance.now() - begun;
    result.base = base;
    result.folders = safeFolders;
    self.postMessage({ kind: 'listed', id, ...result }, moved(result));
}

/* What an INCLUDE of a file that was not given with the others says to do, on this page. */
const PAGE_ADVICE = 'drop it with the others';

/*
 * The files converted for the assembler as one run, as qm2asm -d converts
 * them into a folder, here the zip's: each file's result as soon as it is
 * done, under the name the run writes it under, and at the end the run's
 * summary and status.  A file that the page could not read comes without
 * bytes, with the name of its message.
 */
async function runOf({ id, files, form, folder }) {
    const module = await started;
    const inputs = files.map(({ name, bytes, refusal }) => (refusal ? { name, refusal } : { name, bytes: new Uint8Array(bytes) }));
    let begun = performance.now();
    const done = qm2txtLister.convertRun(module, inputs, form, { folder, advice: PAGE_ADVICE }, (i, r) => {
        const { program, whole, origin, name } = r.code || {};
        const result = r.index === undefined
            ? { status: 1, message: r.message, output: r.source, skipped: r.skipped }
            : r.code ? { status: r.status, message: '', output: r.source, code: { program, whole, origin, name }, named: r.index }
            : {
                status: r.status, message: '', output: r.source, lines: r.lineCount, cut: r.source.length > SHOWN_BYTES,
                ...shownBytes(r.source.subarray(0, SHOWN_BYTES)), named: r.index,
            };
        result.ms = performance.now() - begun;
        result.written = r.written;
        self.postMessage({ kind: 'progress', id, i, result }, moved(result));
        // A file's bytes are let go once it is converted: the run holds every file until then.
        inputs[i] = null;
        begun = performance.now();
    });
    self.postMessage({ kind: 'ran', id, ...done });
}

/*
 * Each entry is said to be made on Unix (3 in the version made by), as a
 * plain file that all may read and its owner write: an archiver then takes
 * its name as the bytes that it is, UTF-8 by the flag that the archive
 * writer sets on a name beyond ASCII, where one made on MS-DOS would have it
 * read in the code page of a DOS console.
 */
const MADE_ON_UNIX = 3;
const PLAIN_FILE = 0o100644 * 0x10000;

/* The archive, a file at a time, saying how far it has come. */
function zip({ id, files }) {
    const parts = [];
    let failure = null;
    const archive = new fflate.Zip((error, chunk, final) => {
        if (error) failure = error;
        else parts.push(chunk);
    });
    for (const [done, { name, bytes }] of files.entries()) {
        const entry = Object.assign(new fflate.ZipDeflate(name, { level: 6 }), { os: MADE_ON_UNIX, attrs: PLAIN_FILE });
        archive.add(entry);
        entry.push(new Uint8Array(bytes), true);
        if (failure) throw failure;
        self.postMessage({ kind: 'progress', id, done: done + 1, total: files.length });
    }
    archive.end();
    if (failure) throw failure;
    const blob = new Blob(parts, { type: 'application/zip' });
    self.postMessage({ kind: 'zipped', id, archive: blob });
}

self.onmessage = async ({ data }) => {
    try {
        if (data.kind === 'list') await list(data);
        else if (data.kind === 'run') await runOf(data);
        else zip(data);
    } catch (error) {
        self.postMessage({ kind: 'failed', id: data.id, error: String(error && error.message ? error.message : error) });
    }
};
