#!/bin/sh
# Regenerates controls/PYIndexTables.inc and the readings the tests check it
# against (tests/controls/PYIndexReadings.inc) from the Unicode Han database
# of Debian's unicode-data. Only regenerating needs that package.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/tools/install-deps" "$here/debian-packages.txt"
version=$(dpkg-query -W -f='${Version}' unicode-data)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -Wshadow -I "$root" -o "$work/gen" "$here/GenPinyinTables.cpp"
bzcat /usr/share/unicode/Unihan_Readings.txt.bz2 |
  "$work/gen" "$version" "$root/controls/PYIndexTables.inc" "$root/tests/controls/PYIndexReadings.inc"
