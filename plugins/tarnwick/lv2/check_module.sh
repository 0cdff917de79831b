#!/bin/sh
# Fails unless the shipped DSP binary is the engine, the chart's pictures and the LV2 wrapper
# alone: it needs no library beyond the C library (its C++ runtime is inside), and its link map
# names no archive of the tree outside the framework, the DSP, the engine, the chart, the
# rasterizer the chart paints with and the LV2 plug-in folders (no VST3, editor, font, window or
# other UI code) and none from the system but the compiler's own.
# usage: check_module.sh SHIPPED LINK_MAP BUILD_DIR
set -eu
shipped=$1 map=$2 build=$3
fail() {
  echo "$shipped: $*"
  exit 1
}

needed=$(readelf -d "$shipped" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
  case $lib in
    libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2) ;;
    *) fail "needs $lib (all it needs: $needed)" ;;
  esac
done

# Archive members as the map names them: build-tree paths relative to the build folder, or absolute.
members=$(grep -o '^[^ (]*\.a([^)]*)' "$map" | sed "s|^$build/||" | sort -u)
[ -n "$members" ] || fail "the link map $map names no archive"
for m in $members; do
  case $m in
    *editor*) fail "links editor code: $m" ;;
    framework/* | dsp/* | plugins/tarnwick/engine/* | plugins/tarnwick/chart/* | ui/raster/*) ;;
    plugins/tarnwick/lv2/* | lv2/wrapper/*) ;;
    /usr/lib/gcc/*/libstdc++.a\(* | /usr/lib/gcc/*/libgcc.a\(* | /usr/lib/gcc/*/libgcc_eh.a\(*) ;;
    *) fail "links $m" ;;
  esac
done
echo "$shipped: needs $(echo $needed), links $(echo "$members" | sed 's/(.*//' | sort -u | wc -l) archives of the engine, the chart, the rasterizer, the framework and the LV2 wrapper"
