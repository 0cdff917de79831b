#!/bin/sh
# Fails unless the module's dynamic symbol table defines exactly the three entry points.
set -eu
got=$(nm -D --defined-only "$1" | awk '{print $NF}' | grep -v '^$' | sort | tr '\n' ' ')
want="GetPluginFactory ModuleEntry ModuleExit "
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  echo "expected: $want"
  exit 1
fi
