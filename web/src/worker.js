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
 * While the page waits for its first file, the worker lists the example
 * program (put here by the build as base64) in both forms some hundred times,
 * and then converts it for each assembler as often: the engine then has the
 * module's hot code optimised before the first file, which it lists or
 * converts in one long call that would otherwise run unoptimised.  The page
 * is ready once the listing's code is.  A few conversions come first, so
 * that the engine starts optimising the conversion's code, which takes it
 * longest, while the listing's warm-up runs.
 */
const WARM_UP_RUNS = 200;

function example() {
    return Uint8Array.from(atob(EXAMPLE_PROGRAM), (c) => c.charCodeAt(0));
}

function warmUpListing(module) {
    const file = example();
    for (let i = 0; i < WARM_UP_RUNS; i++) listing(module, file);
}

function warmUpConversion(module, runs) {
    const file = example();
    for (const { name } of qm2txtLister.assemblersOf(module))
        for (let i = 0; i < runs; i++) source(module, file, name, 'hello.asm');
}

const started = qm2txtLister.start(createQm2txtModule).then((module) => {
    warmUpConversion(module, WARM_UP_RUNS / 10);
    warmUpListing(module);
    self.postMessage({
        kind: 'ready', texts: qm2txtLister.messagesOf(module), assemblers: qm2txtLister.assemblersOf(module),
        maxInput: qm2txtLister.MAX_INPUT,
    });
    warmUpConversion(module, WARM_UP_RUNS);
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

/* The source, and what was said of its lines as bytes with their index, which the page reads as it shows them. */
function source(module, file, assembler, name) {
    const r = qm2txtLister.convertBytes(module, file, assembler, name);
    if (r.status === 1) return { status: 1, message: r.message, output: r.source };
    return {
        status: r.status, message: '', output: r.source, lines: r.lineCount, cut: r.source.length > SHOWN_BYTES,
        shown: ascii.decode(r.source.subarray(0, SHOWN_BYTES)), marks: [], named: r.named,
    };
}

/* The buffers that go to the page without a copy. */
function moved({ output, named }) {
    return [output.buffer, ...(named ? [named.said.buffer, named.lines.buffer] : [])];
}

/*
 * A file's listing or source, with the safe names of the file and its
 * folders; the source's named lines name it as its download, NAME.asm, as
 * qm2asm -d names the written file.
 */
async function list({ id, bytes, form, name, folders }) {
    const module = await started;
    const file = new Uint8Array(bytes);
    const begun = performance.now();
    const base = qm2txtLister.writtenBase(module, name);
    const safeFolders = folders.map((f) => qm2txtLister.safePart(module, f));
    const result = form === 'listing' ? listing(module, file) : source(module, file, form, `${base}.asm`);
    result.ms = performance.now() - begun;
    result.base = base;
    result.folders = safeFolders;
    self.postMessage({ kind: 'listed', id, ...result }, moved(result));
}

/* The archive, a file at a time, saying how far it has come. */
function zip({ id, files }) {
    const parts = [];
    let failure = null;
    const archive = new fflate.Zip((error, chunk, final) => {
        if (error) failure = error;
        else parts.push(chunk);
    });
    for (const [done, { name, bytes }] of files.entries()) {
        const entry = new fflate.ZipDeflate(name, { level: 6 });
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
        else zip(data);
    } catch (error) {
        self.postMessage({ kind: 'failed', id: data.id, error: String(error && error.message ? error.message : error) });
    }
};
