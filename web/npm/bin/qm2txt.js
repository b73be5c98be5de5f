#!/usr/bin/env node
'use strict';
/*
 * The qm2txt command for node: the same standard output, standard error and
 * exit status as the native program, for a named file, a redirected standard
 * input and a pipe.
 */
const fs = require('fs');
const tty = require('tty');
const { list, messages } = require('../index.js');
const { refusal } = require('../lister.js');

/* The program's messages, read from the core before anything else is done. */
let texts = null;

/* A descriptor that another process left non-blocking is waited on, not failed. */
function pause() {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
}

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

function refuse(message) {
    writeAll(1, Buffer.from(refusal(texts, message)));
    process.exit(1);
}

/* Reads to the end; as in the program, a failure before the first byte means no qelmar2 file. */
function readAll(fd) {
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
            refuse(total === 0 ? texts.notQelmar2File : texts.cannotReadFile);
        }
        if (n === 0) return Buffer.concat(chunks, total);
        chunks.push(chunk.subarray(0, n));
        total += n;
    }
}

function openInput(args) {
    if (args.length > 1) refuse(texts.syntaxError);
    if (args.length === 0) return 0;
    try {
        return fs.openSync(args[0], 'r');
    } catch {
        refuse(texts.cannotOpenFile);
    }
}

async function main() {
    texts = await messages();
    const bytes = readAll(openInput(process.argv.slice(2)));
    const result = await list(bytes, { terminal: tty.isatty(1) });
    if (result.status !== 0 && result.message !== texts.cannotWriteOutput) refuse(result.message);
    try {
        if (result.status !== 0) throw new Error(result.message);
        writeAll(1, result.listing);
    } catch {
        fs.writeSync(2, `qm2txt: ${texts.cannotWriteOutput}\n`);
        process.exit(1);
    }
}

main();
