#!/usr/bin/env node
'use strict';
/*
 * The qm2asm command for node: the same source on standard output, named
 * lines and messages on standard error, and exit status as the native
 * program, for a named file, a redirected standard input and a pipe; and with
 * -d DIR FILE..., the same files written to DIR, through the same core.  bin
 * writes the code itself, as the native program does.
 * Names are bytes throughout, as the system gives them.
 */
const fs = require('fs');
const { start, messagesOf, knowsAssembler, isCodeForm, convertBytes, folderRun, helpOf } = require('../lister.js');
const { writeAll, sayAndExit, readAll, openInput, argumentBytes, reasonOf } = require('../command.js');
const { version } = require('../package.json');

/* Texts and names as one run of bytes. */
const joined = (...parts) => Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p) : Buffer.from(p))));

/* The message's text with each %s in turn replaced by the next of the words. */
function filled(text, ...words) {
    const parts = text.split('%s');
    return joined(...parts.flatMap((part, i) => (i < words.length && i < parts.length - 1 ? [part, words[i]] : [part])));
}

/* Standard error is the program's too, and it goes on when a write there fails. */
function tell(...parts) {
    try {
        writeAll(2, joined(...parts));
    } catch {
        // As the program, which does not stop for it.
    }
}

const is = (word, text) => Buffer.from(word).equals(Buffer.from(text));

/* The path to open: undefined, standard input, for "-". */
const inputPath = (name) => (is(name, '-') ? undefined : name);

function identity(name) {
    try {
        const info = name === undefined ? fs.fstatSync(0, { bigint: true }) : fs.statSync(name, { bigint: true });
        return { known: true, folder: info.isDirectory(), id: `${info.dev}:${info.ino}` };
    } catch {
        return { known: false, folder: false, id: '' };
    }
}

/* The file's bytes, or the name of the message that refuses it; the file is closed either way. */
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
        if (fd !== undefined && fd !== 0) fs.closeSync(fd);
    }
}

/*
 * Writes the file whole under a temporary name beside it, NAME.partN, the
 * first that no file has, then renames it.  Returns undefined, or the error.
 */
function writeWhole(path, bytes) {
    for (let n = 1; n <= 100; n++) {
        const temporary = joined(path, `.part${n}`);
        let fd;
        try {
            fd = fs.openSync(temporary, 'wx');
        } catch (error) {
            if (error.code === 'EEXIST') continue;
            return error;
        }
        try {
            writeAll(fd, bytes);
            fs.closeSync(fd);
            fs.renameSync(temporary, path);
            return undefined;
        } catch (error) {
            try {
                fs.unlinkSync(temporary);
            } catch {
                // Nothing of it is left to remove.
            }
            return error;
        }
    }
    return Object.assign(new Error('EEXIST: file already exists'), { code: 'EEXIST' });
}

/* Makes the folder with its parents, as mkdir -p does; undefined, or the reason that it is not one. */
function makeFolders(folder) {
    try {
        fs.mkdirSync(folder, { recursive: true });
    } catch (error) {
        if (!identity(folder).folder) return error.code === 'EEXIST' ? 'Not a directory' : reasonOf(error);
    }
    return identity(folder).folder ? undefined : 'Not a directory';
}

/* The names given, each file once: by its path, or by the file that another path names too. */
function distinct(names) {
    const kept = [];
    const seen = [];
    for (const name of names) {
        const id = identity(inputPath(name));
        if (kept.some((k, i) => Buffer.compare(k, name) === 0 || (id.known && seen[i].known && seen[i].id === id.id))) continue;
        kept.push(name);
        seen.push(id);
    }
    return kept;
}

/* Reads each file, or skips or refuses it; what was read, by index. */
function readAllFiles(run, texts) {
    const read = [];
    const skip = (i, name) => {
        run.skip(i, name);
        tell('qm2asm: ', run.files[i].input, `: ${texts[name]}, ${texts.skipped}\n`);
    };
    run.files.forEach((file, i) => {
        const path = inputPath(file.input);
        if (path !== undefined && identity(path).folder) return skip(i, 'isAFolder');
        const input = readInput(path);
        if (input.refused === 'notQelmar2File') return skip(i, 'notQelmar2File');
        if (input.refused) run.refuse(i, input.refused);
        else if (run.check(i, input.bytes)) read[i] = input.bytes;
        else if (!file.refusal) return skip(i, 'notQelmar2File');
        if (file.refusal) tell('qm2asm: ', file.input, `: ${file.refusal}\n`);
    });
    return read;
}

/* qm2asm bin -d: what is said of every file's lines, then each program's code, then the run's line. */
function codeToFolder(run, texts) {
    const code = run.code();
    const said = run.codeSaid(-1);
    tell(said ? said.said : '');
    code.forEach((c, i) => {
        if (!c.whole) return;
        const error = writeWhole(c.pathBytes, c.code);
        if (error === undefined) return;
        run.refuse(i, 'cannotWriteFile');
        tell('qm2asm: ', c.pathBytes, `: ${texts.cannotWriteFile}: ${reasonOf(error)}\n`);
    });
    tell('qm2asm: ', run.codeSummaryBytes(), '\n');
    process.exit(run.codeStatus());
}

