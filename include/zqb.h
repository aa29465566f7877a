/*
 * zqb - read, change and write XML text files without disturbing a byte the
 * caller did not change, and turn short texts into encrypted, name-safe
 * tokens. Documents and ciphers are objects the caller creates and frees.
 *
 * A document keeps its text as one block and finds elements (groups) by
 * their tags. Its selection path is a list of levels: level 0 is the span of
 * the root, level 1 the root, and each selection at level k fills level k+1,
 * the new current group. Values are read from and written to the current
 * group: an attribute of its start tag, or the text of a child group.
 *
 * Every byte kept: a document made without ZQB_DOC_FLAT saves and returns
 * the bytes it was given, except where the caller changed them. Empty tags
 * come back as written, each line keeps its own line end (CR LF, LF, CR),
 * and new lines take the line end of the line they are inserted at.
 *
 * Results: every call that can fail returns a zqb_status (ZQB_OK is 0);
 * zqb_doc_error() gives the message of the last failure on that document.
 * Texts passed in are pointer + length (no NUL needed); a length of
 * ZQB_NUL_TERMINATED reads up to the NUL. Texts returned belong to the
 * object they came from and stay valid until the next call on that object
 * (or until it is freed); they are followed by a NUL not counted in their
 * length.
 *
 * Threads: distinct documents and ciphers may be used on distinct threads at
 * once, with no lock. One object used by several threads at once is the
 * caller's to serialise. The flat exports of zqbdll.h share one document and
 * one cipher of their own, which no function of this header touches.
 */
#ifndef ZQB_H
#define ZQB_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZQB_CALL __stdcall
#else
#define ZQB_CALL
#endif

/* ZQB_CALL is the calling convention of zqbdll.h too; ZQB_EXPORT marks the
 * functions of this header (on Windows: those of zqb.dll). */
#if defined(_WIN32)
#if defined(ZQB_BUILDING_API)
#define ZQB_EXPORT __declspec(dllexport)
#elif defined(ZQB_BUILDING)
#define ZQB_EXPORT
#else
#define ZQB_EXPORT __declspec(dllimport)
#endif
#else
#define ZQB_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum zqb_status {
    ZQB_OK = 0,
    ZQB_ERR_NOT_FOUND = 1,    /* no such root, group or value */
    ZQB_ERR_ARGUMENT = 2,     /* a name, value or level the call does not take */
    ZQB_ERR_TOO_LONG = 3,     /* a name, path or text over its bound */
    ZQB_ERR_FILE = 4,         /* a file could not be read or written */
    ZQB_ERR_MEMORY = 5,       /* out of memory: the document is as it was */
    ZQB_ERR_NO_DOCUMENT = 6,  /* no document, or no group selected to work on */
    ZQB_ERR_STATE = 7,        /* the document's state refuses the call (one exists; the group was deleted) */
    ZQB_ERR_INTERNAL = 8
} zqb_status;

#define ZQB_NUL_TERMINATED ((size_t)-1)

/* Flags of zqb_doc_new. Without flags a document keeps every byte and
 * follows XML's rules (see the README). */
#define ZQB_DOC_FLAT_RULES 2u /* the flat exports' rules for markup, selections, names and values; every byte kept */
#define ZQB_DOC_FLAT 3u       /* the flat exports' behaviour: their rules, empty tags expanded, text-mode line ends */

typedef struct zqb_doc zqb_doc;
typedef struct zqb_cipher zqb_cipher;

/* The library's version text, "3.5.1.1". Static. */
ZQB_EXPORT const char *ZQB_CALL zqb_version(void);

/* ---- Documents ---------------------------------------------------------- */

/* A new, empty document object (no text yet); null when out of memory.
 * flags: 0, ZQB_DOC_FLAT_RULES or ZQB_DOC_FLAT. Free it with zqb_doc_free. */
ZQB_EXPORT zqb_doc *ZQB_CALL zqb_doc_new(unsigned flags);
/* Frees the document and everything it returned. Null is allowed. */
ZQB_EXPORT void ZQB_CALL zqb_doc_free(zqb_doc *doc);

/* The message of the last failure on doc ("" when none), valid until the next
 * call on doc. Never null. */
ZQB_EXPORT const char *ZQB_CALL zqb_doc_error(const zqb_doc *doc);
/* The status of the last call on doc that returned one. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_status(const zqb_doc *doc);
/* 1 when the text changed since it was loaded, made or last saved, else 0. */
ZQB_EXPORT int ZQB_CALL zqb_doc_changed(const zqb_doc *doc);

