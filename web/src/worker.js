/*
 * The page's worker: the module, the archive writer and the wrapper come
 * before this in the same script, so the page stays responsive while a large
 * file or a batch is listed.
 */
'use strict';

/* The screen shows at most this much of a listing; the download holds all of it. */
const SHOWN_BYTES = 1 << 20;

const started = qm2txtLister.start(createQm2txtModule).then((module) => {
    self.postMessage({ kind: 'ready' });
    return module;
});

function countLines(bytes) {
    let lines = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) lines++;
    return lines;
}

async function list({ id, bytes }) {
    const module = await started;
    const file = new Uint8Array(bytes);
    const begun = performance.now();
    const exact = qm2txtLister.listWith(module, file, false);
    const ms = performance.now() - begun;
    const shown = qm2txtLister.listWith(module, file, true).listing;
    const text = new TextDecoder('ascii').decode(shown.subarray(0, SHOWN_BYTES));
    self.postMessage(
        {
            kind: 'listed', id, ms, status: exact.status, message: exact.message, listing: exact.listing,
            shown: text, lines: countLines(shown), cut: shown.length > SHOWN_BYTES,
        },
        [exact.listing.buffer],
    );
}

function zip({ files }) {
    const entries = {};
    for (const { name, listing } of files) entries[name] = [listing, { level: 6 }];
    const archive = fflate.zipSync(entries);
    self.postMessage({ kind: 'zip', archive }, [archive.buffer]);
}

self.onmessage = ({ data }) => (data.kind === 'list' ? list(data) : zip(data));
