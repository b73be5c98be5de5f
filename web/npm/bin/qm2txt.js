#!/usr/bin/env node
'use strict';
/*
 * The qm2txt command for node: the same standard output, standard error and
 * exit status as the native program, for a named file, a redirected standard
 * input and a pipe.
 */
const tty = require('tty');
const { list, messages } = require('../index.js');
const { refusal } = require('../lister.js');
const { writeAll, sayAndExit, readAll, openInput, argumentBytes } = require('../command.js');

async function main() {
    const texts = await messages();
    /* The message and the usage line go to standard output, as the program writes them. */
    const refuse = (name) => sayAndExit(1, refusal(texts, texts[name]), 1);
    /* A file's name is passed to the system as the bytes it was given. */
    const args = argumentBytes();
    if (args.length > 1) refuse('syntaxError');
    const bytes = readAll(openInput(args[0], refuse), refuse);
    const result = await list(bytes, { terminal: tty.isatty(1) });
    if (result.status !== 0 && result.message !== texts.cannotWriteOutput) sayAndExit(1, refusal(texts, result.message), 1);
    try {
        if (result.status !== 0) throw new Error(result.message);
        writeAll(1, result.listing);
    } catch {
        sayAndExit(2, `qm2txt: ${texts.cannotWriteOutput}\n`, 1);
    }
}

main();
