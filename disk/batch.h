#ifndef QM2TXT_DISK_BATCH_H
#define QM2TXT_DISK_BATCH_H

/*
 * A run that converts many files into one folder: the name that each file's
 * source is written under, the files refused, the names by which the files
 * INCLUDE each other, and what the run says at its end.  The programs and the
 * web entry do the reading and the writing; the decisions are all made here.
 */

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "messages/messages.h"

/* Longest name, in bytes, that the written files and the folders of the page may have. */
constexpr std::size_t MAX_NAME_BYTES = 255;

/*
 * One part of a path made safe to write on any system: no slash, backslash,
 * control byte, character that turns text around or character that Windows
 * refuses (each becomes _), no dots or spaces at its ends, never empty and
 * never a device name of Windows, at most `max` bytes of whole characters.
 * Bytes that are not UTF-8 count as unsafe.
 */
std::string safe_part(const std::string &part, std::size_t max = MAX_NAME_BYTES);

/*
 * The name that a file's source or listing is written under, without .asm:
 * the file's own name, its folders and extension left out, made safe, with
 * room left for a number and the extension.
 */
std::string written_base(const std::string &file_name);

/* The written file names of the files of a run, by the name that an INCLUDE gives. */
using include_names = std::map<std::string, std::string>;

/*
 * The written file name for an INCLUDE's file name, or nullptr: its folders
 * (or drive) left out, in any case, and without an extension when it has none.
 */
const std::string *included_file(const include_names &includes, const std::string &name);

struct batch_file {
    std::string input;
    /* NAME.asm, in the run's folder. */
    std::string written;
    bool refused = false;
    message reason = {};
    /* The lines that were named in its source, and those of them that stop the assembler. */
    std::size_t named_lines = 0;
    std::size_t error_lines = 0;
    /* Not a qelmar2 file, or a folder: told, left out, and no failure of the run. */
    bool skipped = false;
    /* A file was at its written path before the run wrote any. */
    bool source_there = false;
};

struct batch {
    std::string folder;
    std::vector<batch_file> files;
};

/* The run's files, each under its written name (stdin.asm for "-"), none refused yet. */
batch name_batch(const std::string &folder, const std::vector<std::string> &inputs);

/*
 * Refuses the files, of those neither refused nor skipped, whose names meet
 * without regard to case, so that none overwrites another.
 */
void refuse_meeting_names(batch &b);

/* The run's files named, and those whose names meet refused. */
batch plan_batch(const std::string &folder, const std::vector<std::string> &inputs);

/* The files neither refused nor skipped, by the names under which they may be INCLUDEd. */
include_names includes_of(const batch &b);

/* FOLDER/NAME.asm, the path that the run's diagnostics name. */
std::string written_path(const batch &b, const batch_file &f);

/*
 * The line that ends a run, without its newline: the files written, those
 * with named lines and how many lines, the errors apart from the warnings,
 * the files skipped and those refused by reason, and the sources of an
 * earlier run that stay where a refused file would have been written.
 */
std::string batch_summary(const batch &b);

/*
 * 0 every file written, its lines certain or only warned of; 2 every file
 * written, but some lines are errors; 1 some file refused or none written.
 * A skipped file changes nothing.
 */
int batch_status(const batch &b);

#endif
