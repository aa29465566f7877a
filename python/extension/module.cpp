// zqb._zqb: the document and cipher objects of zqb.h for Python. Each method
// converts its arguments, calls the header's function (a loop of selections
// in select_nth) and turns a failure into the package's exception; the
// library evaluates the paths, and the groups and locking are the Python
// layer's. Loads, saves and the whole text run without the GIL.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "zqb.h"

namespace py = pybind11;

namespace {

// A message of the library as a Python text: the names and file names in it
// are the caller's bytes, which need not be UTF-8.
py::str messageText(const char *message) {
    PyObject *text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::strlen(message)), "replace");
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// Raises the package's exception for a failure: zqb._errors picks its class.
[[noreturn]] void raiseFailure(zqb_status status, const char *message) {
    const py::object error = py::module_::import("zqb._errors").attr("error_for")(static_cast<int>(status),
                                                                                  messageText(message));
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// A text argument, borrowed from its object: a str as UTF-8, or bytes.
struct Text {
    const char *data = nullptr;
    size_t size = 0;
};

Text textOf(py::handle value, const char *what) {
    PyObject *object = value.ptr();
    if (PyUnicode_Check(object)) {
        Py_ssize_t size = 0;
        const char *data = PyUnicode_AsUTF8AndSize(object, &size);
        if (!data) throw py::error_already_set();
        return {data, static_cast<size_t>(size)};
    }
    if (PyBytes_Check(object)) return {PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object))};
    throw py::type_error(std::string(what) + " must be str or bytes, not " + Py_TYPE(object)->tp_name);
}

// A name or file name for a function that reads up to the NUL: one inside
// would cut it short, so it is refused.
const char *cTextOf(py::handle value, const char *what) {
    const Text text = textOf(value, what);
    if (std::memchr(text.data, '\0', text.size))
        raiseFailure(ZQB_ERR_ARGUMENT, (std::string(what) + " holds a NUL character").c_str());
    return text.data;
}

// A group or value name: the engine reads an empty one as a part of
// another name, so it is refused here.
const char *nameOf(py::handle value, const char *what) {
    const char *name = cTextOf(value, what);
    if (!*name) raiseFailure(ZQB_ERR_ARGUMENT, (std::string(what) + " is empty").c_str());
    return name;
}

// The same where None stands for null.
const char *optionalCTextOf(py::handle value, const char *what) {
    return value.is_none() ? nullptr : cTextOf(value, what);
}

py::str utf8Text(const char *data, size_t size) {
    PyObject *text = PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(size), "strict");
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

