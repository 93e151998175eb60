// Build tool: compresses a file with zlib and writes it as a C++ asset table entry.
// Usage: embed <input> <output.cpp> <symbol> <path> <mime-type>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: embed <input> <output.cpp> <symbol> <path> <mime-type>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uLongf packed_size = compressBound(raw.size());
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) !=
      Z_OK) {
    std::fprintf(stderr, "embed: compression failed\n");
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "#include <webshell/assets.h>\n\nnamespace {\nconst unsigned char data[] = {";
  for (uLongf i = 0; i < packed_size; ++i) out << (i % 24 ? "" : "\n") << unsigned(packed[i]) << ',';
  out << "\n};\n}  // namespace\n\nextern const webshell::Asset " << argv[3] << ";\nconst webshell::Asset "
      << argv[3] << "{\"" << argv[4] << "\", \"" << argv[5] << "\", data, " << raw.size() << "};\n";
  return out ? 0 : 1;
}
