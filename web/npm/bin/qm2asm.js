#!/usr/bin/env node
'use strict';
/*
 * The qm2asm command for node: the same source on standard output, named
 * lines and messages on standard error, and exit status as the native
 * program, for a named file, a redirected standard input and a pipe; and with
 * -d DIR FILE..., the same files written to DIR, through the same core.
 */
const fs = require('fs');
const { assemblerKnown, convert, messages } = require('../index.js');
const { refusal, start, folderRun, helpOf } = require('../lister.js');
const { writeAll, sayAndExit, readAll, openInput } = require('../command.js');
const { version } = require('../package.json');

/* Standard error is the program's too, and it goes on when a write there fails. */
function tell(text) {
    try {
        writeAll(2, Buffer.from(text));
    } catch {
        // As the program, which does not stop for it.
    }
}

/* The file's bytes, or the name of the message that refuses it. */
function readInput(name) {
    class Refused {
        constructor(message) {
            this.message = message;
        }
    }
    const refuse = (message) => {
        throw new Refused(message);
    };
    let fd;
    try {
        fd = openInput(name, refuse);
        return { bytes: readAll(fd, refuse) };
    } catch (error) {
        if (error instanceof Refused) return { refused: error.message };
        throw error;
    } finally {
        if (fd !== undefined) fs.closeSync(fd);
    }
}

/* Writes the file whole under a temporary name beside it, then renames it; false if it cannot. */
function writeWhole(path, bytes) {
    for (let n = 1; n <= 100; n++) {
        const temporary = `${path}.part${n}`;
        let fd;
        try {
            fd = fs.openSync(temporary, 'wx');
        } catch (error) {
            if (error.code === 'EEXIST') continue;
            return false;
        }
        try {
            writeAll(fd, bytes);
            fs.closeSync(fd);
            fs.renameSync(temporary, path);
            return true;
        } catch {
            try {
                fs.unlinkSync(temporary);
            } catch {
                // Nothing of it is left to remove.
            }
            return false;
        }
    }
    return false;
}

function isFolder(path) {
    try {
        fs.mkdirSync(path);
    } catch {
        // It may be there already; the test below decides.
    }
    try {
        return fs.statSync(path).isDirectory();
    } catch {
        return false;
    }
}

async function toFolder(assembler, folder, inputs, texts) {
    const module = await start(require('../qm2txt-module.js'));
    const run = folderRun(module, folder, inputs);
    if (!isFolder(folder)) sayAndExit(2, `qm2asm: ${folder}: ${texts.cannotMakeFolder}\n`, 1);
    const read = [];
    run.files.forEach((file, i) => {
        if (file.refusal) return tell(`qm2asm: ${file.input}: ${file.written}: ${file.refusal}\n`);
        const input = readInput(file.input);
        if (input.refused) run.refuse(i, input.refused);
        else if (run.check(i, input.bytes)) read[i] = input.bytes;
        if (file.refusal) tell(`qm2asm: ${file.input}: ${file.refusal}\n`);
    });
    run.files.forEach((file, i) => {
        if (file.refusal) return;
        const { status, source, named } = run.convert(i, read[i], assembler);
        read[i] = null;
        if (status === 1 || !writeWhole(file.path, source)) {
            run.refuse(i, 'cannotWriteFile');
            return tell(`qm2asm: ${file.path}: ${texts.cannotWriteFile}\n`);
        }
        tell(named);
    });
    tell(`qm2asm: ${run.summary()}\n`);
    process.exit(run.status());
}

async function main() {
    const texts = await messages();
    /* The source goes to standard output, so a refusal and the usage line go to standard error. */
    const refuse = (name) => sayAndExit(2, refusal(texts, texts[name], 'qm2asm'), 1);
    const args = process.argv.slice(2);
    if (args.length === 1 && args[0] === '--help') {
        const module = await start(require('../qm2txt-module.js'));
        sayAndExit(1, helpOf(module), 0);
    }
    if (args.length === 1 && args[0] === '--version') sayAndExit(1, `qm2asm ${version}\n`, 0);
    const batch = args[1] === '-d';
    if (args.length < 1 || (batch ? args.length < 4 : args.length > 2)) refuse('syntaxError');
    if (!(await assemblerKnown(args[0]))) refuse('unknownAssembler');
    if (batch) return toFolder(args[0], args[2], args.slice(3), texts);
    const bytes = readAll(openInput(args[1], refuse), refuse);
    const result = await convert(bytes, { assembler: args[0], fileName: args.length > 1 ? args[1] : '<stdin>' });
    if (result.status === 1 && result.message !== texts.cannotWriteOutput) {
        sayAndExit(2, refusal(texts, result.message, 'qm2asm'), 1);
    }
    tell(result.named);
    try {
        if (result.status === 1) throw new Error(result.message);
        writeAll(1, result.source);
    } catch {
        sayAndExit(2, `qm2asm: ${texts.cannotWriteOutput}\n`, 1);
    }
    process.exit(result.status);
}

main();
