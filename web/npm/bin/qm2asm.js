#!/usr/bin/env node
'use strict';
/*
 * The qm2asm command for node: the same source on standard output, named
 * lines and messages on standard error, and exit status as the native
 * program, for a named file, a redirected standard input and a pipe.
 */
const { assemblerKnown, convert, messages } = require('../index.js');
const { refusal } = require('../lister.js');
const { writeAll, sayAndExit, readAll, openInput } = require('../command.js');

async function main() {
    const texts = await messages();
    /* The source goes to standard output, so a refusal and the usage line go to standard error. */
    const refuse = (name) => sayAndExit(2, refusal(texts, texts[name], 'qm2asm'), 1);
    const args = process.argv.slice(2);
    if (args.length < 1 || args.length > 2) refuse('syntaxError');
    if (!(await assemblerKnown(args[0]))) refuse('unknownAssembler');
    const bytes = readAll(openInput(args[1], refuse), refuse);
    const result = await convert(bytes, { assembler: args[0], fileName: args.length > 1 ? args[1] : '<stdin>' });
    if (result.status === 1 && result.message !== texts.cannotWriteOutput) {
        sayAndExit(2, refusal(texts, result.message, 'qm2asm'), 1);
    }
    try {
        writeAll(2, Buffer.from(result.named));
    } catch {
        // Standard error is the program's too, and it goes on when that fails.
    }
    try {
        if (result.status === 1) throw new Error(result.message);
        writeAll(1, result.source);
    } catch {
        sayAndExit(2, `qm2asm: ${texts.cannotWriteOutput}\n`, 1);
    }
    process.exit(result.status);
}

main();
