#!/usr/bin/env bash
# An install in each scope holds exactly the two bundles and the readme where hosts look, the
# files equal to the build's, the binaries stripped with their debug link and bound at load (no
# dynamic linker's lookup on the audio thread's first block), the modes fixed; an install over
# an earlier one replaces each part as a whole and leaves its neighbours.
#   layout.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

for scope in "${scopes[@]}"; do
  dest=$work/${scope//\//_}
  install_into "$dest" "$scope"
  folders "$scope"
  diff <(files "$dest") <(expected_files | LC_ALL=C sort) || fail "$scope: the installed files differ (< installed, > expected)"

  for f in "${vst3Files[@]}"; do
    cmp -s "$build/Tarnwick.vst3/$f" "$dest$vst3/Tarnwick.vst3/$f" || fail "$scope: $f is not the build's"
  done
  for f in "${lv2Files[@]}"; do
    cmp -s "$build/Tarnwick.lv2/$f" "$dest$lv2/Tarnwick.lv2/$f" || fail "$scope: $f is not the build's"
  done

  badModes=$(find "$dest$vst3/Tarnwick.vst3" "$dest$lv2/Tarnwick.lv2" "$dest$doc/tarnwick" \
    \( -type f ! -perm 0644 \) -o \( -type d ! -perm 0755 \))
  [ -z "$badModes" ] || fail "$scope: files not 0644 or folders not 0755: $badModes"

  for so in "$dest$vst3/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so" "$dest$lv2/Tarnwick.lv2/Tarnwick.so" \
    "$dest$lv2/Tarnwick.lv2/TarnwickUI.so"; do
    sections=$(readelf -SW "$so")
    grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "$scope: $so has no debug link"
    ! grep -qE ' \.(symtab|debug_info) ' <<<"$sections" || fail "$scope: $so is not stripped"
    readelf -dW "$so" | grep -qE '\(FLAGS\).* BIND_NOW' || fail "$scope: $so binds its imports lazily"
  done
done

# Again over the per-user install, with what an older version left inside a bundle, a neighbour
# beside it, and the LV2 bundle a link to a checkout, which the install replaces without reaching
# through it.
folders per-user
dest=$work/per-user
mkdir -p "$dest$vst3/Tarnwick.vst3/Contents/x86_64-linux/old" "$dest$vst3/Other.vst3" "$work/checkout"
touch "$dest$vst3/Tarnwick.vst3/Contents/x86_64-linux/old/Tarnwick.so" "$dest$vst3/Other.vst3/Other.so" \
  "$work/checkout/manifest.ttl"
rm -r "$dest$lv2/Tarnwick.lv2"
ln -s "$work/checkout" "$dest$lv2/Tarnwick.lv2"
install_into "$dest" per-user
diff <(files "$dest") <( (expected_files; echo "$vst3/Other.vst3/Other.so") | LC_ALL=C sort) ||
  fail "an install over an earlier one left other files than its own and its neighbour's"
[ "$(files "$work/checkout")" = /manifest.ttl ] || fail "the install reached through a linked bundle"
echo "ok"
