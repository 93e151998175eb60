# What differs between the Debian releases the project builds and tests on (sourced by setup.sh
# and test). Debian 12 has clang 16 with libc++ 16, the compiler and standard library of the oldest
# Xcode the macOS edition builds with (15.4); Debian 13 has no LLVM 16, so its own (19) stands in.
. /etc/os-release
case "${VERSION_CODENAME:-}" in
  bookworm) libcxx_llvm=16 ;;
  trixie) libcxx_llvm=19 ;;
  *)
    echo "Debian 12 (bookworm) and 13 (trixie) are supported; ${PRETTY_NAME:-this system} gets Debian 13's packages" >&2
    libcxx_llvm=19
    ;;
esac
libcxx_packages=("clang-$libcxx_llvm" "libc++-$libcxx_llvm-dev" "libc++abi-$libcxx_llvm-dev")
