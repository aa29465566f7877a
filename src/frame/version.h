// The library's version and date texts, as both interfaces give them.
#pragma once

namespace zqb {

inline constexpr char kVersionText[] = "3.5.1.1";
inline constexpr char kDateText[] = "03/01/07";

}  // namespace zqb
