/*
 * What qm2asm said of a source's lines, as the bytes that it writes on
 * standard error, "FILE:LINE: message" a line, with the module's index of
 * them (convertBytes).  The page reads only the messages that it shows: a
 * large program may have hundreds of thousands of named lines, which as
 * strings and records would cost more than their conversion.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtSaid = define();
})(this, function () {
    'use strict';

    const NEWLINE = 10;

    /* The end of the line that starts at `at`, past its line feed, or the end of the bytes. */
    function lineEnd(bytes, at) {
        const feed = bytes.indexOf(NEWLINE, at);
        return feed < 0 ? bytes.length : feed + 1;
    }

    const decoder = new TextDecoder();

    /* The message of the k-th said line. */
    function message(index, k) {
        return decoder.decode(index.said.subarray(index.starts[k], index.ends[k]));
    }

    /* How many source lines were named, each counted once however much was said of it. */
    function namedCount(index) {
        return new Set(index.lines).size;
    }

    /* The said bytes with each line's "FROM:" written as "TO:", as qm2asm names the file that it wrote. */
    function renamed(index, to) {
        if (to === index.name) return index.said;
        const encoder = new TextEncoder();
        const [from, into] = [encoder.encode(`${index.name}:`), encoder.encode(`${to}:`)];
        const { said } = index;
        const starts = (at) => from.every((byte, i) => said[at + i] === byte);
        const parts = [];
        for (let at = 0; at < said.length;) {
            const end = lineEnd(said, at);
            if (starts(at)) parts.push(into, said.subarray(at + from.length, end));
            else parts.push(said.subarray(at, end));
            at = end;
        }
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
