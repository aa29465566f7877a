"""The new interface (zqb.h) loaded with ctypes, for the scripts that compare
it with other parsers: one table of the declarations they call."""
import ctypes

_doc, _text, _size = ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t
_out = [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]  # a text returned: pointer, length

# name: (result, arguments); the result is a zqb_status (an int) where it is None.
_DECLARATIONS = {
    "zqb_doc_new": (ctypes.c_void_p, [ctypes.c_uint]),
    "zqb_doc_free": (None, [_doc]),
    "zqb_doc_error": (ctypes.c_char_p, [_doc]),
    "zqb_doc_load_text": (None, [_doc, _text, _size, _text]),
    "zqb_doc_load_file": (None, [_doc, _text, _text]),
    "zqb_doc_save": (None, [_doc, _text]),
    "zqb_doc_text": (None, [_doc] + _out),
    "zqb_select_first": (None, [_doc, _text, ctypes.c_int]),
    "zqb_select_next": (None, [_doc, _text, ctypes.c_int]),
    "zqb_select_up": (None, [_doc]),
    "zqb_select_path": (None, [_doc, _text, _size, ctypes.POINTER(ctypes.c_size_t)]),
    "zqb_select_match": (None, [_doc, _size]),
    "zqb_get": (None, [_doc, _text] + _out),
    "zqb_get_target": (None, [_doc] + _out),
    "zqb_group_path": (None, [_doc] + _out),
    "zqb_put": (None, [_doc, _text, _text, _size]),
    "zqb_set_attribute": (None, [_doc, _text, _text, _size]),
    "zqb_insert_group_value": (None, [_doc, _text, _text, _size, ctypes.c_int]),
    "zqb_delete_group": (None, [_doc, _text]),
}


def load(path):
    """The library at path with the declarations above."""
    lib = ctypes.CDLL(path)
    for name, (result, arguments) in _DECLARATIONS.items():
        function = getattr(lib, name)
        if result is not None:
            function.restype = result
        function.argtypes = arguments
    return lib


def text_of(lib, doc):
    """The document's whole text, as bytes."""
    out, length = ctypes.c_void_p(), ctypes.c_size_t()
    if lib.zqb_doc_text(doc, ctypes.byref(out), ctypes.byref(length)) != 0:
        return None
    return ctypes.string_at(out, length.value)
