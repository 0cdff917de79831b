#!/bin/sh
# Fails unless the module's dynamic symbol table defines exactly the entry points named.
# usage: check_exports.sh MODULE SYMBOL...
set -eu
module=$1
shift
got=$(nm -D --defined-only "$module" | awk '{print $NF}' | grep -v '^$' | sort | tr '\n' ' ')
want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  echo "expected: $want"
  exit 1
fi
