#!/bin/sh
# Regenerates controls/PYIndexTables.inc from ICU's readings (needs libicu-dev).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -o "$work/gen" "$here/GenPinyinTables.cpp" $(pkg-config --cflags --libs icu-uc icu-i18n)
"$work/gen" "$here/../../controls/PYIndexTables.inc"