class Document {
public:
    Document() : doc_(zqb_doc_new(0)) {
        if (!doc_) throw std::bad_alloc();
    }
    ~Document() { zqb_doc_free(doc_); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    void loadFile(py::handle path, py::handle root) {
        const char *file = cTextOf(path, "The file name");
        const char *rootName = optionalCTextOf(root, "The root name");
        zqb_status status;
        {
            py::gil_scoped_release unlocked;
            status = zqb_doc_load_file(doc_, file, rootName);
        }
        check(status);
    }

    void loadText(py::handle data, py::handle root) {
        const Text text = textOf(data, "The text");
        const char *rootName = optionalCTextOf(root, "The root name");
        zqb_status status;
        {
            py::gil_scoped_release unlocked;
            status = zqb_doc_load_text(doc_, text.data, text.size, rootName);
        }
        check(status);
    }

    void create(py::handle root) { check(zqb_doc_create(doc_, cTextOf(root, "The root name"))); }

    void close() { zqb_doc_close(doc_); }

    void save(py::handle path) {
        const char *file = optionalCTextOf(path, "The file name");
        zqb_status status;
        {
            py::gil_scoped_release unlocked;
            status = zqb_doc_save(doc_, file);
        }
        check(status);
    }

    py::bytes text() {
        const char *data = nullptr;
        size_t size = 0;
        zqb_status status;
        {
            py::gil_scoped_release unlocked;
            status = zqb_doc_text(doc_, &data, &size);
        }
        check(status);
        return py::bytes(data, size);
    }

    bool changed() const { return zqb_doc_changed(doc_) != 0; }

    // Selects the count-th match of name at level: from the first (first is
    // true) or after the one selected there now. Returns how many selections
    // succeeded; the last of them stands, and none when the first failed.
    Py_ssize_t selectNth(py::handle name, int level, bool first, Py_ssize_t count) {
        const char *group = nameOf(name, "The group name");
        Py_ssize_t done = 0;
        while (done < count) {
            const zqb_status status = first && done == 0 ? zqb_select_first(doc_, group, level)
                                                         : zqb_select_next(doc_, group, level);
            if (status == ZQB_ERR_NOT_FOUND) break;
            check(status);
            ++done;
        }
        return done;
    }

    // Selects the first match of path: the number of matches (all true) or
    // 1 (the search may stop at the first), 0 when none matches; then the
    // selection is as it was, and error() and steps_matched() tell why.
    Py_ssize_t selectPath(py::handle path, bool all) { return selectPathFrom(0, path, all); }

    // The same for a path inside the group at level (0: from the root).
    Py_ssize_t selectPathFrom(int level, py::handle path, bool all) {
        const Text text = textOf(path, "The path");
        size_t count = 0;
        size_t *counted = all ? &count : nullptr;
        const zqb_status status = level > 0 ? zqb_select_path_from(doc_, level, text.data, text.size, counted)
                                            : zqb_select_path(doc_, text.data, text.size, counted);
        if (status == ZQB_ERR_NOT_FOUND) return 0;
        check(status);
        return all ? static_cast<Py_ssize_t>(count) : 1;
    }

    size_t stepsMatched() const { return zqb_path_steps_matched(doc_); }

    // What the last path names after its groups, and the NAME of a final @NAME (None for the others).
    py::tuple pathTarget() const {
        const char *name = nullptr;
        size_t size = 0;
        const int target = zqb_path_target(doc_, &name, &size);
        if (target != ZQB_PATH_VALUE) return py::make_tuple(target, py::none());
        return py::make_tuple(target, utf8Text(name, size));
    }

    // The package's key of the current group: a (name, k) pair for each
    // level below the root, read from the path zqb_group_path names it
    // alone by, "root/name[k]/...".
    py::tuple groupKey() {
        const char *data = nullptr;
        size_t size = 0;
        check(zqb_group_path(doc_, &data, &size));
        const std::string_view path(data, size);
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos) return py::tuple();
        // A path's matches come in document order, mostly siblings: their parent's key is read once.
        const std::string_view parent = path.substr(0, slash);
        if (!parentKey_ || parent != parentPath_) {
            py::list levels;
            for (size_t from = parent.find('/'); from != std::string_view::npos;) {
                const size_t next = parent.find('/', from + 1);
                const size_t end = next == std::string_view::npos ? parent.size() : next;
                levels.append(keyStep(parent.substr(from + 1, end - from - 1)));
                from = next;
            }
            parentKey_ = py::tuple(levels);
            parentPath_.assign(parent);
        }
        const py::tuple &above = *parentKey_;
        py::tuple key(above.size() + 1);
        for (size_t i = 0; i < above.size(); ++i) key[i] = above[i];
        key[above.size()] = keyStep(path.substr(slash + 1));
        return key;
    }

    // Selects the index-th match of the last path and gives its key: one
    // call for each match an iteration takes.
    py::tuple matchKey(size_t index) {
        check(zqb_select_match(doc_, index));
        return groupKey();
    }

    int selectUp() { return zqb_select_up(doc_); }
    int level() const { return zqb_select_level(doc_); }

    // The names of the current group's attributes, in the order written.
    py::list attributeNames() {
        py::list names;
        const char *data = nullptr;
        size_t size = 0;
        for (size_t i = 0;; ++i) {
            const zqb_status status = zqb_attribute_name(doc_, i, &data, &size);
            if (status == ZQB_ERR_NOT_FOUND) return names;
            check(status);
            names.append(utf8Text(data, size));
        }
    }

