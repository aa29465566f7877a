// Exports of selection and reading: argument forms only, the work is in select.h.
#include "flat/flat_state.h"
#include "frame/guard.h"
#include "navigation/select.h"
#include "zqbdll.h"

using zqb::textArg;

namespace {

template <class Body>
zqb_flag onFlatDocument(Body &&body) {
    zqb::Document &d = zqb::flatDocument();
    return zqb::guardedFlag(d, [&] { return body(d); });
}

// A single selection changes the selection only behind its last step that
// can fail: it takes no snapshot.
template <class Body>
zqb_flag selectOnFlatDocument(Body &&body) {
    zqb::Document &d = zqb::flatDocument();
    return zqb::guardedReading(d, [&] { return body(d); });
}

}  // namespace

extern "C" {

zqb_flag ZQB_CALL ZQB_getFrstGroup(const char *name, int32_t level) {
    return selectOnFlatDocument([&](zqb::Document &d) { return zqb::getFrstGroup(d, textArg(name), level); });
}

zqb_flag ZQB_CALL ZQB_getGroup(const char *name, int32_t level) { return ZQB_getFrstGroup(name, level); }

zqb_flag ZQB_CALL ZQB_getNextGroup(const char *name, int32_t level) {
    return selectOnFlatDocument([&](zqb::Document &d) { return zqb::getNextGroup(d, textArg(name), level); });
}

zqb_flag ZQB_CALL ZQB_getNextElement(const char *name, int32_t level) { return ZQB_getNextGroup(name, level); }

zqb_flag ZQB_CALL ZQB_getLastGroup(const char *name, int32_t level) {
    return onFlatDocument([&](zqb::Document &d) { return zqb::getLastGroup(d, textArg(name), level); });
}

int32_t ZQB_CALL ZQB_deProfundis(void) { return zqb::deProfundis(zqb::flatDocument()); }

zqb_flag ZQB_CALL ZQB_getAttribute(const char *name, char *buffer) {
    zqb::Document &d = zqb::flatDocument();
    return zqb::guardedReading(d, [&] { return zqb::getAttribute(d, textArg(name), buffer); });
}

}  // extern "C"
