// A key script read from a file, or from standard input for "-". A file
// that cannot be read (missing, a directory, standard input closed, a read
// error) is refused with the reason, never taken as an empty script; so is
// one longer than kMaxKeyScriptBytes, before it is read whole when its size
// is known, and as soon as the limit is passed when it is not (a pipe,
// /dev/zero).
#pragma once

#include <cstddef>
#include <string>

namespace pc {

inline constexpr std::size_t kMaxKeyScriptBytes = std::size_t{16} << 20;

// The whole text of `path`; false with `error` (the path and the reason)
// when it cannot be read or is too long.
bool read_key_file(const std::string& path, std::string& text, std::string& error,
                   std::size_t max_bytes = kMaxKeyScriptBytes);

}  // namespace pc
