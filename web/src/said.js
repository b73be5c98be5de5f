/*
 * What qm2asm said of a source's lines, as the bytes that it writes on
 * standard error, with the core's records of them (convertBytes): each
 * record's line and kind, and where its parts stand in the bytes.  The page
 * reads only the messages that it shows: a large program may have hundreds
 * of thousands of named lines, which as strings would cost more than their
 * conversion.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtSaid = define();
})(this, function () {
    'use strict';

    const decoder = new TextDecoder();

    /* The message of the k-th said line. */
    function message(index, k) {
        return decoder.decode(index.said.subarray(index.starts[k], index.ends[k]));
    }

    /* How many source lines were named, each counted once however much was said of it. */
    function namedCount(index) {
        return new Set(index.lines).size;
    }

    /* The said bytes with each record's FILE written as `to`, as qm2asm names the file that it wrote. */
    function renamed(index, to) {
        if (to === index.name) return index.said;
        const into = new TextEncoder().encode(to);
        const parts = [];
        for (let k = 0; k < index.lines.length; k++)
            parts.push(into, index.said.subarray(index.nameEnds[k], index.ends[k] + 1));
        const out = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
        let at = 0;
        for (const part of parts) {
            out.set(part, at);
            at += part.length;
        }
        return out;
    }

    return { message, namedCount, renamed };
});
