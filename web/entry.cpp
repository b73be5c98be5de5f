/*
 * The WebAssembly entry of the page and the npm package: lists a file that
 * JavaScript copied into the module's memory, through the same core function
 * as the program, into a memory stream that JavaScript then reads.
 */

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <emscripten/emscripten.h>

#include "listing/listing.h"
#include "listing/messages.h"

namespace {

char *listing = nullptr;
std::size_t listing_size = 0;

} // namespace

extern "C" {

/* Frees the last listing. */
EMSCRIPTEN_KEEPALIVE void qm2txt_release() {
    std::free(listing);
    listing = nullptr;
    listing_size = 0;
}

/*
 * Lists the file's bytes; `visible` asks for the form shown on a terminal.
 * Returns the list_status as a number: 0 listed, 1 not a qelmar2 file, 2 the
 * listing could not be written (memory ran out).
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_list(const unsigned char *file, std::size_t size, int visible) {
    qm2txt_release();
    std::FILE *out = open_memstream(&listing, &listing_size);
    if (out == nullptr)
        return static_cast<int>(list_status::output_failed);
    /* The C library's own buffer for the stream is small: a larger one means fewer copies. */
    static char buffer[64 * 1024];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    list_status status =
        list_file(file, size, sink{out, visible != 0 ? byte_form::visible : byte_form::exact});
    if (std::fclose(out) != 0 && status == list_status::listed)
        status = list_status::output_failed;
    return static_cast<int>(status);
}

/* The text of a message, by its number in the program's list. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_message(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= MESSAGE_COUNT)
        return "";
    return message_text(static_cast<message>(id));
}

/* The message that reports a status of qm2txt_list other than 0. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_status_message(int status) {
    return message_text(message_for(static_cast<list_status>(status)));
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_usage() {
    return QM2TXT_USAGE;
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_listing() {
    return listing;
}

EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_listing_size() {
    return listing_size;
}
}
