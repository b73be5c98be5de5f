/*
 * The one wrapper of the WebAssembly module, shared by the page's worker, the
 * npm package's function and its bin.  The module lists a file's bytes through
 * the same core function as the native program.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtLister = define();
})(this, function () {
    'use strict';

    /* The core's list_status, by its number. */
    const LISTED = 0;

    /* The numbers of the messages in the core's list. */
    const MESSAGE = { syntaxError: 0, cannotOpenFile: 1, notQelmar2File: 2, cannotReadFile: 3, cannotWriteOutput: 4 };

    /* A text that the module holds, ended by a NUL byte. */
    function textAt(module, at) {
        const end = module.HEAPU8.indexOf(0, at);
        return new TextDecoder().decode(module.HEAPU8.subarray(at, end));
    }

    /* The texts of the program's messages and its usage line, read from the core's list. */
    function messagesOf(module) {
        const texts = {};
        for (const [name, id] of Object.entries(MESSAGE)) texts[name] = textAt(module, module._qm2txt_message(id));
        texts.usage = textAt(module, module._qm2txt_usage());
        return texts;
    }

    function copyIn(module, bytes) {
        const at = module._malloc(Math.max(bytes.length, 1));
        if (at === 0) return 0;
        module.HEAPU8.set(bytes, at);
        return at;
    }

    /* Memory may have grown during the call, so the view is taken afresh here. */
    function copyOutListing(module) {
        const at = module._qm2txt_listing();
        const listing = module.HEAPU8.slice(at, at + module._qm2txt_listing_size());
        module._qm2txt_release();
        return listing;
    }

    /*
     * Lists a file's bytes (a Uint8Array).  `visible` asks for the form shown
     * on a terminal, with bytes that a terminal would act on written as \xNN.
     * Returns the exit status, the listing's bytes, and the message that the
     * program would give ('' after a listing).
     */
    function listWith(module, bytes, visible) {
        const input = copyIn(module, bytes);
        if (input === 0) return { status: 1, listing: new Uint8Array(0), message: messagesOf(module).cannotReadFile };
        const status = module._qm2txt_list(input, bytes.length, visible ? 1 : 0);
        module._free(input);
        const listing = copyOutListing(module);
        if (status === LISTED) return { status: 0, listing, message: '' };
        return { status: 1, listing, message: textAt(module, module._qm2txt_status_message(status)) };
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

    /* The two lines that the program writes on standard output for a refused input. */
    function refusal(texts, message) {
        return 'qm2txt: ' + message + '\n' + texts.usage + '\n';
    }

    return { start, listWith, messagesOf, refusal };
});
