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

bundles=("vst3/Tarnwick.vst3" "lv2/Tarnwick.lv2")
# render_to BUNDLE CLASS OUT
render_to() { "$render" -q -s 0.25 -c "$2" "$1" "$3" "Low Distortion=70" >/dev/null; }
for bundle in "${bundles[@]}"; do
  for i in "${!classes[@]}"; do render_to "$build/${bundle#*/}" "${classes[$i]}" "$work/built-${bundle%%/*}-$i.wav"; done
done

for scope in /usr per-user; do
  dest=$work/${scope//\//_}
  install_into "$dest" "$scope"
  folders "$scope"
  found=$(LV2_PATH=$dest$lv2 lv2ls | LC_ALL=C sort)
  [ "$found" = "$uris" ] || fail "$scope: lv2ls in $lv2 found: $found"
  for bundle in "${bundles[@]}"; do
    folder=${bundle%%/*}
    installed=$dest${!folder}/${bundle#*/}
    for i in "${!classes[@]}"; do
      render_to "$installed" "${classes[$i]}" "$work/installed.wav" || fail "$scope: ${classes[$i]} did not render from $installed"
      cmp -s "$work/installed.wav" "$work/built-$folder-$i.wav" ||
        fail "$scope: ${classes[$i]} from $installed renders otherwise"
    done
  done
done
echo "ok"
