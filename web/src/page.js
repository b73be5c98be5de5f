'use strict';
/*
 * The page: files chosen or dropped are listed one by one in a worker as
 * stored, or written for an assembler as one run, as qm2asm -d writes them,
 * each shown with its download, or as the code of its programs, as qm2asm
 * bin -d writes it; the whole batch is offered as one zip, made when it is
 * asked for.
 */

const $ = (id) => document.getElementById(id);
let worker = null;
/* The messages and the largest file that the module can take, as the worker reports them. */
let texts = null;
let maxInput = 0;
const pending = new Map();
let nextId = 0;
let batch = Promise.resolve();
/* The batches queued so far; the body's data-queued and data-listed name the last queued and the last done. */
let batches = 0;
/* Files given before the lister is ready wait for this, which its first "ready" resolves. */
let readied;
const ready = new Promise((resolve) => (readied = resolve));
/* What the page shows now: its files, their listings' blobs and names, and the URLs to revoke. */
let shown = { files: [], listed: [], urls: [], archive: null, summary: '', form: 'listing' };

/* When the module was ready, in milliseconds since navigation began, for the benchmark. */
window.qm2txtReadyAt = null;

const say = (text) => ($('status').textContent = text);

/*
 * A worker that dies answers every request it held with the error, and a new
 * one takes its place; one that could not start at all is not tried again.
 */
function startWorker() {
    const source = $('worker-source').textContent;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = ({ data }) => answer(data);
    worker.onerror = (event) => {
        event.preventDefault();
        for (const { resolve } of pending.values()) resolve({ kind: 'failed', error: event.message || 'the lister stopped' });
        pending.clear();
        if (!texts) return say('The lister could not start in this browser.');
        startWorker();
    };
}

function answer(data) {
    if (data.kind === 'ready') {
        texts = data.texts;
        maxInput = data.maxInput;
        offerAssemblers(data.assemblers);
        window.qm2txtReadyAt = window.qm2txtReadyAt ?? performance.now();
        if (document.body.dataset.ready !== 'yes' && batches === 0) say('Ready: choose or drop files.');
        document.body.dataset.ready = 'yes';
        readied();
        return;
    }
    const asked = pending.get(data.id);
    if (!asked) return;
    if (data.kind === 'progress') return asked.progress(data);
    pending.delete(data.id);
    asked.resolve(data);
}

/* The forms that write the code itself, by name. */
const codeForms = new Set();

/* The menu's forms for qm2asm, as the core lists them; a worker started again offers them once. */
function offerAssemblers(forms) {
    const menu = $('form');
    if (menu.options.length > 1) return;
    for (const { name, title, code } of forms) {
        if (code) codeForms.add(name);
        menu.append(new Option(code ? `as ${title} (qm2asm ${name})` : `for ${title}`, name));
    }
}

function ask(message, transfer = [], progress = () => {}) {
    const id = nextId++;
    return new Promise((resolve) => {
        pending.set(id, { resolve, progress });
        worker.postMessage({ ...message, id }, transfer);
    });
}

function element(tag, props, ...children) {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
}

/*
 * The screen form, with each \xNN that stands for one byte marked; `marks`
 * are where those start in a text of which this one starts at `from`.
 */
function marked(text, marks, from = 0) {
    const fragment = document.createDocumentFragment();
    let at = 0;
    for (const mark of marks.map((m) => m - from)) {
        if (mark > at) fragment.append(text.slice(at, mark));
        fragment.append(element('span', { className: 'ctl', textContent: text.slice(mark, mark + 4) }));
        at = mark + 4;
    }
    if (at < text.length) fragment.append(text.slice(at));
    return fragment;
}

/*
 * The kind of what was said of the k-th named line, from the core's record:
 * 'error', a line that stops the assembler, or 'warning', a line to read;
 * and its text past the kind.  Only these two read the kind.
 */
function kindOf(named, k) {
    return named.kinds[k] === 1 ? 'error' : 'warning';
}

function saidOf(named, k) {
    const kind = kindOf(named, k);
    const message = qm2txtSaid.message(named, k);
    return { kind, text: message.startsWith(`${kind}: `) ? message.slice(kind.length + 2) : message };
}

/* The lines with an error said of them, and those with warnings only. */
function kindCounts(named) {
    const errors = new Set();
    for (let k = 0; k < named.lines.length; k++) if (kindOf(named, k) === 'error') errors.add(named.lines[k]);
    return { errors: errors.size, warnings: qm2txtSaid.namedCount(named) - errors.size };
}

const counted = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;

/*
 * The source on the screen with each named line in it marked, as an error
 * where one of its messages is, with its messages in its title, and each
 * \xNN of the screen form marked as the listing's are.
 */