/* Loads a file and selects its root (level 1). root: the root element's name,
 * or null / "" for the file's first element. Replaces any text doc held; on
 * failure doc holds no text. Files up to 2 GB less a byte. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_load_file(zqb_doc *doc, const char *path, const char *root);
/* The same for a text held by the caller (copied; no NUL needed). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_load_text(zqb_doc *doc, const char *text, size_t length, const char *root);
/* A new text: the declaration, a header comment line and an empty root. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_create(zqb_doc *doc, const char *root);
/* A new text around an element held by the caller: the declaration, a
 * header comment line and that element as the root. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_create_from_element(zqb_doc *doc, const char *text, size_t length);
/* Drops the text; doc can then load or create another. */
ZQB_EXPORT void ZQB_CALL zqb_doc_close(zqb_doc *doc);

/* Saves the text safely (a temporary file renamed over the target). path:
 * the target, or null / "" for the file the text was loaded from. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_save(zqb_doc *doc, const char *path);
/* The whole text as it would be saved, into *text / *length; valid until the
 * next call on doc. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_doc_text(zqb_doc *doc, const char **text, size_t *length);

/* ---- Selection: level k looks inside the group selected at level k ------ */

/* Selects the first, next (after the last one selected at that level) or
 * last group called name inside the group at level (0 to 30): it becomes
 * level + 1, the current group, and every deeper level is dropped. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_first(zqb_doc *doc, const char *name, int level);
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_next(zqb_doc *doc, const char *name, int level);
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_last(zqb_doc *doc, const char *name, int level);
/* The same at any depth inside the group at level (an XPath "//" step): the
 * flat rules' search, for documents that follow XML's rules. The matches
 * are counted in document order; zqb_select_next after zqb_select_next_any
 * counts among children again. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_first_any(zqb_doc *doc, const char *name, int level);
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_next_any(zqb_doc *doc, const char *name, int level);
/* Drops the deepest selection below the root; returns the level whose group
 * the caller now works in (0 when nothing was dropped). */
ZQB_EXPORT int ZQB_CALL zqb_select_up(zqb_doc *doc);
/* The level of the current group (1 for the root), 0 when there is none. */
ZQB_EXPORT int ZQB_CALL zqb_select_level(const zqb_doc *doc);

/* ---- Paths: groups named by a small XPath-like language ----------------- */

/* A path names groups from the root down (docs/paths.md tells it whole):
 *   config/server            the root config, its child groups server
 *   /config/server[2]        a leading '/' is allowed; [k] the k-th (from 1)
 *   config/server[last()]    the last one
 *   config/user[@name='bob'] those whose attribute name is bob
 *   config/user[role='dev']  those with a child group role whose text is dev
 *   config//port, //port     groups at any depth inside (the root too, first)
 *   config/server/@port      a last step @NAME: the value NAME of the groups
 *   config/motd/text()       text() (or the path alone): the groups' own text
 * Predicates combine and apply in order, each among the groups one parent
 * holds: user[@role='admin'][2] is the second admin user of its parent.
 * Names are matched as written, prefixes included (x:item), so a default
 * namespace hides no group. Up to 31 steps (the root and 30 levels). */
#define ZQB_PATH_GROUP 0 /* the path names groups */
#define ZQB_PATH_TEXT 1  /* it ends in text() */
#define ZQB_PATH_VALUE 2 /* it ends in @NAME */

/* Checks a path's grammar (and, by XML's rules, its names) without a text:
 * ZQB_OK, or ZQB_ERR_ARGUMENT with a message that says what is wrong. It
 * becomes the last path (for zqb_path_target); it selects nothing. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_path_check(zqb_doc *doc, const char *path, size_t length);
/* Finds the groups path names and selects the first in document order: it
 * becomes the current group, the groups of the path's steps above it the
 * levels above it. count: where to store the number of matches, or null
 * when only the first is wanted (the search may then stop at it).
 * ZQB_ERR_NOT_FOUND when none matches: the message names the first step
 * that found no group, and zqb_path_steps_matched() how many found some.
 * The matches stay known until the text changes or another path is given. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_path(zqb_doc *doc, const char *path, size_t length, size_t *count);
/* The same for a path inside the group selected at level (1 for the root,
 * up to the current level): its first step names children of that group
 * ("//" first: groups at any depth inside it); "@NAME" or "text()" alone
 * names the group itself. zqb_select_match, zqb_get_target and
 * zqb_group_path work on its matches as on those of zqb_select_path. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_path_from(zqb_doc *doc, int level, const char *path, size_t length,
                                                 size_t *count);
/* Selects the index-th match (from 0) of the last zqb_select_path.
 * ZQB_ERR_NOT_FOUND past the last one; ZQB_ERR_STATE when the text changed
 * since (select the path again). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_select_match(zqb_doc *doc, size_t index);
/* How many of the last path's steps found groups (the root's step counts
 * as one): all of them after a success, 0 when the root is not the first
 * step's group. */