    // The value called name of the current group, None when there is none.
    py::object get(py::handle name, bool asText) {
        const char *data = nullptr;
        size_t size = 0;
        const zqb_status status = zqb_get(doc_, nameOf(name, "The name"), &data, &size);
        if (status == ZQB_ERR_NOT_FOUND) return py::none();
        check(status);
        if (asText) return utf8Text(data, size);
        return py::bytes(data, size);
    }

    void put(py::handle name, py::handle value) {
        const Text text = textOf(value, "The value");
        check(zqb_put(doc_, nameOf(name, "The name"), text.data, text.size));
    }

    void setAttribute(py::handle name, py::handle value) {
        const Text text = textOf(value, "The value");
        check(zqb_set_attribute(doc_, nameOf(name, "The name"), text.data, text.size));
    }

    void insertGroup(py::handle name) { check(zqb_insert_group(doc_, nameOf(name, "The group name"))); }

    void insertGroupValue(py::handle name, py::handle value, bool select) {
        const Text text = textOf(value, "The text");
        check(zqb_insert_group_value(doc_, nameOf(name, "The group name"), text.data, text.size, select ? 1 : 0));
    }

    void insertComment(py::handle comment) {
        const Text text = textOf(comment, "The comment");
        check(zqb_insert_comment(doc_, text.data, text.size));
    }

    void deleteGroup(py::handle name) { check(zqb_delete_group(doc_, nameOf(name, "The group name"))); }
    void deleteAttribute(py::handle name) { check(zqb_delete_attribute(doc_, nameOf(name, "The name"))); }
    void deleteComment(py::handle name) { check(zqb_delete_comment(doc_, nameOf(name, "The group name"))); }

    py::str error() const { return messageText(zqb_doc_error(doc_)); }

private:
    void check(zqb_status status) const {
        if (status != ZQB_OK) raiseFailure(status, zqb_doc_error(doc_));
    }

    // "name[k]" as the pair (name, k).
    static py::tuple keyStep(std::string_view step) {
        const size_t open = step.rfind('[');
        if (open == std::string_view::npos || step.back() != ']')
            raiseFailure(ZQB_ERR_INTERNAL, "A group's path has a step without its ordinal");
        const py::int_ ordinal(std::stoll(std::string(step.substr(open + 1, step.size() - open - 2))));
        return py::make_tuple(utf8Text(step.data(), open), ordinal);
    }

    zqb_doc *doc_;
    std::string parentPath_;               // the parent part of the last group path read,
    std::optional<py::tuple> parentKey_;  // and its key
};

class Cipher {
public:
    explicit Cipher(py::handle key) {
        uint32_t words[4];
        const bool ownKey = !key.is_none();
        if (ownKey) {
            // The key's 16 bytes are four little-endian words, as the tool reads a key file.
            const py::buffer_info bytes = py::reinterpret_borrow<py::buffer>(key).request();
            if (bytes.itemsize != 1 || bytes.ndim != 1 || bytes.size != 16)
                raiseFailure(ZQB_ERR_ARGUMENT, "A key is 16 bytes");
            const auto *b = static_cast<const unsigned char *>(bytes.ptr);
            for (int i = 0; i < 4; ++i)
                words[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                           uint32_t(b[4 * i + 3]) << 24;
        }
        cipher_ = zqb_cipher_new(ownKey ? words : nullptr);
        if (!cipher_) throw std::bad_alloc();
    }
    ~Cipher() { zqb_cipher_free(cipher_); }
    Cipher(const Cipher &) = delete;
    Cipher &operator=(const Cipher &) = delete;

    py::str encrypt(py::handle text, bool nameSafe) {
        const Text plain = textOf(text, "The text");
        const char *token = nullptr;
        size_t size = 0;
        check(zqb_encrypt(cipher_, plain.data, plain.size, nameSafe ? 1 : 0, &token, &size),
              "Text too long for a token: more than 1048576 bytes");
        return utf8Text(token, size);
    }

    py::bytes decrypt(py::handle token) {
        const Text text = textOf(token, "The token");
        const char *plain = nullptr;
        size_t size = 0;
        check(zqb_decrypt(cipher_, text.data, text.size, &plain, &size),
              "Token too long: more than 2097152 characters");
        return py::bytes(plain, size);
    }

private:
    // A cipher keeps no message: the only refusal of a valid call is the length.
    static void check(zqb_status status, const char *tooLong) {
        if (status == ZQB_OK) return;
        if (status == ZQB_ERR_MEMORY) throw std::bad_alloc();
        raiseFailure(status, status == ZQB_ERR_TOO_LONG ? tooLong : "Refused by the cipher");
    }

    zqb_cipher *cipher_;
};

}  // namespace

