#!/bin/sh
# Fails if any function of the module but the AVX2 kernels and their helpers (all of them over the
# AVX2 lane type) holds AVX code, a VEX-encoded or ymm instruction: the module must load and run on
# any x86-64 CPU, and only the dispatch, once it has seen AVX2, may enter those kernels. An inline
# function or template compiled for AVX2 where a shared copy is kept would show up here. Nor may any
# code fuse a multiply and an add: the results are compared bit for bit with unfused arithmetic.
# usage: check_vector_code.sh OBJDUMP MODULE
set -eu
code=$("$1" -d -C --no-show-raw-insn "$2")
listing=$(printf '%s\n' "$code" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ /, "", fn); next }
  ($2 ~ /^v/ && $2 !~ /^ver[rw]$/) || /%[yz]mm/ { print fn }' | sort -u)
fused=$(printf '%s\n' "$code" | awk '$2 ~ /^vfn?m(add|sub)/' | head -5)
if [ -n "$fused" ]; then
  echo "fused multiply-adds in $2:"
  printf '%s\n' "$fused"
  exit 1
fi
kernels=$(printf '%s\n' "$listing" | grep -c 'runLanes<tarnwick::(anonymous namespace)::avx2Lanes' || true)
others=$(printf '%s\n' "$listing" | grep -v 'tarnwick::(anonymous namespace)::avx2Lanes' | grep -v '^$' || true)
if [ "$kernels" -eq 0 ]; then
  echo "no AVX2 kernel found in $2"
  exit 1
fi
if [ -n "$others" ]; then
  echo "AVX code outside the AVX2 kernels:"
  printf '%s\n' "$others"
  exit 1
fi
echo "$kernels AVX2 kernels, no AVX code elsewhere"
