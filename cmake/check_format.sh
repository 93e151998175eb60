#!/usr/bin/env bash
# Fails when a tracked C++ or Objective-C++ file is not as clang-format (.clang-format) writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files | grep -E '\.(cpp|h|mm)$' | grep -v '^tests/macos/include' || true)
[ -z "$files" ] || clang-format --dry-run --Werror $files
echo "formatted: $(echo "$files" | wc -l) files"
