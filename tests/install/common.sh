# Shared by the install tests: each works in a temporary folder, installs the build's parts there
# with DESTDIR, and never touches the machine's own plug-in folders.
#   . common.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The per-user install's home folder, inside DESTDIR.
home=/home/musician

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The scopes the tests try: the prefix the build was configured with (cmake --install with no
# option), /usr (the package's) and the per-user install.
scopes=(configured /usr per-user)

# install_into DESTDIR SCOPE
install_into() {
  case $2 in
    configured) DESTDIR=$1 cmake --install "$build" ;;
    per-user) HOME=$home DESTDIR=$1 cmake --install "$build" --component per-user ;;
    *) DESTDIR=$1 cmake --install "$build" --prefix "$2" ;;
  esac >/dev/null
}

# folders SCOPE: sets vst3, lv2 and doc to the folders hosts (and the system) look in for the
# scope, as absolute paths without DESTDIR.
folders() {
  local base
  case $1 in
    per-user)
      vst3=$home/.vst3 lv2=$home/.lv2 doc=$home/.local/share/doc
      return
      ;;
    configured) base=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt") ;;
    *) base=$1 ;;
  esac
  vst3=$base/lib/vst3 lv2=$base/lib/lv2 doc=$base/share/doc
}

# Every file an install puts in place, below the folders of the scope (folders must run first).
vst3Files=(Contents/x86_64-linux/Tarnwick.so Contents/Resources/moduleinfo.json)
for cid in 0ED684D6885D40B48A3610D36C367ECC A5FEC8F026EE4B3197A34A51E5B8AC84; do
  vst3Files+=("Contents/Resources/Snapshots/${cid}_snapshot.png" "Contents/Resources/Snapshots/${cid}_snapshot_2.0x.png")
done
lv2Files=(Tarnwick.so TarnwickUI.so manifest.ttl presets.ttl tarnwick.ttl tarnwick-host-controls.ttl feldspan.ttl)
expected_files() {
  local f
  for f in "${vst3Files[@]}"; do echo "$vst3/Tarnwick.vst3/$f"; done
  for f in "${lv2Files[@]}"; do echo "$lv2/Tarnwick.lv2/$f"; done
  echo "$doc/tarnwick/copyright"
}

# tree DIR: every file, link and folder below DIR, as absolute paths below it, sorted.
tree() {
  (cd "$1" && find . -mindepth 1 | sed 's|^\.||' | LC_ALL=C sort)
}
# files DIR: the same for files and links alone.
files() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\.||' | LC_ALL=C sort)
}
