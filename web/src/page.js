'use strict';
/*
 * The page: files chosen or dropped are listed one by one in a worker, as
 * stored or written for an assembler, each shown with its download; the
 * whole batch is offered as one zip, made when it is asked for.
 */

const $ = (id) => document.getElementById(id);
let worker = null;
/* The messages and the largest file that the module can take, as the worker reports them. */
let texts = null;
let maxInput = 0;
const pending = new Map();
let nextId = 0;
let batch = Promise.resolve();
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
        if (document.body.dataset.ready !== 'yes') say('Ready: choose or drop files.');
        document.body.dataset.ready = 'yes';
        return;
    }
    const asked = pending.get(data.id);
    if (!asked) return;
    if (data.kind === 'progress') return asked.progress(data);
    pending.delete(data.id);
    asked.resolve(data);
}

/* The menu's assembler forms, as the core lists them; a worker started again offers them once. */
function offerAssemblers(assemblers) {
    const menu = $('form');
    if (menu.options.length > 1) return;
    for (const { name, title } of assemblers) menu.append(new Option(`for ${title}`, name));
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

/* The screen form, with each \xNN that stands for one byte marked. */
function marked(text, marks) {
    const fragment = document.createDocumentFragment();
    let at = 0;
    for (const mark of marks) {
        if (mark > at) fragment.append(text.slice(at, mark));
        fragment.append(element('span', { className: 'ctl', textContent: text.slice(mark, mark + 4) }));
        at = mark + 4;
    }
    if (at < text.length) fragment.append(text.slice(at));
    return fragment;
}

/* The source on the screen with each named line in it marked, its messages in its title. */
function withNamedLines(text, named) {
    const lines = text.split(/(?<=\n)/);
    const byLine = new Map();
    for (let k = 0; k < named.lines.length; k++) {
        const line = named.lines[k];
        if (line >= 1 && line <= lines.length) byLine.set(line, [...(byLine.get(line) || []), qm2txtSaid.message(named, k)]);
    }
    const fragment = document.createDocumentFragment();
    lines.forEach((line, i) => {
        const messages = byLine.get(i + 1);
        if (!messages) return fragment.append(line);
        const mark = element('mark', { className: 'named', title: messages.join('\n'), textContent: line });
        mark.dataset.line = String(i + 1);
        fragment.append(mark);
    });
    return fragment;
}

/* The list shows at most this many of what was said of the lines; the download beside the source holds all of it. */
const LISTED_SAID = 1000;

function namedList(named) {
    const count = named.lines.length;
    const list = element('ol', { className: 'named-lines' });
    for (let k = 0; k < Math.min(count, LISTED_SAID); k++)
        list.append(element('li', { textContent: `line ${named.lines[k]}: ${qm2txtSaid.message(named, k)}` }));
    const details = element('details', {}, element('summary', { textContent: 'What each named line says' }), list);
    if (count > LISTED_SAID) {
        details.append(element('p', { className: 'note', textContent: `The list shows the first ${LISTED_SAID} of ${count} messages; the download of what was said holds all of them.` }));
    }
    return details;
}

function refusedSection(section, heading, result) {
    heading.append(element('span', { className: 'refused message', textContent: result.message }));
    return section;
}

/* A download of the bytes under the name, kept in the archive as `entry`, holding `archived`. */
function offered(bytes, download, entry, archived = bytes) {
    const blob = new Blob([bytes], { type: 'text/plain' });
    const url = URL.createObjectURL(blob);
    shown.urls.push(url);
    shown.listed.push({ entry, blob: archived === bytes ? blob : new Blob([archived], { type: 'text/plain' }) });
    return element('a', { className: 'download', href: url, download, textContent: `Download ${download}` });
}

/* What was said of a source's lines, as qm2asm -d writes it, naming the source as `name`. */
const diagnostics = (named, name) => qm2txtSaid.renamed(named, name);

function listedSection(section, heading, file, names, result, form) {
    const link = offered(result.output, names.download, names.entry);
    const { named } = result;
    const note = `${result.lines} line${result.lines === 1 ? '' : 's'}` +
        (form === 'listing' ? '' : `, ${qm2txtSaid.namedCount(named)} named`);
    heading.append(element('span', { className: 'note', textContent: note }), link);
    if (named && named.lines.length > 0) {
        heading.append(offered(diagnostics(named, names.download), `${names.download}.txt`, `${names.entry}.txt`,
            diagnostics(named, names.entry)));
        section.append(namedList(named));
    }
    const pre = element('pre', { tabIndex: 0 });
    pre.setAttribute('aria-label', `${form === 'listing' ? 'Listing' : 'Source'} of ${file.name}`);
    pre.append(form === 'listing' ? marked(result.shown, result.marks) : withNamedLines(result.shown, result.named));
    section.append(pre);
    if (result.cut) section.append(element('p', { className: 'note', textContent: 'The screen shows the first megabyte; the download holds the whole of it.' }));
    return section;
}

function showResult(file, names, result, form) {
    const heading = element('h2', {}, element('span', { className: 'name', textContent: file.name }));
    const section = element('section', { className: 'result' }, heading);
    section.dataset.file = file.name;
    section.dataset.ms = (result.ms ?? 0).toFixed(1);
    $('results').append(result.status === 1 ? refusedSection(section, heading, result)
        : listedSection(section, heading, file, names, result, form));
}

/* A file that cannot be read, or is too large for the module, is "cannot read file", and the batch goes on. */
async function listOne({ file, folders }, form) {
    if (file.size > maxInput) return { status: 1, message: texts.cannotReadFile };
    let bytes;
    try {
        bytes = await file.arrayBuffer();
    } catch {
        return { status: 1, message: texts.cannotReadFile };
    }
    const result = await ask({ kind: 'list', bytes, form, name: file.name, folders }, [bytes]);
    return result.kind === 'failed' ? { status: 1, message: texts.cannotReadFile } : result;
}

/* What the last batch showed is let go before the next is shown: its URLs, blobs and archive. */
function replaceShown(files) {
    for (const url of shown.urls) URL.revokeObjectURL(url);
    shown = { files, listed: [], urls: [], archive: null, summary: '', form: $('form').value };
    $('results').replaceChildren();
    $('all').hidden = true;
}

function summary(count, refused, written) {
    const listed = `${count - refused.length} of ${count} file${count === 1 ? '' : 's'} ${written}`;
    return refused.length === 0 ? listed : `${listed}; refused: ${refused.join(', ')}`;
}

async function listFiles(files) {
    replaceShown(files);
    const form = $('form').value;
    const written = form === 'listing' ? 'listed' : `written ${$('form').selectedOptions[0].textContent}`;
    const take = qm2txtNames.nameTaker();
    const refused = [];
    $('batch').hidden = false;
    $('progress').max = files.length;
    for (const [i, entry] of files.entries()) {
        $('progress').value = i;
        say(`Listing ${i + 1} of ${files.length}: ${entry.file.name}`);
        const result = await listOne(entry, form);
        showResult(entry.file, take(result.base ?? '_', result.folders ?? []), result, form);
        if (result.status === 1) refused.push(`${entry.file.name} (${result.message})`);
    }
    $('progress').value = files.length;
    shown.summary = summary(files.length, refused, written);
    say(shown.summary);
    $('all').hidden = shown.listed.length === 0;
    document.body.dataset.listed = String(Number(document.body.dataset.listed || 0) + 1);
}

/* Batches are listed one after another; one that fails says so, and the next is listed all the same. */
function queue(files) {
    if (files.length === 0) return;
    batch = batch.then(() => listFiles(files)).catch((error) => say(`The batch stopped: ${error.message || error}`));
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
    download(current.archive, current.form === 'listing' ? 'listings.zip' : `${current.form}-sources.zip`);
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

say('Starting…');
startWorker();
$('files').addEventListener('change', (event) => {
    queue([...event.target.files].map((file) => ({ file, folders: [] })));
    // The same file chosen again is a new choice.
    event.target.value = '';
});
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
    droppedFiles(event.dataTransfer).then(queue, (error) => say(`The drop could not be read: ${error.message || error}`));
});
