#pragma once
// Text compressed as the built-in pages are, for asset tables made in a test.
#include <zlib.h>

#include <stdexcept>
#include <string_view>
#include <vector>

inline std::vector<unsigned char> packed(std::string_view text) {
  std::vector<unsigned char> out(compressBound(text.size()));
  uLongf size = out.size();
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9) != Z_OK)
    throw std::runtime_error("cannot compress");
  out.resize(size);
  return out;
}