PYBIND11_MODULE(_zqb, m) {
    m.doc() = "The engine of zqb: documents and ciphers of zqb.h (internal; use the zqb package).";
    m.attr("version") = zqb_version();
    // The status codes, from the header.
    m.attr("OK") = static_cast<int>(ZQB_OK);
    m.attr("ERR_NOT_FOUND") = static_cast<int>(ZQB_ERR_NOT_FOUND);
    m.attr("ERR_ARGUMENT") = static_cast<int>(ZQB_ERR_ARGUMENT);
    m.attr("ERR_TOO_LONG") = static_cast<int>(ZQB_ERR_TOO_LONG);
    m.attr("ERR_FILE") = static_cast<int>(ZQB_ERR_FILE);
    m.attr("ERR_MEMORY") = static_cast<int>(ZQB_ERR_MEMORY);
    m.attr("ERR_NO_DOCUMENT") = static_cast<int>(ZQB_ERR_NO_DOCUMENT);
    m.attr("ERR_STATE") = static_cast<int>(ZQB_ERR_STATE);
    m.attr("ERR_INTERNAL") = static_cast<int>(ZQB_ERR_INTERNAL);
    // What a path names after its groups (path_target).
    m.attr("PATH_GROUP") = ZQB_PATH_GROUP;
    m.attr("PATH_TEXT") = ZQB_PATH_TEXT;
    m.attr("PATH_VALUE") = ZQB_PATH_VALUE;

    py::class_<Document>(m, "Document")
        .def(py::init<>())
        .def("load_file", &Document::loadFile, py::arg("path"), py::arg("root"))
        .def("load_text", &Document::loadText, py::arg("data"), py::arg("root"))
        .def("create", &Document::create, py::arg("root"))
        .def("close", &Document::close)
        .def("save", &Document::save, py::arg("path"))
        .def("text", &Document::text)
        .def("changed", &Document::changed)
        .def("select_nth", &Document::selectNth, py::arg("name"), py::arg("level"), py::arg("first"),
             py::arg("count"))
        .def("select_path", &Document::selectPath, py::arg("path"), py::arg("all"))
        .def("select_path_from", &Document::selectPathFrom, py::arg("level"), py::arg("path"), py::arg("all"))
        .def("steps_matched", &Document::stepsMatched)
        .def("path_target", &Document::pathTarget)
        .def("group_key", &Document::groupKey)
        .def("match_key", &Document::matchKey, py::arg("index"))
        .def("select_up", &Document::selectUp)
        .def("level", &Document::level)
        .def("attribute_names", &Document::attributeNames)
        .def("get", &Document::get, py::arg("name"), py::arg("as_text"))
        .def("put", &Document::put, py::arg("name"), py::arg("value"))
        .def("set_attribute", &Document::setAttribute, py::arg("name"), py::arg("value"))
        .def("insert_group", &Document::insertGroup, py::arg("name"))
        .def("insert_group_value", &Document::insertGroupValue, py::arg("name"), py::arg("value"),
             py::arg("select"))
        .def("insert_comment", &Document::insertComment, py::arg("text"))
        .def("delete_group", &Document::deleteGroup, py::arg("name"))
        .def("delete_attribute", &Document::deleteAttribute, py::arg("name"))
        .def("delete_comment", &Document::deleteComment, py::arg("name"))
        .def("error", &Document::error);

    py::class_<Cipher>(m, "Cipher")
        .def(py::init<py::handle>(), py::arg("key"))
        .def("encrypt", &Cipher::encrypt, py::arg("text"), py::arg("name_safe"))
        .def("decrypt", &Cipher::decrypt, py::arg("token"));
}
