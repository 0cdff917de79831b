#!/bin/sh
# Fails unless the shipped module holds no debug information and no symbol table, and its
# .gnu_debuglink names a debug file of the build tree that holds both, with the checksum of that
# file (gdb ignores a debug file whose checksum differs) and the module's build ID, under which the
# file is linked as well.
# usage: check_debuglink.sh OBJCOPY READELF SHIPPED DEBUG_DIR
set -eu
objcopy=$1 readelf=$2 shipped=$3 dir=$4
sections() { "$readelf" -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] *\([^ ]*\) *\([^ ]*\).*/\1 \2/p'; }
buildID() { "$readelf" -n "$1" | sed -n 's/.*Build ID: *//p'; }
crc() { gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tu4 | tr -d ' '; }
fail() {
  echo "$shipped: $*"
  exit 1
}

kept=$(sections "$shipped" | awk '$1 ~ /^\.z?debug/ || $1 == ".symtab" { print $1 }' | tr '\n' ' ')
[ -z "$kept" ] || fail "still holds $kept"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
link=$scratch/debuglink
sections "$shipped" | grep -q '^\.gnu_debuglink ' || fail "has no .gnu_debuglink"
"$objcopy" --dump-section .gnu_debuglink="$link" "$shipped" "$scratch/copy"
name=$(tr '\0' '\n' <"$link" | head -n 1)
debug=$dir/$name
[ -f "$debug" ] || fail "names $name, which is not in $dir"
want=$(tail -c 4 "$link" | od -An -tu4 | tr -d ' ')
[ "$(crc "$debug")" = "$want" ] || fail "names $debug with checksum $want, but the file's is $(crc "$debug")"

sections "$debug" | grep -q '^\.debug_info PROGBITS$' || fail "$debug holds no debug information"
sections "$debug" | grep -q '^\.symtab SYMTAB$' || fail "$debug holds no symbol table"

id=$(buildID "$shipped")
[ -n "$id" ] || fail "has no build ID"
[ "$(buildID "$debug")" = "$id" ] || fail "$debug has the build ID $(buildID "$debug"), the module $id"
byID=$dir/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
cmp -s "$byID" "$debug" || fail "$byID is not $debug"
echo "$shipped: stripped; symbols and debug information in $debug (build ID $id)"
