// Documents and ciphers on distinct threads need no lock: eight threads,
// each with its own documents, cipher and files, run load-select-edit-save-
// encrypt loops at the same time, and every result (each call's status,
// the values read, the tokens, the texts and the saved files) must equal
// that of the same work run on one thread. One of the eight also drives the
// flat exports' document meanwhile, which nothing else touches. Under the
// tsan preset the same run shows any data race on what the library shares.
// The threads run first, so the library's one-time choice of its vector
// kernels is made under contention.
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;

namespace {

constexpr int kThreads = 8;
constexpr int kFiles = 3;
constexpr int kRounds = 12;

// The results of one worker's work, in the order it made them. Collected
// in the worker, compared on the main thread (the test framework's checks
// are not used from the workers).
struct Transcript {
    std::vector<std::string> entries;

    void add(const std::string &what, long status) { entries.push_back(what + " -> " + std::to_string(status)); }
    void add(const std::string &what, const char *text, size_t length) {
        entries.push_back(what + " = " + std::string(text, length));
    }
};

// Each worker's files differ: its number, its own attributes, CR LF line
// ends for odd workers, empty tags in several spellings.
std::string sourceText(int worker, int file) {
    const std::string eol = worker % 2 ? "\r\n" : "\n";
    const std::string w = std::to_string(worker), f = std::to_string(file);
    return "<?xml version=\"1.0\"?>" + eol +
           "<config worker=\"" + w + "\" file=\"" + f + "\">" + eol +
           "  <server name=\"s" + w + "\" port=\"80" + f + "\"/>" + eol +
           "  <server name=\"t" + w + "\" port=\"90" + f + "\">" + eol +
           "    <host>h" + w + "-" + f + ".example</host>" + eol +
           "    <alias />" + eol +
           "  </server>" + eol +
           "  <!-- users -->" + eol +
           "  <user name=\"u" + w + "\"\tid=\"" + f + "\"/>" + eol +
           "</config>" + eol;
}

class Worker {
public:
    Worker(int id, std::string folder) : id_(id), folder_(std::move(folder)) {}

    Transcript run() {
        for (int file = 0; file < kFiles; ++file) writeFile(path(file), sourceText(id_, file));
        uint32_t key[4] = {0x01234567u * static_cast<uint32_t>(id_ + 1), 0x89ABCDEFu, 0xFEDCBA98u ^ static_cast<uint32_t>(id_), 0x76543210u};
        cipher_ = zqb_cipher_new(key);
        exact_ = zqb_doc_new(0);
        flat_ = zqb_doc_new(ZQB_DOC_FLAT);
        for (int round = 0; round < kRounds; ++round) {
            for (int file = 0; file < kFiles; ++file) editFile(round, file);
            if (id_ == 0) flatExports(round);
        }
        for (int file = 0; file < kFiles; ++file) {
            out_.entries.push_back("file " + std::to_string(file) + ": " + readFile(path(file)));
            out_.entries.push_back("copy " + std::to_string(file) + ": " + readFile(path(file) + ".flat"));
        }
        zqb_doc_free(exact_);
        zqb_doc_free(flat_);
        zqb_cipher_free(cipher_);
        return out_;
    }

private:
    std::string path(int file) const { return folder_ + "/settings" + std::to_string(file) + ".xml"; }

