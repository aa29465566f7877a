/* A whole read-edit-save-encrypt session, printed call by call. The
 * transcript holds nothing that depends on the platform (no paths, no clock
 * readings, files shown with CR LF as LF), so every build of the library
 * must print the same one. What must differ, the line ends a saved file has
 * on disk and the clock of the header comment, is checked here against what
 * the platform does and printed as a verdict. */
#include "session.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

/* Runs a fixed script of library calls and prints each result, so transcripts from different
   builds can be compared as text. The calls go through z, which run_session sets first because the
   helpers below use it without a check. The stages share the library's current document and the
   files in the working directory: navigation and edits work on what documents_from_files read
   last, and saving compares against the copy edits returned. Moving or dropping a stage therefore
   changes the output of those after it. Facts that vary by platform are reduced to a verdict
   before printing. */
static const struct zqb_calls *z;

/* Input written the same on every platform; one copy gets CR LF line ends. */
static const char kInput[] =
    "<?xml version=\"1.0\"?>\n"
    "<!-- settings of the demo -->\n"
    "<config version=\"2\">\n"
    "  <server host=\"example.org\" port=\"8080\"/>\n"
    "  <user name=\"ann\">Ann &amp; Co</user>\n"
    "  <user name=\"bob\">Bob caf\xc3\xa9</user>\n"
    "  <!-- where reports go -->\n"
    "  <output folder=\"C:\\data\\out\" title=\"A &quot;title&quot;\"/>\n"
    "</config>\n";

/* The count sits in the four bytes before the text, low byte first: 05 01 00 00 gives 5 + 256 =
   261. Reading it byte by byte needs no alignment and gives the same number whatever the host's
   byte order. The pointer must not be null, so callers test it first. */
static uint32_t count_of(const char *counted) {
    const unsigned char *b = (const unsigned char *)counted - 4;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

/* Bytes as they are, except those a terminal would hide. */
static void put_bytes(const char *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        /* Without the cast a signed char such as 0xc3 would be negative, miss its range and print
           as \xffffffc3 instead of \xc3. */
        unsigned char c = (unsigned char)bytes[i];
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f))
            putchar(c);
        else if (c == '\r')
            fputs("\\r", stdout);
        else
            printf("\\x%02x", c);
    }
}

/* Result buffers hold at most this many bytes; a larger count is a fault,
 * and only the text up to its NUL is shown then. */
enum { kResultLimit = 352, kStreamLimit = 1 << 20 };

/* The limit decides whether the count can be believed. Above it the number itself is kept out of
   the transcript and the length comes from strlen, which relies on the text ending in a NUL. */
static void show_counted_within(const char *what, const char *counted, uint32_t limit) {
    printf("%s -> ", what);
    if (!counted) {
        puts("null");
        return;
    }
    uint32_t n = count_of(counted);
    if (n > limit) {
        printf("[count beyond the buffer] ");
        n = (uint32_t)strlen(counted);
    } else {
        printf("[%u] ", (unsigned)n);
    }
    put_bytes(counted, n);
    putchar('\n');
}

static void show_counted(const char *what, const char *counted) { show_counted_within(what, counted, kResultLimit); }

/* The error text is fetched only for a zero flag. The call under test has already run as an
   argument, so ZQB_getLastError is the next library call after it and reports on that one. The
   flag is returned so that a caller can skip output that needs success. */
static int show_flag(const char *what, zqb_flag flag) {
    printf("%s -> %d", what, flag);
    if (!flag) {
        const char *error = z->ZQB_getLastError();
        printf(" (");
        put_bytes(error, strlen(error));
        putchar(')');
    }
    putchar('\n');
    return flag;
}

static void read_value(const char *name) {
    char buffer[256];
    /* Clearing the buffer keeps stack leftovers out of the transcript, and strnlen below stops at
       256 bytes even if no NUL is found. */
    memset(buffer, 0, sizeof buffer);
    char what[80];
    snprintf(what, sizeof what, "getAttribute(%s)", name);
    if (show_flag(what, z->ZQB_getAttribute(name, buffer))) {
        printf("  value: ");
        put_bytes(buffer, strnlen(buffer, sizeof buffer));
        putchar('\n');
    }
}

/* The selection calls share one signature, so the function comes in as a pointer and its printed
   name separately; the two have to be kept in step at the call sites. */
static void select_group(const char *how, zqb_flag (ZQB_CALL *call)(const char *, int32_t), const char *name,
                         int32_t level) {
    char what[80];
    snprintf(what, sizeof what, "%s(%s, %d)", how, name, (int)level);
    show_flag(what, call(name, level));
}

