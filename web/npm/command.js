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

/*
 * The command's words as the system gave them, as bytes: a file's name need
 * not be UTF-8, which node's own process.argv would turn into U+FFFD.  Linux
 * gives them in /proc; elsewhere node's strings are all there is.
 */
function argumentBytes() {
    const count = process.argv.length - 2;
    try {
        const words = [];
        const line = fs.readFileSync('/proc/self/cmdline');
        for (let from = 0; from < line.length;) {
            const end = line.indexOf(0, from);
            words.push(line.subarray(from, end < 0 ? line.length : end));
            from = end < 0 ? line.length : end + 1;
        }
        if (words.length >= count) return words.slice(words.length - count);
    } catch {
        // No /proc here.
    }
    return process.argv.slice(2).map((word) => Buffer.from(word));
}

/* Where node's words for an error are not the C library's, which the program gives. */
const C_REASONS = {
    EISDIR: 'Is a directory', EEXIST: 'File exists', EIO: 'Input/output error', ENAMETOOLONG: 'File name too long',
};

/* The system's reason for a failed call, as "Not a directory". */
function reasonOf(error) {
    if (error && C_REASONS[error.code]) return C_REASONS[error.code];
    const said = /^[A-Z0-9]+: ([^,]*)/.exec(String(error && error.message));
    const reason = said ? said[1] : 'input/output error';
    return reason.charAt(0).toUpperCase() + reason.slice(1);
}

module.exports = { writeAll, sayAndExit, readAll, openInput, argumentBytes, reasonOf };
