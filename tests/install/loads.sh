#!/usr/bin/env bash
# The installed bundles work from where they were installed: a host scanning the LV2 folder finds
# the three plug-ins there, and every class of each bundle, loaded from the install location
# through the reference VST3 host and through lilv, renders what the build's bundle renders.
#   loads.sh BUILD_DIR SOURCE_DIR RENDER
. "$(dirname "$0")/common.sh"
render=$3
classes=("Tarnwick" "Tarnwick (Host Controls)" "Feldspan")
uris="https://quillfen.example/plugins/feldspan
https://quillfen.example/plugins/tarnwick
https://quillfen.example/plugins/tarnwick-host-controls"

for scope in /usr per-user; do
  dest=$work/${scope//\//_}
  install_into "$dest" "$scope"
  folders "$scope"
  found=$(LV2_PATH=$dest$lv2 lv2ls | LC_ALL=C sort)
  [ "$found" = "$uris" ] || fail "$scope: lv2ls in $lv2 found: $found"
  for bundle in "vst3/Tarnwick.vst3" "lv2/Tarnwick.lv2"; do
    folder=${bundle%%/*} name=${bundle#*/}
    installed=$dest${!folder}/$name
    for class in "${classes[@]}"; do
      "$render" -q -s 0.25 -c "$class" "$installed" "$work/installed.wav" "Low Distortion=70" >/dev/null ||
        fail "$scope: $class did not render from $installed"
      "$render" -q -s 0.25 -c "$class" "$build/$name" "$work/built.wav" "Low Distortion=70" >/dev/null
      cmp -s "$work/installed.wav" "$work/built.wav" || fail "$scope: $class from $installed renders otherwise"
    done
  done
done
echo "ok"