ZQB_EXPORT size_t ZQB_CALL zqb_path_steps_matched(const zqb_doc *doc);
/* What the last path (selected or checked) names after its groups: ZQB_PATH_GROUP, ZQB_PATH_TEXT
 * or ZQB_PATH_VALUE, with *name / *length the NAME of a final @NAME ("" for
 * the others; valid until the next path). Either pointer may be null. */
ZQB_EXPORT int ZQB_CALL zqb_path_target(const zqb_doc *doc, const char **name, size_t *length);
/* Reads what the last path names for the current group: the value NAME of
 * a final @NAME (as zqb_get reads it), else the group's own text (as
 * zqb_get_text). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_get_target(zqb_doc *doc, const char **value, size_t *length);

/* ---- Values of the current group ---------------------------------------- */

/* Reads the value called name: the attribute of the current group's start
 * tag, else the text of its first child group of that name; entities
 * decoded, any length. *value / *length valid until the next call on doc. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_get(zqb_doc *doc, const char *name, const char **value, size_t *length);
/* The current group's own text: the text behind its last child (all of it
 * where it has none), entities decoded, a CDATA section's content as it
 * stands. *value / *length valid until the next call on doc. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_get_text(zqb_doc *doc, const char **value, size_t *length);
/* The current group's name as written (prefix included). *name / *length
 * valid until the next call on doc. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_group_name(zqb_doc *doc, const char **name, size_t *length);
/* A path that names the current group alone: the root's name, then
 * name[k] for each group down to it (k counting the children of that name
 * of the group above, from 1). *path / *length valid until the next call. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_group_path(zqb_doc *doc, const char **path, size_t *length);
/* The line (from 1) the current group's start tag stands on. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_group_line(zqb_doc *doc, size_t *line);
/* The name of the index-th attribute (from 0) of the current group's start
 * tag, in the order written; ZQB_ERR_NOT_FOUND past the last one. *name /
 * *length valid until the next call on doc. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_attribute_name(zqb_doc *doc, size_t index, const char **name, size_t *length);
/* Writes a value that exists (as zqb_get finds it), entity-encoded; any
 * length up to the document's bound. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_put(zqb_doc *doc, const char *name, const char *value, size_t length);

/* ---- Editing of the current group --------------------------------------- */

/* Appends an empty child group on a line of its own. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_insert_group(zqb_doc *doc, const char *name);
/* Appends a child group with its text; select: 1 makes it the current
 * group, 0 leaves the current group as it was. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_insert_group_value(zqb_doc *doc, const char *name, const char *value,
                                                   size_t length, int select);
/* Adds name="" to the start tag unless the current group has a value called
 * name (then nothing changes and the call succeeds). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_insert_attribute(zqb_doc *doc, const char *name);
/* zqb_insert_attribute, then zqb_put. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_set_attribute(zqb_doc *doc, const char *name, const char *value, size_t length);
/* A comment line above the current group's line. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_insert_comment(zqb_doc *doc, const char *text, size_t length);

/* Deletes the current group (selected again by name at its ordinal); the
 * level it stood at must be selected again before it is used. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_delete_group(zqb_doc *doc, const char *name);
/* Deletes the attribute called name of the current group. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_delete_attribute(zqb_doc *doc, const char *name);
/* Deletes the comment lines above the current group (selected again by name). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_delete_comment(zqb_doc *doc, const char *name);

/* ---- Ciphers ------------------------------------------------------------- */

/* A new cipher with key (four words), or the built-in key when key is null;
 * null when out of memory. Free it with zqb_cipher_free. */
ZQB_EXPORT zqb_cipher *ZQB_CALL zqb_cipher_new(const uint32_t *key);
ZQB_EXPORT void ZQB_CALL zqb_cipher_free(zqb_cipher *cipher);
/* Sets the key (four words; null: the built-in key). */
ZQB_EXPORT void ZQB_CALL zqb_cipher_set_key(zqb_cipher *cipher, const uint32_t *key);
/* The token of a text (up to 1 MB): letters, digits, '-' and '.', with a
 * leading '_' where name_safe is 1 and the token would not begin an XML name.
 * *token / *token_length valid until the next call on cipher. */
ZQB_EXPORT zqb_status ZQB_CALL zqb_encrypt(zqb_cipher *cipher, const char *text, size_t length, int name_safe,
                                        const char **token, size_t *token_length);
/* The text of a token (the bytes up to the first NUL of the decrypted block;
 * a token from another key gives other bytes, with no error). */
ZQB_EXPORT zqb_status ZQB_CALL zqb_decrypt(zqb_cipher *cipher, const char *token, size_t length, const char **text,
                                        size_t *text_length);

#ifdef __cplusplus
}
#endif

#endif