async function toFolder(module, texts, assembler, folder, names) {
    const reason = makeFolders(folder);
    if (reason !== undefined) sayAndExit(2, joined('qm2asm: ', folder, `: ${texts.cannotMakeFolder}: ${reason}\n`), 1);
    const run = folderRun(module, folder, distinct(names));
    const read = readAllFiles(run, texts);
    run.settle();
    // Where names are compared without regard to case, two names may reach one source.
    const seen = new Set();
    run.files.forEach((file, i) => {
        if (read[i] !== undefined && file.refusal) tell('qm2asm: ', file.input, ': ', file.writtenBytes, `: ${file.refusal}\n`);
        const there = identity(file.pathBytes);
        if (there.known && !there.folder && !seen.has(there.id)) {
            seen.add(there.id);
            run.sourceThere(i);
        }
    });
    if (isCodeForm(module, assembler)) return codeToFolder(run, texts);
    run.files.forEach((file, i) => {
        if (read[i] === undefined || file.refusal) return;
        const { status, source, said } = run.convert(i, read[i], assembler);
        read[i] = null;
        const error = status === 1 ? Object.assign(new Error('EIO: i/o error'), { code: 'EIO' }) : writeWhole(file.pathBytes, source);
        if (error !== undefined) {
            run.refuse(i, 'cannotWriteFile');
            return tell('qm2asm: ', file.pathBytes, `: ${texts.cannotWriteFile}: ${reasonOf(error)}\n`);
        }
        tell(said);
    });
    tell('qm2asm: ', run.summaryBytes(), '\n');
    process.exit(run.status());
}

/* -h, --help and --version, anywhere before --, whatever else the line holds; the word after -d is its folder. */
function answerQuestion(module, args) {
    for (let i = 0; i < args.length && !is(args[i], '--'); i++) {
        if (is(args[i], '-d')) i++;
        else if (is(args[i], '-h') || is(args[i], '--help')) sayAndExit(1, helpOf(module), 0);
        else if (is(args[i], '--version')) sayAndExit(1, `qm2asm ${version}\n`, 0);
    }
}

/* The options may come anywhere until --; "-" alone is standard input, as a FILE. */
function readCommandLine(module, texts, args, refuse) {
    const line = { assembler: undefined, folder: undefined, files: [] };
    let options = true;
    for (let i = 0; i < args.length; i++) {
        const word = args[i];
        if (options && is(word, '--')) options = false;
        else if (options && word[0] === 0x2d && word.length > 1) {
            if (is(word, '--verify')) refuse(filled(texts.nativeOnly, word));
            if (!is(word, '-d')) refuse(filled(texts.unknownOption, word));
            if (line.folder !== undefined) refuse(texts.folderGivenTwice);
            if (i + 1 >= args.length) refuse(texts.folderMissing);
            line.folder = args[++i];
        } else if (line.assembler === undefined) line.assembler = word;
        else line.files.push(word);
    }
    // The choices are the native program's, whose last form, bin, writes the code itself.
    const names = texts.qm2asmUsage.split(' ')[2].split('|');
    const choices = `${names.slice(0, -1).join(', ')} or ${names[names.length - 1]}`;
    if (line.assembler === undefined) refuse(filled(texts.noAssembler, choices));
    if (!knowsAssembler(module, line.assembler.toString())) refuse(filled(texts.unknownAssemblerNamed, line.assembler, choices));
    if (line.folder !== undefined && line.files.length === 0) refuse(filled(texts.filesMissing, line.folder));
    if (line.folder === undefined && line.files.length > 1) refuse(texts.moreThanOneFile);
    return line;
}

function toOutput(module, texts, assembler, file, refuse) {
    // Code on a terminal would be bytes that it acts on, not anything to read.
    if (isCodeForm(module, assembler) && require('tty').isatty(1)) refuse(texts.codeToTerminal);
    const name = file === undefined ? undefined : inputPath(file);
    if (name !== undefined && identity(name).folder) refuse(joined(name, `: ${texts.isAFolder}`));
    const bytes = readAll(openInput(name, (m) => refuse(texts[m])), (m) => refuse(texts[m]));
    const result = convertBytes(module, bytes, assembler, name === undefined ? '<stdin>' : name);
    if (result.status === 1 && result.message !== texts.cannotWriteOutput) refuse(result.message);
    tell(result.named.said);
    try {
        if (result.status === 1) throw new Error(result.message);
        writeAll(1, result.source);
    } catch {
        sayAndExit(2, `qm2asm: ${texts.cannotWriteOutput}\n`, 1);
    }
    process.exit(result.status);
}

async function main() {
    const module = await start(require('../qm2txt-module.js'));
    const texts = messagesOf(module);
    /* The source goes to standard output, so a refusal and the usage line go to standard error. */
    const refuse = (text) => sayAndExit(2, joined('qm2asm: ', text, `\n${texts.qm2asmUsage}\n`), 1);
    const args = argumentBytes();
    answerQuestion(module, args);
    const line = readCommandLine(module, texts, args, refuse);
    const assembler = line.assembler.toString();
    if (line.folder !== undefined) return toFolder(module, texts, assembler, line.folder, line.files);
    return toOutput(module, texts, assembler, line.files[0], refuse);
}

main();
