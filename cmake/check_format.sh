#!/usr/bin/env bash
# Fails when a tracked C++ or Objective-C++ file is not as clang-format (.clang-format) writes it.
# The tree is written so that clang-format 14 and 19, Debian 12's and 13's, agree on every line
# (where they differ, the code takes a form both format alike); another version is not asked, and
# the check then reports itself skipped (status 77).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "format check skipped: needs clang-format (scripts/setup.sh installs it)"
  [ "${CI:-}" = true ] && exit 1  # every check runs under CI
  exit 77
fi
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
case "$version" in
  14 | 19) ;;
  *) echo "skipped: the tree is formatted as clang-format 14 and 19 write it; this is clang-format ${version:-of unknown version}"; exit 77 ;;
esac
files=$(git ls-files | grep -E '\.(cpp|h|mm)$' | grep -v '^tests/macos/include' || true)
[ -z "$files" ] || clang-format --dry-run --Werror $files
echo "formatted as clang-format $version writes it: $(echo "$files" | wc -l) files"
