/* The library's calls as a host program holds them: one pointer per export,
 * typed by the header's declaration, so the same session code runs against
 * the library linked directly, through an import library, or loaded by hand. */
#ifndef ZQBDLL_SESSION_H
#define ZQBDLL_SESSION_H

#include "zqbdll.h"

/* Each standard-call export with the byte count of its arguments, the
 * number in its decorated name. */
#define ZQB_SESSION_CALLS(X) \
    X(ZQB_readFile, 8)         \
    X(ZQB_newFile, 4)          \
    X(ZQB_newStream, 8)        \
    X(ZQB_writeFile, 4)        \
    X(ZQB_getStream, 0)        \
    X(ZQB_reset, 0)            \
    X(ZQB_getLastError, 0)     \
    X(ZQB_getVersion, 0)       \
    X(ZQB_getDate, 0)          \
    X(ZQB_getFrstGroup, 8)     \
    X(ZQB_getGroup, 8)         \
    X(ZQB_getNextGroup, 8)     \
    X(ZQB_getNextElement, 8)   \
    X(ZQB_getLastGroup, 8)     \
    X(ZQB_deProfundis, 0)      \
    X(ZQB_getAttribute, 8)     \
    X(ZQB_newGroup, 4)         \
    X(ZQB_newAttribute, 4)     \
    X(ZQB_putGroup, 8)         \
    X(ZQB_putAttribute, 8)     \
    X(ZQB_newGrpPutVal, 8)     \
    X(ZQB_pokeNewGrpPutVal, 8) \
    X(ZQB_newAttPutVal, 8)     \
    X(ZQB_newComment, 4)       \
    X(ZQB_delGroup, 4)         \
    X(ZQB_delElement, 4)       \
    X(ZQB_delAttribute, 4)     \
    X(ZQB_delComment, 4)       \
    X(XMLteaCryptKey, 4)       \
    X(XMLteaEncrypt, 4)        \
    X(XMLteaEncryptValu, 4)    \
    X(XMLteaDecrypt, 4)

struct zqb_calls {
#define ZQB_SESSION_FIELD(name, bytes) __typeof__(&name) name;
    ZQB_SESSION_CALLS(ZQB_SESSION_FIELD)
#undef ZQB_SESSION_FIELD
};

/* Runs the session in the current directory and prints what every call
 * gives; returns the process exit status. */
int run_session(const struct zqb_calls *calls);

#endif
