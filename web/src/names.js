/*
 * Safe names for what the page writes: a download's name and an archive's
 * entry made from a file's name, and the folders of a dropped folder.  No
 * part holds a slash, a backslash, a control byte, a character that turns
 * text around, or a character that Windows refuses; none is longer than 255
 * bytes; and names are made unique without regard to case.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtNames = define();
})(this, function () {
    'use strict';

    const MAX_NAME_BYTES = 255;
    /* C0 and C1 controls, DEL, the marks and controls of direction, and what Windows refuses in a name. */
    const UNSAFE = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069<>:"/\\|?*]/g;
    const DEVICE = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$/i;

    function cutToBytes(text, max) {
        const encoder = new TextEncoder();
        let chars = [...text].slice(0, max);
        while (encoder.encode(chars.join('')).length > max) chars = chars.slice(0, -1);
        return chars.join('');
    }

    /* One cleaned part of a path, never empty, "." or "..". */
    function safePart(part, max = MAX_NAME_BYTES) {
        let clean = part.replace(UNSAFE, '_').replace(/[. ]+$/, '').replace(/^[. ]+/, '');
        if (clean === '') clean = '_';
        if (DEVICE.test(clean)) clean = '_' + clean;
        return cutToBytes(clean, max);
    }

    /* The file's name as its listing's: its own name with .asm for its extension, safe. */
    function listingBase(fileName) {
        const own = fileName.split(/[/\\]/).pop() || fileName;
        const stem = own.replace(/\.[^.]*$/, '') || own;
        return safePart(stem, MAX_NAME_BYTES - '-99999.asm'.length);
    }

    /*
     * Names for a batch's listings: `download` for the link, `entry` in the
     * archive, where a dropped folder's relative folders are kept, each part
     * cleaned.  A name met before in the batch, in any case, gets a number.
     */
    function nameTaker() {
        const taken = new Set();
        return (fileName, folders = []) => {
            const dirs = folders.map((f) => safePart(f)).join('/');
            const base = listingBase(fileName);
            let name = `${base}.asm`;
            const key = (n) => (dirs ? `${dirs}/${n}` : n).toLowerCase();
            for (let n = 2; taken.has(key(name)); n++) name = `${base}-${n}.asm`;
            taken.add(key(name));
            return { download: name, entry: dirs ? `${dirs}/${name}` : name };
        };
    }

    return { nameTaker };
});