/* The current document as ZQB_getStream gives it, copied (NULL when none). */
static char *stream_copy(void) {
    const char *text = z->ZQB_getStream();
    if (!text) return NULL;
    uint32_t n = count_of(text);
    /* One byte more than the count, for the NUL that strcmp in say_same needs. The caller owns the
       copy and frees it, so it can be compared after later calls have replaced the document. */
    char *copy = malloc(n + 1);
    memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

static void show_stream(void) { show_counted_within("getStream", z->ZQB_getStream(), kStreamLimit); }

static void write_bytes(const char *name, const char *bytes, size_t n) {
    /* Binary mode, since text mode on Windows would turn LF into CR LF and in-lf.xml would no
       longer be the LF case. */
    FILE *f = fopen(name, "wb");
    fwrite(bytes, 1, n, f);
    fclose(f);
}

/* Returns a buffer the caller frees, with a NUL behind the n bytes read. For a file that cannot be
   opened it returns NULL and leaves n unset. */
static char *read_bytes(const char *name, size_t *n) {
    FILE *f = fopen(name, "rb");
    if (!f) return NULL;
    size_t cap = 4096, len = 0;
    char *bytes = malloc(cap);
    size_t got;
    while ((got = fread(bytes + len, 1, cap - len - 1, f)) > 0) {
        len += got;
        /* Each read leaves one byte for the NUL. A first read of 4095 bytes leaves cap - len at 1,
           so the buffer grows to 8192; without that the next fread would ask for 0 bytes and the
           loop would end as if the file had. */
        if (cap - len < 2) bytes = realloc(bytes, cap *= 2);
    }
    fclose(f);
    bytes[len] = 0;
    *n = len;
    return bytes;
}

static char *with_crlf(const char *text) {
    /* Twice the length covers the worst case, a text made only of LFs. The text must hold no CR LF
       already, or it would come out as CR CR LF. */
    char *out = malloc(2 * strlen(text) + 1), *o = out;
    for (; *text; ++text) {
        if (*text == '\n') *o++ = '\r';
        *o++ = *text;
    }
    *o = 0;
    return out;
}

/* A saved file: its text with CR LF shown as LF, and whether its line ends
 * are the platform's own (CR LF on Windows, LF elsewhere). With
 * hide_header_clock the digits of the second line, the header comment, are
 * shown as '#'. Returns the text as shown. */
static char *show_file(const char *name, int hide_header_clock) {
    size_t n;
    char *bytes = read_bytes(name, &n);
    if (!bytes) {
        printf("file %s: missing\n", name);
        return NULL;
    }
    /* The line ends are counted before the loop below removes the CRs that the verdict depends on. */
    size_t lf = 0, crlf = 0, cr = 0, o = 0;
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\r') ++cr;
        if (bytes[i] == '\n') {
            ++lf;
            if (i > 0 && bytes[i - 1] == '\r') ++crlf;
        }
    }
    /* Compacts in place: o never passes i, so the look at the next byte still sees the original.
       Only a CR directly before an LF is dropped; a lone one stays and is printed as \r. */
    for (size_t i = 0; i < n; ++i)
        if (!(bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')) bytes[o++] = bytes[i];
    bytes[o] = 0;
#ifdef _WIN32
    /* Both tests are needed: the first fails on a bare LF, the second on a CR that belongs to no
       CR LF. */
    int native = crlf == lf && cr == crlf;
#else
    int native = cr == 0;
#endif
    if (native)
        printf("file %s: %u lines, line ends native\n", name, (unsigned)lf);
    else
        printf("file %s: %u LF, %u CR LF, %u CR: line ends not native\n", name, (unsigned)lf, (unsigned)crlf,
               (unsigned)cr);
    char *shown = malloc(o + 1);
    memcpy(shown, bytes, o + 1);
    /* Masking starts after the first LF and stops at the next, so 12/03/24 on the second line
       shows as ##/##/## while digits elsewhere stay readable. */
    char *line2 = strchr(shown, '\n');
    for (char *p = line2 ? line2 + 1 : NULL; hide_header_clock && p && *p && *p != '\n'; ++p)
        if (*p >= '0' && *p <= '9') *p = '#';
    put_bytes(shown, o);
    /* The marker shows whether the file ends with a line end: if not, it follows the last text on
       the same line. */
    puts("<EOF>");
    free(bytes);
    return shown;
}

/* Full year and month from 1 to 12, the form seconds_of expects; both platform branches and the
   parsed header are brought to it. */
struct wall_clock {
    int year, month, day, hour, minute, second;
};

/* The local wall clock as the platform keeps it. */
static struct wall_clock local_now(void) {
    struct wall_clock c;
#ifdef _WIN32
    SYSTEMTIME t;
    GetLocalTime(&t);
    c.year = t.wYear;
    c.month = t.wMonth;
    c.day = t.wDay;
    c.hour = t.wHour;
    c.minute = t.wMinute;
    c.second = t.wSecond;
#else
    time_t now = time(NULL);
    struct tm t;
    localtime_r(&now, &t);
    /* The C library counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. The
       Windows fields need no such shift. */
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon + 1;
    c.day = t.tm_mday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec;
#endif
    return c;
}

/* Seconds on a scale on which the clock readings of one session compare. */
static long long seconds_of(struct wall_clock c) {
    /* Days from the civil date (proleptic Gregorian). */
    int y = c.year - (c.month <= 2);
    /* Years are counted from March, which puts the leap day last, and are split into 400-year
       blocks of 146097 days. The truncating division is right for years from 0 on. */
    int era = y / 400;
    int yoe = y - era * 400;
    /* Gives the day within the March-based year. For 29 February 2024 y is 2023 and doy is 337 +
       28 = 365, total 739250; for 1 March 2024 doy is 0 and the total 739251, exactly one day
       later. */
    int doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    long long days = (long long)era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return ((days * 24 + c.hour) * 60 + c.minute) * 60 + c.second;
}

/* The header comment of a new document says when it was made: the time must
 * lie between the clock readings taken around the call. */
static void check_header_clock(const char *file, struct wall_clock before, struct wall_clock after) {
    size_t n;
    char *bytes = read_bytes(file, &n);
    /* A missing file leaves this null, which skips sscanf and ends in the same message as a header
       without a date. */
    const char *on = bytes ? strstr(bytes, ", on ") : NULL;
    struct wall_clock made;
    if (!on || sscanf(on, ", on %d/%d/%d, at %d:%d:%d", &made.day, &made.month, &made.year, &made.hour,
                      &made.minute, &made.second) != 6) {
        puts("header clock: no date and time found");
    } else {
        /* The header holds a two-digit year, so 24 becomes 2024; without this the comparison with
           the full years of the clock readings would fail. */
        made.year += 2000;
        long long t = seconds_of(made);
        /* Both ends count as inside, because readings are whole seconds and all three may fall in
           the same one. */
        if (t >= seconds_of(before) && t <= seconds_of(after))
            puts("header clock: the local time of the call");
        else
            printf("header clock: %02d/%02d/%02d %02d:%02d:%02d is not the local time %02d:%02d:%02d..%02d:%02d:%02d\n",
                   made.day, made.month, made.year - 2000, made.hour, made.minute, made.second, before.hour,
                   before.minute, before.second, after.hour, after.minute, after.second);
    }
    free(bytes);
}

/* A missing text counts as DIFFERENT, even when both are missing, so two failed reads cannot pass
   as a match. */
static void say_same(const char *what, const char *a, const char *b) {
    printf("%s: %s\n", what, a && b && strcmp(a, b) == 0 ? "same" : "DIFFERENT");
}

static void documents_from_files(void) {
    puts("== reading the same document with LF and CR LF line ends");
    /* The size is less one to keep the array's closing NUL out of the file. */
    write_bytes("in-lf.xml", kInput, sizeof kInput - 1);
    char *crlf = with_crlf(kInput);
    write_bytes("in-crlf.xml", crlf, strlen(crlf));
    free(crlf);

    show_flag("readFile(in-crlf.xml, config)", z->ZQB_readFile("in-crlf.xml", "config"));
    show_stream();
    char *from_crlf = stream_copy();
    show_flag("readFile(in-lf.xml, config)", z->ZQB_readFile("in-lf.xml", "config"));
    char *from_lf = stream_copy();
    say_same("document from LF and from CR LF", from_lf, from_crlf);
    free(from_lf);
    free(from_crlf);

    show_flag("readFile(missing.xml, config)", z->ZQB_readFile("missing.xml", "config"));
    show_flag("readFile(in-lf.xml, settings)", z->ZQB_readFile("in-lf.xml", "settings"));
    /* Reads the good file again after the two attempts above, so navigation starts from this
       document and in-lf.xml is the last path read, which saving relies on. */
    show_flag("readFile(in-lf.xml, config)", z->ZQB_readFile("in-lf.xml", "config"));
}

static void navigation(void) {
    puts("== navigation and reading");
    read_value("version");
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "server", 1);
    read_value("host");
    read_value("port");
    read_value("missing");
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "user", 1);
    read_value("name");
    /* Continues from the user selected just before, so these calls depend on their order. */
    select_group("getNextGroup", z->ZQB_getNextGroup, "user", 1);
    read_value("name");
    select_group("getNextElement", z->ZQB_getNextElement, "user", 1);
    select_group("getLastGroup", z->ZQB_getLastGroup, "user", 1);
    read_value("name");
    select_group("getGroup", z->ZQB_getGroup, "output", 1);
    read_value("folder");
    read_value("title");
    /* Printed as a plain number and not through show_flag, so a zero brings no error text with it. */
    printf("deProfundis -> %d\n", (int)z->ZQB_deProfundis());
    read_value("user");
    /* Two searches without a match: a name the document does not contain, then a level far below
       its single layer of children. */
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "nowhere", 1);
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "user", 40);
}

