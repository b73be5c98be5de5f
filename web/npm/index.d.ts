/** What list() resolves to: the program's exit status, the listing's bytes and its message. */
export interface Listing {
    /** 0 when the whole listing was written, 1 when the file was refused or the listing failed. */
    status: 0 | 1;
    /** The listing's bytes, byte for byte the native program's. */
    listing: Uint8Array;
    /** '' after a listing, else "not a qelmar2 file", "cannot read file" or "cannot write output". */
    message: string;
}

export interface ListOptions {
    /** Write bytes that a terminal would act on as \xNN, as the program does on a terminal. */
    terminal?: boolean;
}

/** A line that qm2asm names: its number in the file, counted from 1, and what is said of it. */
export interface NamedLine {
    line: number;
    message: string;
}

/** What convert() resolves to, as qm2asm gives it. */
export interface Conversion {
    /** 0 every line certain or only warned of, 2 some lines are errors (written as .error), 1 refused or failed. */
    status: 0 | 1 | 2;
    /** The source for the assembler; for 'bin', the code, empty where a line is an error. */
    source: Uint8Array;
    /** '' unless the status is 1. */
    message: string;
    /** The named lines as qm2asm writes them on standard error, FILE:LINE: message each. */
    named: string;
    /** The same as records, made when first read. */
    lines: NamedLine[];
}

export interface ConvertOptions {
    /** An assembler, or 'bin' for the code itself, as qm2asm bin writes it. */
    assembler: 'pasmo' | 'z80asm' | 'gnu-as' | 'bin';
    /** The FILE of the named lines; '<stdin>' unless given. */
    fileName?: string;
}

/** A file for convertAll(): its name, as a string or as the bytes that the system gave, and its bytes. */
export interface RunFile {
    name: string | Uint8Array;
    bytes: Uint8Array | ArrayBuffer;
}

/** What convertAll() gives for one file, in the order given. */
export interface RunConversion {
    /** The name as given. */
    name: string | Uint8Array;
    /**
     * The name that its source is written under, NAME.asm, as qm2asm -d names it; for 'bin', the
     * name of a program's code, NAME.bin, and '' for a file of the run whose code is not written
     * (a file refused or skipped keeps the NAME.asm that its refusal names).
     */
    written: string;
    /**
     * 0 every line certain or only warned of, 2 some lines are errors (for 'bin', or a program
     * that its errors leave without code), 1 refused or skipped.
     */
    status: 0 | 1 | 2;
    /** The source for the assembler, or for 'bin' the program's code; empty when refused or skipped. */
    source: Uint8Array;
    /** '' unless the status is 1: "not a qelmar2 file" when skipped, else why it was refused. */
    message: string;
    /** Not a qelmar2 file: left out, as qm2asm -d skips it, without changing the run's status. */
    skipped: boolean;
    /**
     * The named lines as qm2asm -d writes them on standard error, FOLDER/NAME.asm:LINE: message each;
     * for 'bin', the file's name as given in place of FOLDER/NAME.asm.
     */
    named: string;
    /** The same as records, made when first read. */
    lines: NamedLine[];
}

/** What convertAll() resolves to, as qm2asm -d gives it. */
export interface RunResult {
    /** 0 every file converted and every line certain, 2 some lines named, 1 a file refused, none converted, or an unknown assembler. */
    status: 0 | 1 | 2;
    /** The run's last line, as qm2asm -d writes it after "qm2asm: "; '' for an unknown assembler. */
    summary: string;
    /** '' unless the assembler is unknown. */
    message: string;
    files: RunConversion[];
}

export interface RunOptions {
    /** An assembler, or 'bin' for the code of the run's programs, as qm2asm bin -d writes it. */
    assembler: 'pasmo' | 'z80asm' | 'gnu-as' | 'bin';
    /** The folder that the summary and the named lines name, as qm2asm -d DIR; '.' unless given. Nothing is written. */
    folder?: string;
}

/** The programs' messages and usage lines, as the core holds them. */
export interface Messages {
    syntaxError: string;
    cannotOpenFile: string;
    notQelmar2File: string;
    cannotReadFile: string;
    cannotWriteOutput: string;
    unknownAssembler: string;
    namesMeet: string;
    cannotMakeFolder: string;
    cannotWriteFile: string;
    isAFolder: string;
    skipped: string;
    leftFromEarlierRun: string;
    noAssembler: string;
    unknownAssemblerNamed: string;
    unknownOption: string;
    folderMissing: string;
    filesMissing: string;
    folderGivenTwice: string;
    moreThanOneFile: string;
    nothingToVerify: string;
    nativeOnly: string;
    codeToTerminal: string;
    usage: string;
    qm2asmUsage: string;
}

/** Lists a file's bytes; anything but a Uint8Array (a Buffer is one) or an ArrayBuffer throws a TypeError. */
export function list(bytes: Uint8Array | ArrayBuffer, options?: ListOptions): Promise<Listing>;

/** Converts a file's bytes to source for the assembler, or to code; the same types as list(). */
export function convert(bytes: Uint8Array | ArrayBuffer, options: ConvertOptions): Promise<Conversion>;

/**
 * Converts the files as one run, as qm2asm -d does: INCLUDEs between them name their sources,
 * names that meet are refused, files that are not qelmar2 files skipped.  A name or bytes of
 * the wrong type throw a TypeError.
 */
export function convertAll(files: RunFile[], options: RunOptions): Promise<RunResult>;

/** Whether convert() writes for the assembler of that name, or 'bin'. */
export function assemblerKnown(assembler: string): Promise<boolean>;

export function messages(): Promise<Messages>;
