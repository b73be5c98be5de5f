'use strict';
/*
 * What the package's two commands share: reading the input as the native
 * programs read it, and writing so that a failed write ends the command
 * quietly, with a status, never with a stack trace.
 */
const fs = require('fs');
const { MAX_INPUT } = require('./lister.js');

/* A descriptor that another process left non-blocking is waited on, not failed. */
function pause() {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
}

/* Writes all the bytes; throws if the output fails. */
function writeAll(fd, bytes) {
    for (let done = 0; done < bytes.length;) {
        try {
            done += fs.writeSync(fd, bytes, done, bytes.length - done);
        } catch (error) {
            if (error.code !== 'EAGAIN') throw error;
            pause();
        }
    }
}

/* Writes the text and ends with the status; an output that fails ends it the same, saying nothing. */
function sayAndExit(fd, text, status) {
    try {
        writeAll(fd, Buffer.from(text));
    } catch {
        // The program's own write fails the same way, and it then says nothing more.
    }
    process.exit(status);
}

/* A named file's size, where it has one: larger than the module can hold is refused unread. */
function tooLarge(fd) {
    try {
        const info = fs.fstatSync(fd);
        return info.isFile() && info.size > MAX_INPUT;
    } catch {
        return false;
    }
}

/*
 * Reads to the end.  As in the program, a failure before the first byte
 * means no qelmar2 file (refuse('notQelmar2File')); a later one, or more
 * than the module can hold, that the file cannot be read.
 */
function readAll(fd, refuse) {
    if (tooLarge(fd)) refuse('cannotReadFile');
    const chunks = [];
    let total = 0;
    for (;;) {
        const chunk = Buffer.allocUnsafe(1 << 16);
        let n;
        try {
            n = fs.readSync(fd, chunk, 0, chunk.length, null);
        } catch (error) {
            if (error.code === 'EAGAIN') {
                pause();
                continue;
            }
            refuse(total === 0 ? 'notQelmar2File' : 'cannotReadFile');
        }
        if (n === 0) return Buffer.concat(chunks, total);
        total += n;
        if (total > MAX_INPUT) refuse('cannotReadFile');
        chunks.push(chunk.subarray(0, n));
    }
}

/* Standard input, or the file named; refuse('cannotOpenFile') if it cannot be opened. */
function openInput(name, refuse) {
    if (name === undefined) return 0;
    try {
        return fs.openSync(name, 'r');
    } catch {
        refuse('cannotOpenFile');
    }
}

module.exports = { writeAll, sayAndExit, readAll, openInput };