function withNamedLines(text, named, marks) {
    const lines = text.split(/(?<=\n)/);
    const byLine = new Map();
    for (let k = 0; k < named.lines.length; k++) {
        const line = named.lines[k];
        if (line >= 1 && line <= lines.length) byLine.set(line, [...(byLine.get(line) || []), saidOf(named, k)]);
    }
    const fragment = document.createDocumentFragment();
    let at = 0;
    let m = 0;
    lines.forEach((line, i) => {
        const first = m;
        for (const end = at + line.length; m < marks.length && marks[m] < end;) m++;
        const shown = marked(line, marks.slice(first, m), at);
        at += line.length;
        const said = byLine.get(i + 1);
        if (!said) return fragment.append(shown);
        const kind = said.some((s) => s.kind === 'error') ? 'error' : 'warning';
        const mark = element('mark', { className: `named ${kind}`, title: said.map((s) => `${s.kind}: ${s.text}`).join('\n') }, shown);
        mark.dataset.line = String(i + 1);
        fragment.append(mark);
    });
    return fragment;
}

/* The list shows at most this many of what was said of the lines; the download beside the source holds all of it. */
const LISTED_SAID = 1000;

/* The list of what was said, each with its kind as a word of its own colour, open when a line has an error. */
function namedList(named, errors) {
    const count = named.lines.length;
    const list = element('ol', { className: 'named-lines' });
    for (let k = 0; k < Math.min(count, LISTED_SAID); k++) {
        const { kind, text } = saidOf(named, k);
        list.append(element('li', { className: kind }, `line ${named.lines[k]}: `,
            element('span', { className: `kind ${kind}`, textContent: kind }), `: ${text}`));
    }
    const details = element('details', { open: errors > 0 }, element('summary', { textContent: 'What each named line says' }), list);
    if (count > LISTED_SAID) {
        details.append(element('p', { className: 'note', textContent: `The list shows the first ${LISTED_SAID} of ${count} messages; the download of what was said holds all of them.` }));
    }
    return details;
}

function refusedSection(section, heading, result) {
    heading.append(element('span', { className: 'refused message', textContent: result.message }));
    if (result.why) section.append(element('p', { className: 'note why', textContent: result.why }));
    return section;
}

/*
 * Chromium gives a page a file's name as text, and the bytes of a name that
 * are not UTF-8 as U+FFFD; it then looks for the file by that text, finds no
 * such file, and the file cannot be read.  The user is told why.
 */
const NOT_UTF8_NAME = 'This browser could not open the file: its name holds bytes that are not UTF-8 ' +
    '(shown as \uFFFD), and it looks for the file under the name as shown. Rename the file, or convert it with qm2txt or qm2asm, which take any name.';

function unreadable(file) {
    return { status: 1, message: texts.cannotReadFile, why: file.name.includes('\uFFFD') ? NOT_UTF8_NAME : '' };
}

/* A download of the bytes under the name, kept in the archive as `entry`, holding `archived`. */
function offered(bytes, download, entry, archived = bytes, type = 'text/plain') {
    const blob = new Blob([bytes], { type });
    const url = URL.createObjectURL(blob);
    shown.urls.push(url);
    shown.listed.push({ entry, blob: archived === bytes ? blob : new Blob([archived], { type }) });
    return element('a', { className: 'download', href: url, download, textContent: `Download ${download}` });
}

/* What was said of a source's lines, as qm2asm -d writes it, naming the source as `name`. */
const diagnostics = (named, name) => qm2txtSaid.renamed(named, name);

function listedSection(section, heading, file, names, result, form) {
    const link = offered(result.output, names.download, names.entry);
    const { named } = result;
    const kinds = named ? kindCounts(named) : { errors: 0, warnings: 0 };
    const count = kinds.errors + kinds.warnings;
    const note = counted(result.lines, 'line') + (form === 'listing' ? ''
        : `, ${count} named` + (count === 0 ? '' : `: ${counted(kinds.errors, 'error')}, ${counted(kinds.warnings, 'warning')}`));
    heading.append(element('span', { className: 'note', textContent: note }), link);
    if (named && named.lines.length > 0) {
        heading.append(offered(diagnostics(named, names.download), `${names.download}.txt`, `${names.entry}.txt`,
            diagnostics(named, names.entry)));
        section.append(namedList(named, kinds.errors));
    }
    const pre = element('pre', { tabIndex: 0 });
    pre.setAttribute('aria-label', `${form === 'listing' ? 'Listing' : 'Source'} of ${file.name}`);
    pre.append(form === 'listing' ? marked(result.shown, result.marks) : withNamedLines(result.shown, result.named, result.marks));
    section.append(pre);
    if (result.cut) section.append(element('p', { className: 'note', textContent: 'The screen shows the first megabyte; the download holds the whole of it.' }));
    return section;
}