static char *edits(void) {
    puts("== editing");
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "server", 1);
    show_flag("putAttribute(port, 9090)", z->ZQB_putAttribute("port", "9090"));
    show_flag("newAttribute(timeout)", z->ZQB_newAttribute("timeout"));
    show_flag("putAttribute(timeout, 30)", z->ZQB_putAttribute("timeout", "30"));
    show_flag("newAttPutVal(secure, yes)", z->ZQB_newAttPutVal("secure", "yes"));
    /* An XML name cannot contain '<'; the transcript records how the call answers. */
    show_flag("newAttribute(bad<name)", z->ZQB_newAttribute("bad<name"));
    show_flag("newGroup(mirror)", z->ZQB_newGroup("mirror"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "mirror", 2);
    show_flag("newAttPutVal(host, b.example.org)", z->ZQB_newAttPutVal("host", "b.example.org"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "output", 1);
    /* This value and the note below contain angle brackets and quotes, characters with a meaning
       in markup, and are read back to show what comes out. */
    show_flag("newGrpPutVal(file, report <1>.txt)", z->ZQB_newGrpPutVal("file", "report <1>.txt"));
    read_value("file");
    show_flag("pokeNewGrpPutVal(note, it's \"done\")", z->ZQB_pokeNewGrpPutVal("note", "it's \"done\""));
    read_value("note");
    show_flag("putGroup(note, checked)", z->ZQB_putGroup("note", "checked"));
    show_flag("newComment(edited by the session)", z->ZQB_newComment("edited by the session"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "user", 1);
    show_flag("delAttribute(name)", z->ZQB_delAttribute("name"));
    /* Repeated on purpose: the first call is meant to leave no such attribute, so this one shows
       the answer for an absent name. */
    show_flag("delAttribute(name)", z->ZQB_delAttribute("name"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "output", 1);
    show_flag("delComment(output)", z->ZQB_delComment("output"));
    /* The input has two users: the last goes through delGroup, the first through delElement, and
       the search after that shows what is found once both deletions have been made. */
    select_group("getLastGroup", z->ZQB_getLastGroup, "user", 1);
    show_flag("delGroup(user)", z->ZQB_delGroup("user"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "user", 1);
    show_flag("delElement(user)", z->ZQB_delElement("user"));
    select_group("getFrstGroup", z->ZQB_getFrstGroup, "user", 1);
    show_stream();
    return stream_copy();
}

static void saving(const char *edited) {
    puts("== saving and reading back");
    show_flag("writeFile(out.xml)", z->ZQB_writeFile("out.xml"));
    char *out = show_file("out.xml", 0);
    /* Has to run before the reset and the next read, since the result is looked for in in-lf.xml,
       the last path read so far. */
    show_flag("writeFile()", z->ZQB_writeFile(""));
    char *back = show_file("in-lf.xml", 0);
    say_same("file written to the last path read", out, back);
    free(out);
    free(back);
    show_flag("reset", z->ZQB_reset());
    show_stream();
    show_flag("readFile(out.xml, config)", z->ZQB_readFile("out.xml", "config"));
    char *reread = stream_copy();
    say_same("document read back", edited, reread);
    free(reread);
}

static void new_documents(void) {
    puts("== new documents");
    /* Called while the document read back in saving is still current; the same call after the
       reset shows the other case. */
    show_flag("newFile(fresh)", z->ZQB_newFile("fresh"));
    show_flag("reset", z->ZQB_reset());
    /* The two readings enclose only the newFile call that makes the header, which keeps the
       accepted span short. */
    struct wall_clock before = local_now();
    show_flag("newFile(fresh)", z->ZQB_newFile("fresh"));
    struct wall_clock after = local_now();
    show_flag("newGrpPutVal(item, first)", z->ZQB_newGrpPutVal("item", "first"));
    show_flag("pokeNewGrpPutVal(item, second)", z->ZQB_pokeNewGrpPutVal("item", "second"));
    show_stream();
    show_flag("writeFile(fresh.xml)", z->ZQB_writeFile("fresh.xml"));
    /* The clock digits are hidden because they differ on each run; check_header_clock tests them
       from the file itself. */
    free(show_file("fresh.xml", 1));
    check_header_clock("fresh.xml", before, after);

    char *text = stream_copy();
    show_flag("reset", z->ZQB_reset());
    /* The copy was taken before the reset so that the document can be rebuilt from it. A missing
       copy is passed as an empty text, and say_same then still reports DIFFERENT. */
    show_flag("newStream(stream, 0)", z->ZQB_newStream(text ? text : "", 0));
    char *again = stream_copy();
    say_same("document made from its stream", text, again);
    free(again);
    show_flag("reset", z->ZQB_reset());
    /* Four bytes leave "<a>x", an element without its end tag. */
    show_flag("newStream(<a>xy</a> cut to 4, 4)", z->ZQB_newStream("<a>xy</a>", 4));
    show_stream();
    free(text);
}

static void encryption(void) {
    puts("== encryption");
    /* Larger than kResultLimit, so a result within that limit fits with its NUL. Copying gives the
       decrypt call input held in the session's own memory, apart from the library's result. */
    char token[400];
    const char *value = z->XMLteaEncrypt("Ann & Co");
    show_counted("XMLteaEncrypt(Ann & Co)", value);
    snprintf(token, sizeof token, "%s", value ? value : "");
    show_counted("XMLteaDecrypt", z->XMLteaDecrypt(token));
    show_counted("XMLteaEncryptValu(12345)", z->XMLteaEncryptValu("12345"));
    show_counted("XMLteaEncrypt()", z->XMLteaEncrypt(""));

    static const uint32_t key[4] = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    /* Set after the first group of calls, so those run without this key and the vault token is
       both made and decrypted after it. */
    z->XMLteaCryptKey(key);
    puts("XMLteaCryptKey(01234567 89abcdef fedcba98 76543210)");
    value = z->XMLteaEncryptValu("a secret of thirty-two bytes....");
    show_counted("XMLteaEncryptValu(a secret of thirty-two bytes....)", value);
    snprintf(token, sizeof token, "%s", value ? value : "");

    show_flag("reset", z->ZQB_reset());
    show_flag("newFile(vault)", z->ZQB_newFile("vault"));
    show_flag("newAttPutVal(secret, token)", z->ZQB_newAttPutVal("secret", token));
    show_flag("writeFile(vault.xml)", z->ZQB_writeFile("vault.xml"));
    show_flag("reset", z->ZQB_reset());
    show_flag("readFile(vault.xml, vault)", z->ZQB_readFile("vault.xml", "vault"));
    char stored[256];
    memset(stored, 0, sizeof stored);
    show_flag("getAttribute(secret)", z->ZQB_getAttribute("secret", stored));
    /* Checks that the token survives being stored as an attribute, written to disk and parsed
       again, before it is decrypted. */
    say_same("token read back", token, stored);
    show_counted("XMLteaDecrypt", z->XMLteaDecrypt(stored));
    show_counted("XMLteaDecrypt(not a token!)", z->XMLteaDecrypt("not a token!"));
}

int run_session(const struct zqb_calls *calls) {
#ifdef _WIN32
    /* The transcript is compared byte for byte with other platforms'. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    z = calls;
    puts("== library");
    show_counted("getVersion", z->ZQB_getVersion());
    show_counted("getDate", z->ZQB_getDate());
    /* Asked before a document is loaded, as are the stream and the save below, to record the
       library's starting state. */
    show_counted("getLastError", z->ZQB_getLastError());
    show_stream();
    show_flag("writeFile()", z->ZQB_writeFile(""));
    documents_from_files();
    navigation();
    char *edited = edits();
    saving(edited);
    free(edited);
    new_documents();
    encryption();
    show_flag("reset", z->ZQB_reset());
    show_stream();
    fflush(stdout);
    /* The status does not reflect the verdicts: a DIFFERENT line or a failed call shows only in
       the transcript, which has to be compared. */
    return 0;
}
