/*
 * The one wrapper of the WebAssembly module, shared by the page's worker and
 * the npm package's functions and commands.  The module lists a file's bytes,
 * or converts them for an assembler, through the same core functions as the
 * native programs.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtLister = define();
})(this, function () {
    'use strict';

    /* The module's sizes and addresses are 32-bit unsigned: JavaScript sees those past 2 GiB as negative. */
    const unsigned = (value) => value >>> 0;

    /* The largest file that the module's 32-bit lengths can hold; memory may hold less. */
    const MAX_INPUT = 0xffffffff;

    /* A text that the module holds, ended by a NUL byte: its bytes, copied out, and as a string. */
    function bytesAt(module, at) {
        at = unsigned(at);
        return module.HEAPU8.slice(at, module.HEAPU8.indexOf(0, at));
    }

    function textAt(module, at) {
        return new TextDecoder().decode(bytesAt(module, at));
    }

    /* A name of the code's, as not_qelmar2_file, as JavaScript spells it: notQelmar2File. */
    const camel = (name) => name.replace(/_(.)/g, (_, c) => c.toUpperCase());

    /*
     * The texts of the programs' messages, by their names in the core's list
     * (cannotReadFile), and their usage lines (usage, qm2asmUsage).
     */
    function messagesOf(module) {
        const texts = {};
        for (let id = 0; id < module._qm2txt_message_count(); id++)
            texts[camel(textAt(module, module._qm2txt_message_name(id)))] = textAt(module, module._qm2txt_message(id));
        texts.usage = textAt(module, module._qm2txt_usage(0));
        texts.qm2asmUsage = textAt(module, module._qm2txt_usage(1));
        return texts;
    }

    /* The assemblers that the core writes for, in its order: [{ name, title }]. */
    function assemblersOf(module) {
        const assemblers = [];
        for (let i = 0; i < module._qm2txt_target_count(); i++)
            assemblers.push({ name: textAt(module, module._qm2txt_target_name(i)), title: textAt(module, module._qm2txt_target_title(i)) });
        return assemblers;
    }

    /* The form that writes the code itself, as qm2asm bin: { name, title }. */
    function codeFormOf(module) {
        return { name: textAt(module, module._qm2txt_code_form(0)), title: textAt(module, module._qm2txt_code_form(1)) };
    }

    const isCodeForm = (module, name) => name === codeFormOf(module).name;

    /* The forms of qm2asm's usage line, in its order: the assemblers, then the code form, marked `code`. */
    function formsOf(module) {
        return [...assemblersOf(module), { ...codeFormOf(module), code: true }];
    }

    /* The core's list_status and convert_status numbers, by the names that the core gives them. */
    const statuses = new WeakMap();
    function statusesOf(module) {
        if (!statuses.has(module)) statuses.set(module, askStatuses(module));
        return statuses.get(module);
    }

    function askStatuses(module) {
        const number = (name) => {
            const at = textIn(module, name);
            const n = module._qm2txt_status_number(at);
            module._free(at);
            return n;
        };
        return {
            listed: number('listed'),
            convert: {
                notQelmar2: number('convert_not_qelmar2'),
                outputFailed: number('convert_output_failed'),
            },
        };
    }

    /* The bytes in the module's memory, or 0 where they cannot be held there. */
    function copyIn(module, bytes) {
        if (!(bytes.length <= MAX_INPUT)) return 0;
        const at = unsigned(module._malloc(Math.max(bytes.length, 1)));
        if (at === 0) return 0;
        module.HEAPU8.set(bytes, at);
        return at;
    }

    /* A NUL-ended text in the module's memory, from a string or from bytes, as a file's name may be. */
    function textIn(module, text) {
        const bytes = typeof text === 'string' ? new TextEncoder().encode(text + '\0') : Uint8Array.of(...text, 0);
        const at = unsigned(module._malloc(bytes.length));
        if (at !== 0) module.HEAPU8.set(bytes, at);
        return at;
    }

    /* Memory may have grown during the call, so the view is taken afresh here. */
    function output(module, which) {
        const at = unsigned(module._qm2txt_output(which));
        return module.HEAPU8.slice(at, at + unsigned(module._qm2txt_output_size(which)));
    }

    function takeOutputs(module) {
        const outputs = [output(module, 0), output(module, 1)];
        module._qm2txt_release();
        return outputs;
    }

    /*
     * Lists a file's bytes (a Uint8Array).  `visible` asks for the form shown
     * on a terminal, with bytes that a terminal would act on written as \xNN.
     * Returns the exit status, the listing's bytes, and the message that the
     * program would give ('' after a listing).  A file too large for the
     * module is not read: "cannot read file".  With a `limit`, only the
     * listing's first bytes are written, for a screen: `cut` says whether
     * there was more.
     */
    function listWith(module, bytes, visible, limit = 0) {
        return listEach(module, bytes, [{ visible, limit }])[0];
    }

    /* The same file listed in each of the forms asked for ({ visible, limit }), copied in once. */
    function listEach(module, bytes, forms) {
        const input = copyIn(module, bytes);
        if (input === 0) {
            const refused = { status: 1, listing: new Uint8Array(0), message: messagesOf(module).cannotReadFile };
            return forms.map(() => refused);
        }
        const results = forms.map(({ visible, limit = 0 }) => listed(module, input, bytes.length, visible, limit));
        module._free(input);
        return results;
    }

    function listed(module, input, size, visible, limit) {
        const status = module._qm2txt_list(input, size, visible ? 1 : 0, limit);
        const cut = module._qm2txt_output_cut(0) === 1;
        const lines = unsigned(module._qm2txt_output_lines());
        const [listing] = takeOutputs(module);
        if (status === statusesOf(module).listed || cut) return { status: 0, listing, message: '', lines, cut };
        return { status: 1, listing, message: textAt(module, module._qm2txt_status_message(status)), lines, cut };
    }

    /* Whether the core writes for the assembler of that name, or writes the code for bin. */
    function knowsAssembler(module, assembler) {
        if (isCodeForm(module, String(assembler))) return true;
        const name = textIn(module, assembler);
        const known = name !== 0 && module._qm2txt_knows_assembler(name) === 1;
        module._free(name);
        return known;
    }

    /*
     * Converts a file's bytes for the assembler ('pasmo', 'z80asm' or
     * 'gnu-as'), as qm2asm does.  Returns the exit status (0 the lines
     * certain or only warned of, 2 some are errors, 1 refused or failed), the source's bytes,
     * the message ('' unless the status is 1), the named lines as the program
     * writes them on standard error (`named`, with `fileName` as FILE), and
     * the same as records of line number and message (`lines`).
     */
    function convertWith(module, bytes, assembler, fileName) {
        const r = converted(module, bytes, assembler, fileName);
        if (r.status === 1) return { ...r, named: '', lines: [] };
        const { said, ...rest } = r;
        return withRecords({ ...rest, named: new TextDecoder().decode(said.said) }, () => recordsOf(said));
    }

    /* The records of what was said, { line, message } each, the message with its kind first. */
    function recordsOf(index) {
        const decoder = new TextDecoder();
        return Array.from(index.lines, (line, k) => ({ line, message: decoder.decode(index.said.subarray(index.starts[k], index.ends[k])) }));
    }

    /*
     * The result with `lines`, the named lines as records, made when first
     * read and kept: a file with many named lines has hundreds of thousands,
     * which take about a tenth of the conversion's time to make, and a caller
     * that reads only the source or the text never needs them.
     */
    function withRecords(result, make) {
        let lines = null;
        return Object.defineProperty(result, 'lines', {
            enumerable: true,
            get: () => (lines = lines || make()),
            set: (value) => (lines = value),
        });
    }

    /*
     * The same, with what was said of the lines as its bytes and the core's
     * records of it, for a caller that reads only some of them: `named`
     * holds the bytes (`said`) and `name`, and for each record, in the order
     * said, its line (`lines`), its kind (`kinds`, 1 for an error), and in
     * the bytes the end of its FILE (`nameEnds`), the start of its kind
     * (`starts`) and its newline (`ends`).
     */
    function convertBytes(module, bytes, assembler, fileName) {
        const { said: named, ...rest } = converted(module, bytes, assembler, fileName);
        return { ...rest, named: named || saidIndex(new Uint8Array(0), fileName, new Uint32Array(0), 0) };
    }

    /* What the last conversion said, its bytes and records copied out before the module releases them. */
    function takeSaid(module, name) {
        const count = unsigned(module._qm2txt_index_said());
        // Memory may have grown while the records were gathered, so the views are taken afresh here.
        const at = unsigned(module._qm2txt_said_index()) / 4;
        return saidIndex(output(module, 1), name, module.HEAPU32.slice(at, at + 5 * count), count);
    }

    /* The records' five runs of `count` numbers each. */
    function saidIndex(said, name, index, count) {
        const run = (k) => index.subarray(k * count, (k + 1) * count);
        return { said, name, lines: run(0), kinds: run(1), nameEnds: run(2), starts: run(3), ends: run(4) };
    }

    /* The conversion, with what was said of it (`said`, as takeSaid gives it). */
    function converted(module, bytes, assembler, fileName) {
        const texts = messagesOf(module);
        const CONVERT = statusesOf(module).convert;
        const failed = (message) => ({ status: 1, source: new Uint8Array(0), message });
        // As in the program, the assembler is looked at before the file.
        if (!knowsAssembler(module, assembler)) return failed(texts.unknownAssembler);
        if (isCodeForm(module, assembler)) return codeOf(module, bytes, fileName);
        const input = copyIn(module, bytes);
        if (input === 0) return failed(texts.cannotReadFile);
        const names = [textIn(module, assembler), textIn(module, fileName)];
        const status = names.includes(0)
            ? CONVERT.outputFailed
            : module._qm2txt_convert(input, bytes.length, names[0], names[1]);
        for (const at of [input, ...names]) module._free(at);
        const lines = unsigned(module._qm2txt_output_lines());
        const errors = unsigned(module._qm2txt_output_errors());
        const source = output(module, 0);
        const said = takeSaid(module, fileName);
        module._qm2txt_release();
        if (status === CONVERT.notQelmar2) return failed(texts.notQelmar2File);
        if (status === CONVERT.outputFailed) return { ...failed(texts.cannotWriteOutput), source };
        return { status: errors > 0 ? 2 : 0, source, message: '', said, lineCount: lines };
    }

    /* File i's code, of the last code that the module made, copied out. */
    function codeBytes(module, i) {
        const at = unsigned(module._qm2txt_code_bytes(i));
        return module.HEAPU8.slice(at, at + unsigned(module._qm2txt_code_size(i)));
    }

    /*
     * The code of a file alone, as qm2asm bin FILE writes it, in `source`,
     * empty where a line is an error (status 2), with what was said of its
     * lines as converted() gives it.
     */
    function codeOf(module, bytes, fileName) {
        const texts = messagesOf(module);
        const failed = (message) => ({ status: 1, source: new Uint8Array(0), message });
        const input = copyIn(module, bytes);
        if (input === 0) return failed(texts.cannotReadFile);
        const name = textIn(module, fileName);
        const status = name === 0 ? -2 : module._qm2txt_code(input, bytes.length, name);
        for (const at of [input, name]) module._free(at);
        if (status === -1) return failed(texts.notQelmar2File);
        const said = takeSaid(module, fileName);
        module._qm2txt_release();
        if (status === -2) return failed(texts.cannotWriteOutput);
        return { status, source: codeBytes(module, 0), message: '', said, lineCount: 0 };
    }

    /* The numbers of the programs' messages, by their names as messagesOf gives them. */
    function messageNumber(module, name) {
        for (let id = 0; id < module._qm2txt_message_count(); id++)
            if (camel(textAt(module, module._qm2txt_message_name(id))) === name) return id;
        return -1;
    }

    /* Calls the module with the texts in its memory, freed after. */
    function withTexts(module, texts, call) {
        const at = texts.map((t) => textIn(module, t));
        try {
            return call(...at);
        } finally {
            for (const a of at) module._free(a);
        }
    }

    /*
     * A run that converts many files into one folder, as qm2asm -d does, in
     * the module's core: `files` holds each input's name, its written name
     * (NAME.asm) and its path in the folder, and `refusal` once it is refused
     * (the message's text).  The caller reads and writes the files, and says
     * through refuse(i, name) what it could not read or write (name as in
     * messagesOf), and skip(i, name) a folder; check(i, bytes) skips a file
     * that is not tokenised; sourceThere(i) notes a file at its path before
     * the run; settle() refuses, once every file has been read, the files
     * whose names meet; convert(i, bytes, assembler) gives { status, source,
     * named, said, lines } as convertWith does, `said` as bytes; summary() and
     * status() are the run's last line and exit status.  Names may be
     * strings or bytes; `writtenBytes`, `pathBytes` and summaryBytes() are
     * the names as bytes.  An `advice` other than '' is what an INCLUDE of a
     * file outside the run says to do, in place of the program's -d DIR.
     */
    function folderRun(module, folder, inputs, advice = '') {
        withTexts(module, [folder], (at) => module._qm2txt_batch_begin(at));
        withTexts(module, [advice], (at) => module._qm2txt_batch_advise(at));
        for (const input of inputs) withTexts(module, [input], (at) => module._qm2txt_batch_add(at));
        const refusalOf = (i) => {
            const m = module._qm2txt_batch_refusal(i);
            return m < 0 ? '' : textAt(module, module._qm2txt_message(m));
        };
        const files = inputs.map((input, i) => {
            const writtenBytes = bytesAt(module, module._qm2txt_batch_written(i));
            const pathBytes = bytesAt(module, module._qm2txt_batch_path(i));
            const text = (bytes) => new TextDecoder().decode(bytes);
            return {
                input, written: text(writtenBytes), path: text(pathBytes), writtenBytes, pathBytes,
                get refusal() { return refusalOf(i); },
            };
        });
        const CONVERT = statusesOf(module).convert;
        const withBytes = (bytes, call) => {
            const at = copyIn(module, bytes);
            if (at === 0) return null;
            try {
                return call(at);
            } finally {
                module._free(at);
            }
        };
        const refuse = (i, name) => module._qm2txt_batch_refuse(i, messageNumber(module, name));
        return {
            files,
            refuse,
            skip: (i, name) => module._qm2txt_batch_skip(i, messageNumber(module, name)),
            sourceThere: (i) => module._qm2txt_batch_source_there(i),
            settle: () => module._qm2txt_batch_settle(),
            check(i, bytes) {
                const ok = withBytes(bytes, (at) => module._qm2txt_batch_check(i, at, bytes.length) === 1);
                if (ok === null) refuse(i, 'cannotReadFile');
                return ok === true;
            },
            convert(i, bytes, assembler) {
                const status = withBytes(bytes, (at) =>
                    withTexts(module, [assembler], (a) => module._qm2txt_batch_convert(i, at, bytes.length, a)));
                const errors = unsigned(module._qm2txt_output_errors());
                const source = output(module, 0);
                const said = takeSaid(module, files[i].path);
                module._qm2txt_release();
                const failed = status === null || status === CONVERT.outputFailed || status === CONVERT.notQelmar2;
                const result = {
                    status: failed ? 1 : errors > 0 ? 2 : 0,
                    source,
                    named: new TextDecoder().decode(said.said),
                    said: said.said,
                    index: said,
                    lineCount: unsigned(module._qm2txt_output_lines()),
                };
                return withRecords(result, () => recordsOf(said));
            },
            /*
             * The code of the run's programs, once settled, as qm2asm bin -d
             * makes it: for each file, whether it is a program (`program`),
             * one whose code is known (`whole`), its `code` and its first
             * byte's address (`origin`), and the code's name (NAME.bin) and
             * path, as text and bytes.
             */
            code() {
                module._qm2txt_batch_code();
                return files.map((file, i) => {
                    const kind = module._qm2txt_code_kind(i);
                    const nameBytes = bytesAt(module, module._qm2txt_batch_code_name(i));
                    const pathBytes = bytesAt(module, module._qm2txt_batch_code_path(i));
                    const text = (bytes) => new TextDecoder().decode(bytes);
                    return {
                        program: kind >= 0, whole: kind === 1, code: codeBytes(module, i), origin: module._qm2txt_code_origin(i),
                        name: text(nameBytes), path: text(pathBytes), nameBytes, pathBytes,
                    };
                });
            },
            /* What was said of file i's lines in the code, or of every file's for -1, as takeSaid gives it. */
            codeSaid(i) {
                const kept = module._qm2txt_code_said(i) === 1;
                const said = takeSaid(module, i < 0 ? '' : files[i].input);
                module._qm2txt_release();
                return kept ? said : null;
            },
            codeSummary: () => textAt(module, module._qm2txt_batch_code_summary()),
            codeSummaryBytes: () => bytesAt(module, module._qm2txt_batch_code_summary()),
            codeStatus: () => module._qm2txt_batch_code_status(),
            summary: () => textAt(module, module._qm2txt_batch_summary()),
            summaryBytes: () => bytesAt(module, module._qm2txt_batch_summary()),
            status: () => module._qm2txt_batch_status(),
        };
    }

    /*
     * Converts the files given as one run, as qm2asm -d FOLDER converts them,
     * but from bytes: `files` holds each one's `name` (a string or bytes) and
     * its `bytes`, or in `refusal` the name of the message that refuses a
     * file that could not be read (as messagesOf names it).  Calls each(i,
     * result) for every file in turn, as soon as it is done, with its
     * `written` name and `path` in the folder, and then, as convertWith
     * gives them, its `status` (1 refused or skipped), `source` and `message`,
     * `skipped` for a file that is not a qelmar2 file, and `index`, what was
     * said of its lines as takeSaid gives it.  Returns the run's `summary`
     * and `status`.
     */
    function convertRun(module, files, assembler, { folder, advice = '' }, each) {
        const texts = messagesOf(module);
        const run = folderRun(module, folder, files.map((f) => f.name), advice);
        const skipped = files.map((f, i) => {
            if (f.refusal) run.refuse(i, f.refusal);
            return !f.refusal && !run.check(i, f.bytes) && !run.files[i].refusal;
        });
        run.settle();
        if (isCodeForm(module, assembler)) return codeRun(texts, run, skipped, each);
        run.files.forEach((file, i) => {
            const named = { written: file.written, path: file.path, writtenBytes: file.writtenBytes, pathBytes: file.pathBytes };
            const refused = (message) => each(i, { ...named, status: 1, source: new Uint8Array(0), message, skipped: skipped[i] });
            if (skipped[i]) return refused(texts.notQelmar2File);
            if (file.refusal) return refused(file.refusal);
            const r = run.convert(i, files[i].bytes, assembler);
            if (r.status !== 1) return each(i, { ...named, status: r.status, source: r.source, message: '', skipped: false, index: r.index, lineCount: r.lineCount });
            run.refuse(i, 'cannotWriteOutput');
            refused(texts.cannotWriteOutput);
        });
        return { summary: run.summary(), status: run.status() };
    }

    /*
     * The run's code, as qm2asm bin -d makes it, for convertRun: each file's
     * result has its code in `source` and as run.code() gives it (`code`),
     * its status 2 where a line of it is an error or it is a program whose
     * errors leave it no code, and `index`, what was
     * said of its lines, naming the file as given.
     */
    function codeRun(texts, run, skipped, each) {
        const code = run.code();
        run.files.forEach((file, i) => {
            const named = { written: file.written, path: file.path, writtenBytes: file.writtenBytes, pathBytes: file.pathBytes };
            const refused = (message) => each(i, { ...named, status: 1, source: new Uint8Array(0), message, skipped: skipped[i] });
            if (skipped[i]) return refused(texts.notQelmar2File);
            if (file.refusal) return refused(file.refusal);
            const said = run.codeSaid(i);
            if (!said) return refused(texts.cannotWriteOutput);
            const status = said.kinds.includes(1) || (code[i].program && !code[i].whole) ? 2 : 0;
            each(i, { ...named, status, source: code[i].code, message: '', skipped: false, index: said, lineCount: 0, code: code[i] });
        });
        return { summary: run.codeSummary(), status: run.codeStatus() };
    }

    /* What qm2asm --help writes. */
    function helpOf(module) {
        return textAt(module, module._qm2txt_help());
    }

    /* The page's names for what it writes, by the core's rule: a file's, without .asm, and a folder's. */
    function writtenBase(module, fileName) {
        return withTexts(module, [fileName], (at) => textAt(module, module._qm2txt_written_base(at)));
    }

    function safePart(module, part) {
        return withTexts(module, [part], (at) => textAt(module, module._qm2txt_safe_part(at)));
    }

    /*
     * Starts the module that the factory makes; resolves to it once it can be
     * called.  Older factories return the module with a promise in `ready`,
     * newer ones a promise of the module.
     */
    function start(factory) {
        const made = factory();
        return Promise.resolve(made && made.ready ? made.ready : made);
    }

    /* The two lines that the program writes for a refused input, with its usage line. */
    function refusal(texts, message, program = 'qm2txt') {
        return `${program}: ${message}\n${program === 'qm2asm' ? texts.qm2asmUsage : texts.usage}\n`;
    }

    return {
        start, listWith, listEach, convertWith, convertBytes, withRecords, knowsAssembler, messagesOf, assemblersOf, formsOf, isCodeForm, refusal, folderRun,
        convertRun, recordsOf, writtenBase, safePart, helpOf, MAX_INPUT,
    };
});
