#!/usr/bin/env bash
# Fails when a tracked C++ or Objective-C++ file is not as clang-format (.clang-format) writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "format check skipped: needs clang-format (scripts/setup.sh installs it)"
  [ "${CI:-}" = true ] && exit 1  # every check runs under CI
  exit 77
fi
files=$(git ls-files | grep -E '\.(cpp|h|mm)$' | grep -v '^tests/macos/include' || true)
[ -z "$files" ] || clang-format --dry-run --Werror $files
echo "formatted: $(echo "$files" | wc -l) files"
