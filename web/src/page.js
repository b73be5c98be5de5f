'use strict';
/*
 * The page: files chosen or dropped are listed one by one in a worker, each
 * shown with its download, and all of them offered at the end as one zip.
 */

const $ = (id) => document.getElementById(id);
const source = $('worker-source').textContent;
const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
const pending = new Map();
let nextId = 0;
let batch = Promise.resolve();

/* When the module was ready, in milliseconds since navigation began, for the benchmark. */
window.qm2txtReadyAt = null;

worker.onmessage = ({ data }) => {
    if (data.kind === 'ready') {
        window.qm2txtReadyAt = performance.now();
        $('state').textContent = 'Ready: choose or drop files.';
        document.body.dataset.ready = 'yes';
        return;
    }
    const id = data.kind === 'zip' ? 'zip' : data.id;
    pending.get(id)(data);
    pending.delete(id);
};
worker.onerror = () => {
    $('state').textContent = 'The lister could not start in this browser.';
};

function ask(id, message, transfer) {
    return new Promise((resolve) => {
        pending.set(id, resolve);
        worker.postMessage(message, transfer);
    });
}

/* game.qm lists as game.asm; names met before in the batch get a number. */
function listingName(fileName, taken) {
    const base = fileName.replace(/\.[^.]*$/, '') || fileName;
    let name = base + '.asm';
    for (let n = 2; taken.has(name); n++) name = `${base}-${n}.asm`;
    taken.add(name);
    return name;
}

/* The screen form: the \xNN that the module wrote for a byte is marked. */
function showListing(pre, text) {
    const parts = text.split(/(\\x[0-9A-F]{2})/);
    const fragment = document.createDocumentFragment();
    parts.forEach((part, i) => {
        if (i % 2 === 0) {
            if (part) fragment.append(part);
            return;
        }
        const mark = document.createElement('span');
        mark.className = 'ctl';
        mark.textContent = part;
        fragment.append(mark);
    });
    pre.append(fragment);
}

function element(tag, props, ...children) {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
}

function showResult(fileName, name, result) {
    const heading = element('h2', {}, element('span', { className: 'name', textContent: fileName }));
    const section = element('section', { className: 'result' }, heading);
    section.dataset.file = fileName;
    section.dataset.ms = result.ms.toFixed(1);
    if (result.status !== 0) {
        heading.append(element('span', { className: 'refused message', textContent: result.message }));
        $('results').append(section);
        return;
    }
    const link = element('a', {
        className: 'download',
        href: URL.createObjectURL(new Blob([result.listing], { type: 'text/plain' })),
        download: name,
        textContent: `Download ${name}`,
    });
    const lines = `${result.lines} line${result.lines === 1 ? '' : 's'}`;
    heading.append(element('span', { className: 'note', textContent: lines }), link);
    const pre = element('pre', { tabIndex: 0 });
    pre.setAttribute('aria-label', `Listing of ${fileName}`);
    showListing(pre, result.shown);
    section.append(pre);
    if (result.cut) section.append(element('p', { className: 'note', textContent: 'The screen shows the first megabyte; the download holds the whole listing.' }));
    $('results').append(section);
}

async function listFiles(files) {
    const taken = new Set();
    const listed = [];
    $('results').replaceChildren();
    $('batch').hidden = false;
    $('all').hidden = true;
    $('progress').max = files.length;
    for (const [i, file] of files.entries()) {
        $('progress').value = i;
        $('count').textContent = `Listing ${i + 1} of ${files.length}: ${file.name}`;
        const bytes = await file.arrayBuffer();
        const id = nextId++;
        const result = await ask(id, { kind: 'list', id, bytes }, [bytes]);
        const name = listingName(file.name, taken);
        showResult(file.name, name, result);
        if (result.status === 0) listed.push({ name, listing: result.listing });
    }
    $('progress').value = files.length;
    $('count').textContent = `${listed.length} of ${files.length} file${files.length === 1 ? '' : 's'} listed`;
    if (listed.length > 0) {
        const { archive } = await ask('zip', { kind: 'zip', files: listed }, listed.map((f) => f.listing.buffer));
        const all = $('all');
        all.href = URL.createObjectURL(new Blob([archive], { type: 'application/zip' }));
        all.hidden = false;
    }
    document.body.dataset.listed = String(Number(document.body.dataset.listed || 0) + 1);
}

function queue(files) {
    if (files.length === 0) return;
    batch = batch.then(() => listFiles(files));
}

/* The files of a dropped folder, and of the folders in it. */
async function filesOf(entry) {
    if (entry.isFile) return [await new Promise((resolve, reject) => entry.file(resolve, reject))];
    const reader = entry.createReader();
    const found = [];
    for (;;) {
        const entries = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (entries.length === 0) break;
        for (const e of entries) found.push(...(await filesOf(e)));
    }
    return found.sort((a, b) => a.name.localeCompare(b.name));
}

async function droppedFiles(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (entries.length === 0 || entries.some((e) => !e)) return [...transfer.files];
    const files = [];
    for (const entry of entries) files.push(...(await filesOf(entry)));
    return files;
}

$('files').addEventListener('change', (event) => queue([...event.target.files]));
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop').classList.add('over');
});
document.addEventListener('dragleave', () => $('drop').classList.remove('over'));
document.addEventListener('drop', async (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    queue(await droppedFiles(event.dataTransfer));
});
