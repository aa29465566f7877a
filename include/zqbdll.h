/*
 * zqbdll - read, change and write one simple XML text file, and turn short
 * texts into encrypted, name-safe tokens.
 *
 * One document at a time lives in the library. Document calls return a flag
 * (1 success, 0 failure: ZQB_getLastError tells why). Every returned string is
 * a counted string: a little-endian 32-bit byte count stands in the four bytes
 * before its first character. It stays valid until the next call that rewrites
 * the same buffer.
 */
#ifndef ZQBDLL_H
#define ZQBDLL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZQB_CALL __stdcall
#else
#define ZQB_CALL
#endif

#if defined(_WIN32)
#if defined(ZQB_BUILDING)
#define ZQB_API
#else
#define ZQB_API __declspec(dllimport)
#endif
#else
#define ZQB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char zqb_flag; /* 1 success, 0 failure */

/* Document life */
ZQB_API zqb_flag ZQB_CALL ZQB_readFile(const char *path, const char *rootName);  /* load a file and find its root */
ZQB_API zqb_flag ZQB_CALL ZQB_newFile(const char *rootName);                     /* new document: declaration, header comment, empty root */
ZQB_API zqb_flag ZQB_CALL ZQB_newStream(const char *text, int32_t length);       /* new document from an element held in memory (length 0: string length) */
ZQB_API zqb_flag ZQB_CALL ZQB_writeFile(const char *fileName);                   /* save safely; empty name: last file read, else "Empty.xml" */
ZQB_API const char *ZQB_CALL ZQB_getStream(void);                                /* the text behind the first comment, or null */
ZQB_API zqb_flag ZQB_CALL ZQB_reset(void);                                       /* drop the document; always 1 */
ZQB_API const char *ZQB_CALL ZQB_getLastError(void);                             /* message of the last failure */
ZQB_API const char *ZQB_CALL ZQB_getVersion(void);                               /* "3.5.1.1" */
ZQB_API const char *ZQB_CALL ZQB_getDate(void);                                  /* "03/01/07" */

/* Navigation and reading: level k looks inside the group selected at level k (0: the root's span) */
ZQB_API zqb_flag ZQB_CALL ZQB_getFrstGroup(const char *name, int32_t level);     /* select the first group of that name */
ZQB_API zqb_flag ZQB_CALL ZQB_getGroup(const char *name, int32_t level);         /* same as ZQB_getFrstGroup */
ZQB_API zqb_flag ZQB_CALL ZQB_getNextGroup(const char *name, int32_t level);     /* select the match after the last one selected at that level */
ZQB_API zqb_flag ZQB_CALL ZQB_getNextElement(const char *name, int32_t level);   /* same as ZQB_getNextGroup */
ZQB_API zqb_flag ZQB_CALL ZQB_getLastGroup(const char *name, int32_t level);     /* select the last group of that name */
ZQB_API int32_t ZQB_CALL ZQB_deProfundis(void);                                  /* drop the deepest selection; level of the new current group */
ZQB_API zqb_flag ZQB_CALL ZQB_getAttribute(const char *name, char *buffer);      /* attribute or child text into a 256-byte buffer */

/* Editing */
ZQB_API zqb_flag ZQB_CALL ZQB_newGroup(const char *name);                        /* append an empty child group on its own line */
ZQB_API zqb_flag ZQB_CALL ZQB_newAttribute(const char *name);                    /* add name="" to the current start tag unless present */
ZQB_API zqb_flag ZQB_CALL ZQB_putGroup(const char *name, const char *value);     /* write a value (kind "Grp" in messages) */
ZQB_API zqb_flag ZQB_CALL ZQB_putAttribute(const char *name, const char *value); /* write a value (kind "Att" in messages) */
ZQB_API zqb_flag ZQB_CALL ZQB_newGrpPutVal(const char *name, const char *value); /* append a group, select it, write its text */
ZQB_API zqb_flag ZQB_CALL ZQB_pokeNewGrpPutVal(const char *name, const char *value); /* same, then step back up */
ZQB_API zqb_flag ZQB_CALL ZQB_newAttPutVal(const char *name, const char *value); /* add the attribute unless present, write its value */
ZQB_API zqb_flag ZQB_CALL ZQB_newComment(const char *text);                      /* comment line above the current group's line */
ZQB_API zqb_flag ZQB_CALL ZQB_delGroup(const char *name);                        /* delete the current group */
ZQB_API zqb_flag ZQB_CALL ZQB_delElement(const char *name);                      /* same as ZQB_delGroup */
ZQB_API zqb_flag ZQB_CALL ZQB_delAttribute(const char *name);                    /* delete an attribute of the current group */
ZQB_API zqb_flag ZQB_CALL ZQB_delComment(const char *name);                      /* delete the comment lines above the current group */

/* Encryption: tokens are deterministic and carry no check value */
ZQB_API void ZQB_CALL XMLteaCryptKey(const uint32_t *key);                       /* set the 128-bit key (four words) */
ZQB_API const char *ZQB_CALL XMLteaEncrypt(const char *text);                    /* token, name-safe ('_' in front where needed) */
ZQB_API const char *ZQB_CALL XMLteaEncryptValu(const char *text);                /* token without the '_' */
ZQB_API const char *ZQB_CALL XMLteaDecrypt(const char *token);                   /* text; count is the block size */

/* Module registration entries; both do nothing and return 1 */
ZQB_API int32_t ZQB_CALL DllRegisterServer(void);
ZQB_API int32_t ZQB_CALL DllUnregisterServer(void);

#ifdef __cplusplus
}

/* Data-free class exported for compatibility; its assignment copies nothing. */
class ZQB_API CZQBDLL {
public:
    CZQBDLL &operator=(const CZQBDLL &);
};
#endif

#endif
