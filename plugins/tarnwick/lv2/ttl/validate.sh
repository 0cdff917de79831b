#!/bin/sh
# Fails unless lv2_validate finds nothing to say about the bundle's Turtle, all files at once: it
# follows no rdfs:seeAlso, and a file alone lacks what the others define. The one line allowed
# beside its count names a file of the installed vocabularies that Debian does not ship.
# usage: validate.sh LV2_VALIDATE BUNDLE_DIR
set -eu
validate=$1 bundle=$2
status=0
out=$("$validate" "$bundle"/*.ttl 2>&1) || status=$?
echo "$out"
[ "$status" -eq 0 ] || exit 1
echo "$out" | grep -q '^Found 0 errors among' || exit 1
extra=$(echo "$out" | grep -v '^Found 0 errors among' | grep -v '^Skipping file .*/lv2core\.doap\.ttl$' || true)
[ -z "$extra" ]