    static void writeFile(const std::string &p, const std::string &bytes) {
        std::FILE *f = std::fopen(p.c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static std::string readFile(const std::string &p) {
        std::string bytes;
        std::FILE *f = std::fopen(p.c_str(), "rb");
        if (!f) return "<missing>";
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
        std::fclose(f);
        return bytes;
    }

    void get(zqb_doc *doc, const char *name) {
        const char *value = nullptr;
        size_t length = 0;
        const zqb_status status = zqb_get(doc, name, &value, &length);
        if (status == ZQB_OK)
            out_.add(std::string("get ") + name, value, length);
        else
            out_.add(std::string("get ") + name, status);
    }

    void text(zqb_doc *doc, const char *what) {
        const char *bytes = nullptr;
        size_t length = 0;
        const zqb_status status = zqb_doc_text(doc, &bytes, &length);
        if (status == ZQB_OK)
            out_.add(what, bytes, length);
        else
            out_.add(what, status);
    }

    // A token of the cipher, and its text again.
    std::string token(const std::string &plain) {
        const char *t = nullptr, *back = nullptr;
        size_t n = 0, m = 0;
        out_.add("encrypt " + plain, zqb_encrypt(cipher_, plain.data(), plain.size(), 1, &t, &n));
        const std::string result(t ? t : "", t ? n : 0);
        out_.add("token", result.data(), result.size());
        out_.add("decrypt", zqb_decrypt(cipher_, result.data(), result.size(), &back, &m));
        if (back) out_.add("plain", back, m);
        return result;
    }

    // One round on one file: the exact document loads, edits and saves it
    // in place; the flat one takes the exact text, edits it the same way
    // and saves a copy beside it.
    void editFile(int round, int file) {
        const std::string p = path(file);
        const std::string r = std::to_string(round);
        out_.add("load " + std::to_string(file), zqb_doc_load_file(exact_, p.c_str(), "config"));
        const char *loaded = nullptr;
        size_t loadedLength = 0;
        out_.add("text", zqb_doc_text(exact_, &loaded, &loadedLength));
        out_.add("load flat", zqb_doc_load_text(flat_, loaded, loadedLength, nullptr));

        for (zqb_doc *doc : {exact_, flat_}) {
            out_.add("select server", zqb_select_first(doc, "server", 1));
            get(doc, "port");
            const std::string port = std::to_string(8000 + round * 10 + file + id_);
            out_.add("put port", zqb_put(doc, "port", port.data(), port.size()));
            out_.add("select next server", zqb_select_next(doc, "server", 1));
            out_.add("select host", zqb_select_first(doc, "host", 2));
            // A value past the flat calls' 255 bytes, of a length per round.
            const std::string host(200 + 37 * round, static_cast<char>('a' + id_));
            out_.add("put host", zqb_put(doc, "host", host.data(), host.size()));
            out_.entries.push_back("up " + std::to_string(zqb_select_up(doc)));
            out_.add("select alias", zqb_select_first(doc, "alias", 2));
            const std::string stamp = token("w" + std::to_string(id_) + " f" + std::to_string(file) + " r" + r);
            out_.add("set stamp", zqb_set_attribute(doc, "stamp", stamp.data(), stamp.size()));
            get(doc, "stamp");
            out_.add("select user", zqb_select_first(doc, "user", 1));
            const std::string note = "round " + r;
            out_.add("insert note", zqb_insert_group_value(doc, "note", note.data(), note.size(), 0));
            if (round % 3 == 2) {
                // Every third round clears what the earlier ones added.
                out_.add("select note", zqb_select_first(doc, "note", 2));
                out_.add("delete note", zqb_delete_group(doc, "note"));
                out_.add("select user", zqb_select_first(doc, "user", 1));
                out_.add("delete comment", zqb_delete_comment(doc, "user"));
                out_.add("delete id", zqb_delete_attribute(doc, "id"));
            } else {
                out_.add("insert comment", zqb_insert_comment(doc, note.data(), note.size()));
                out_.add("insert id", zqb_insert_attribute(doc, "id"));
            }
            out_.add("select missing", zqb_select_first(doc, "missing", 1));
            out_.entries.push_back(std::string("error ") + zqb_doc_error(doc));
            out_.entries.push_back("level " + std::to_string(zqb_select_level(doc)) + " changed " +
                                   std::to_string(zqb_doc_changed(doc)));
            text(doc, "text");
        }
        out_.add("save", zqb_doc_save(exact_, nullptr));
        out_.add("save flat", zqb_doc_save(flat_, (p + ".flat").c_str()));
        zqb_doc_close(flat_);
    }

    // The flat exports' one document, driven by this worker only.
    void flatExports(int round) {
        const std::string p = path(0) + ".flat";
        out_.add("flat read", ZQB_readFile(p.c_str(), "config"));
        out_.add("flat select", ZQB_getFrstGroup("server", 1));
        const std::string port = std::to_string(round);
        out_.add("flat put", ZQB_putAttribute("port", port.c_str()));
        const char *t = XMLteaEncrypt(port.c_str());
        out_.add("flat token", t, countOf(t));
        const char *s = ZQB_getStream();
        if (s) out_.add("flat stream", s, countOf(s));
        out_.add("flat reset", ZQB_reset());
    }

    int id_;
    std::string folder_;
    zqb_doc *exact_ = nullptr;
    zqb_doc *flat_ = nullptr;
    zqb_cipher *cipher_ = nullptr;
    Transcript out_;
};

class ThreadsTest : public LibraryTest {
protected:
    std::string folder(const std::string &run, int worker) const {
        const std::string p = path(run + std::to_string(worker));
        std::filesystem::create_directories(p);
        return p;
    }
};

TEST_F(ThreadsTest, DistinctDocumentsOnDistinctThreadsGiveTheResultsOfOneThread) {
    std::vector<Transcript> together(kThreads);
    {
        std::vector<std::thread> threads;
        for (int w = 0; w < kThreads; ++w)
            threads.emplace_back([&, w, where = folder("together", w)] { together[w] = Worker(w, where).run(); });
        for (std::thread &t : threads) t.join();
    }
    for (int w = 0; w < kThreads; ++w) {
        SCOPED_TRACE("worker " + std::to_string(w));
        const Transcript alone = Worker(w, folder("alone", w)).run();
        ASSERT_EQ(together[w].entries.size(), alone.entries.size());
        for (std::size_t i = 0; i < alone.entries.size(); ++i) ASSERT_EQ(together[w].entries[i], alone.entries[i]) << i;
    }
    // The work did what it was meant to: values of more than 255 bytes went
    // in, the empty tag took its stamp and stayed empty, the CR LF file got
    // CR LF lines, the tokens came back as their texts.
    const Transcript &sample = together[1];
    const std::string &saved = sample.entries[sample.entries.size() - 2 * kFiles];
    EXPECT_NE(saved.find(std::string(200 + 37 * (kRounds - 1), 'b')), std::string::npos);
    EXPECT_NE(saved.find("\"/>\r\n  </server>\r\n"), std::string::npos) << "the stamped empty tag";
    EXPECT_NE(saved.find("\r\n    <note>round " + std::to_string(kRounds - 1) + "</note>\r\n"), std::string::npos);
    EXPECT_NE(saved.find("port=\"8"), std::string::npos);
    bool decrypted = false;
    for (std::size_t i = 0; i + 1 < sample.entries.size(); ++i)
        decrypted = decrypted || sample.entries[i] == "plain = w1 f2 r" + std::to_string(kRounds - 1);
    EXPECT_TRUE(decrypted);
}

}  // namespace
