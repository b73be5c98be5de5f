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

    /* The program's messages, as the native program writes them. */
    const USAGE = 'usage: qm2txt <file>\n';
    const NOT_QELMAR2 = 'not a qelmar2 file';
    const CANNOT_WRITE = 'cannot write output';

    /* The core's list_status, by its number. */
    const LISTED = 0;
    const NOT_A_QELMAR2_FILE = 1;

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
        if (input === 0) return { status: 1, listing: new Uint8Array(0), message: 'cannot read file' };
        const status = module._qm2txt_list(input, bytes.length, visible ? 1 : 0);
        module._free(input);
        const listing = copyOutListing(module);
        if (status === LISTED) return { status: 0, listing, message: '' };
        if (status === NOT_A_QELMAR2_FILE) return { status: 1, listing, message: NOT_QELMAR2 };
        return { status: 1, listing, message: CANNOT_WRITE };
    }

    /* Starts the module that the factory makes; resolves to it once it can be called. */
    function start(factory) {
        return factory().ready;
    }

    /* The two lines that the program writes on standard output for a refused input. */
    function refusal(message) {
        return 'qm2txt: ' + message + '\n' + USAGE;
    }

    return { start, listWith, refusal, CANNOT_WRITE };
});