const hex = (n) => `$${n.toString(16).toUpperCase().padStart(4, '0')}`;

/*
 * A file of a run written as code: a program's code with its download, or
 * why it has none, and what was said of the file's lines, naming the file
 * as qm2asm bin does, with its download beside the code's, NAME.bin.txt.
 */
function codeSection(section, heading, result) {
    const { named, code } = result;
    const kinds = kindCounts(named);
    const count = kinds.errors + kinds.warnings;
    const what = !code.program ? 'included by another file of the run'
        : code.whole ? `${counted(result.output.length, 'byte')} of code from ${hex(code.origin)}` : 'no code: the run has errors';
    const note = `${what}, ${count} named` + (count === 0 ? '' : `: ${counted(kinds.errors, 'error')}, ${counted(kinds.warnings, 'warning')}`);
    heading.append(element('span', { className: 'note', textContent: note }));
    if (code.whole) heading.append(offered(result.output, code.name, code.name, result.output, 'application/octet-stream'));
    if (named.lines.length > 0) {
        heading.append(offered(named.said, `${code.name}.txt`, `${code.name}.txt`));
        section.append(namedList(named, kinds.errors));
    }
    return section;
}

function showResult(file, names, result, form) {
    const heading = element('h2', {}, element('span', { className: 'name', textContent: file.name }));
    const section = element('section', { className: 'result' }, heading);
    section.dataset.file = file.name;
    section.dataset.ms = (result.ms ?? 0).toFixed(1);
    $('results').append(result.status === 1 ? refusedSection(section, heading, result)
        : result.code ? codeSection(section, heading, result) : listedSection(section, heading, file, names, result, form));
}

/* A file that cannot be read, or is too large for the module, is "cannot read file", and the batch goes on. */
async function listOne({ file, folders }) {
    if (file.size > maxInput) return { status: 1, message: texts.cannotReadFile };
    let bytes;
    try {
        bytes = await file.arrayBuffer();
    } catch {
        return unreadable(file);
    }
    const result = await ask({ kind: 'list', bytes, name: file.name, folders }, [bytes]);
    return result.kind === 'failed' ? { status: 1, message: texts.cannotReadFile } : result;
}

/* What the last batch showed is let go before the next is shown: its URLs, blobs and archive. */
function replaceShown(files) {
    for (const url of shown.urls) URL.revokeObjectURL(url);
    shown = { files, listed: [], urls: [], archive: null, summary: '', form: $('form').value };
    $('results').replaceChildren();
    $('all').hidden = true;
}

/* As stored, each file is listed alone, under a name of its own in the batch; returns the batch's summary. */
async function listEach(files) {
    const take = qm2txtNames.nameTaker();
    const refused = [];
    for (const [i, entry] of files.entries()) {
        $('progress').value = i;
        say(`Listing ${i + 1} of ${files.length}: ${entry.file.name}`);
        const result = await listOne(entry);
        showResult(entry.file, take(result.base ?? '_', result.folders ?? []), result, 'listing');
        if (result.status === 1) refused.push(`${entry.file.name} (${result.message})`);
    }
    const listed = `${files.length - refused.length} of ${files.length} file${files.length === 1 ? '' : 's'} listed`;
    return refused.length === 0 ? listed : `${listed}; refused: ${refused.join(', ')}`;
}

/* The zip of a batch in the form. */
const archiveName = (form) => (form === 'listing' ? 'listings.zip' : codeForms.has(form) ? 'code.zip' : `${form}-sources.zip`);

/* A file's bytes, or the name of the message that refuses it, with the word on why it could not be read. */
async function readOne({ file }) {
    if (file.size > maxInput) return { refusal: 'cannotReadFile' };
    try {
        return { bytes: await file.arrayBuffer() };
    } catch {
        return { refusal: 'cannotReadFile', why: unreadable(file).why };
    }
}

/* What a file that the run left out says, as qm2asm -d says it. */
function leftOut(result) {
    if (result.skipped) return { ...result, message: `${result.message}, ${texts.skipped}` };
    if (result.message === texts.namesMeet) return { ...result, message: `${result.written}: ${result.message}` };
    return result;
}

/*
 * For an assembler, the files are converted as one run, as qm2asm -d
 * converts them into a folder, here the zip: the INCLUDEs between them name
 * their sources, each file is written under the name that the run gives it,
 * and the run refuses or skips what -d would.  Each file is shown as soon as
 * it is converted; returns the run's summary.
 */
