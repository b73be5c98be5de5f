/*
 * Names for what the page writes: a download's name and an archive's entry.
 * Each part comes made safe from the core, by the rule that qm2asm -d names
 * its files with (the worker asks the module): no slash, backslash, control
 * byte, character that turns text around or character that Windows refuses,
 * at most 255 bytes.  Here they are only made unique without regard to case.
 */
(function (root, define) {
    if (typeof module === 'object' && module.exports) module.exports = define();
    else root.qm2txtNames = define();
})(this, function () {
    'use strict';

    /*
     * Names for a batch's files: `download` for the link, `entry` in the
     * archive, where a dropped folder's relative folders are kept.  `base` is
     * the file's safe name without .asm, `folders` its folders' safe names.
     * A name met before in the batch, in any case, gets a number.
     */
    function nameTaker() {
        const taken = new Set();
        return (base, folders = []) => {
            const dirs = folders.join('/');
            let name = `${base}.asm`;
            const key = (n) => (dirs ? `${dirs}/${n}` : n).toLowerCase();
            for (let n = 2; taken.has(key(name)); n++) name = `${base}-${n}.asm`;
            taken.add(key(name));
            return { download: name, entry: dirs ? `${dirs}/${name}` : name };
        };
    }

    return { nameTaker };
});