async function convertAll(files, form) {
    const read = [];
    for (const [i, entry] of files.entries()) {
        say(`Reading ${i + 1} of ${files.length}: ${entry.file.name}`);
        read.push(await readOne(entry));
    }
    const progress = ({ i, result }) => {
        $('progress').value = i + 1;
        say(`Converted ${i + 1} of ${files.length}: ${files[i].file.name}`);
        const shownResult = result.status === 1 ? { ...leftOut(result), why: read[i].why } : result;
        showResult(files[i].file, { download: result.written, entry: result.written }, shownResult, form);
    };
    const inputs = read.map(({ bytes, refusal }, i) => ({ name: files[i].file.name, bytes, refusal }));
    const transfer = read.filter((r) => r.bytes).map((r) => r.bytes);
    const ran = await ask({ kind: 'run', form, folder: archiveName(form), files: inputs }, transfer, progress);
    if (ran.kind === 'failed') throw new Error(ran.error);
    return ran.summary;
}

async function listFiles(files) {
    if (!texts) {
        say('Starting: your files will be listed as soon as the lister is ready.');
        await ready;
    }
    replaceShown(files);
    const form = $('form').value;
    $('batch').hidden = false;
    $('progress').max = files.length;
    $('progress').value = 0;
    shown.summary = form === 'listing' ? await listEach(files) : await convertAll(files, form);
    $('progress').value = files.length;
    say(shown.summary);
    $('all').hidden = shown.listed.length === 0;
}

/*
 * Batches are listed one after another, each with its number; one that fails
 * says so, and the next is listed all the same.
 */
function queue(files) {
    if (files.length === 0) return;
    const id = String(++batches);
    document.body.dataset.queued = id;
    batch = batch.then(() => listFiles(files))
        .catch((error) => say(`The batch stopped: ${error.message || error}`))
        .then(() => (document.body.dataset.listed = id));
}

function download(url, name) {
    const a = element('a', { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
}

/* The archive is made when it is first asked for, with the progress shown. */
async function downloadAll() {
    const current = shown;
    if (!current.archive) {
        const files = [];
        for (const { entry, blob } of current.listed) files.push({ name: entry, bytes: await blob.arrayBuffer() });
        $('progress').max = files.length;
        const progress = ({ done, total }) => {
            $('progress').value = done;
            say(`Making the zip: ${done} of ${total} files`);
        };
        const made = await ask({ kind: 'zip', files }, files.map((f) => f.bytes), progress);
        if (made.kind === 'failed') return say(`The zip could not be made: ${made.error}`);
        if (current !== shown) return;
        current.archive = URL.createObjectURL(made.archive);
        current.urls.push(current.archive);
        say(`${current.summary}. The zip of ${files.length} file${files.length === 1 ? '' : 's'} is made.`);
    }
    download(current.archive, archiveName(current.form));
}

/* The files of a dropped folder, and of the folders in it, each with the folders it is in. */
async function filesOf(entry, folders = []) {
    if (entry.isFile) return [{ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), folders }];
    const reader = entry.createReader();
    const found = [];
    for (;;) {
        const entries = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (entries.length === 0) break;
        for (const e of entries) found.push(...(await filesOf(e, [...folders, entry.name])));
    }
    return found.sort((a, b) => a.file.name.localeCompare(b.file.name));
}

async function droppedFiles(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (entries.length === 0 || entries.some((e) => !e)) return [...transfer.files].map((file) => ({ file, folders: [] }));
    const files = [];
    for (const entry of entries) files.push(...(await filesOf(entry)));
    return files;
}

function chosen() {
    const input = $('files');
    queue([...input.files].map((file) => ({ file, folders: [] })));
    // The same file chosen again is a new choice.
    input.value = '';
}

say('Starting…');
startWorker();
$('files').addEventListener('change', chosen);
// Files chosen while the page was still being read, before this script ran.
chosen();
$('form').addEventListener('change', () => queue(shown.files));
$('all').addEventListener('click', () => downloadAll().catch((error) => say(`The zip could not be made: ${error.message || error}`)));
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop').classList.add('over');
});
document.addEventListener('dragleave', () => $('drop').classList.remove('over'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    // Chromium cannot read a dropped folder that holds a name that is not UTF-8.
    const why = (error) => (error && error.name === 'EncodingError' ? ' (a name in it may hold bytes that are not UTF-8: rename it)' : '');
    droppedFiles(event.dataTransfer).then(queue, (error) => say(`The drop could not be read: ${error.message || error}${why(error)}`));
});
