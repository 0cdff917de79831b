#!/usr/bin/env bash
# The uninstall removes exactly what an install of each scope put in place: both bundles and the
# readme's folder go, other plug-ins, what a user put beside them and the folders hosts scan stay;
# a bundle that is a link (a developer's checkout) stays; a second run finds nothing and changes
# nothing.
#   uninstall.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

# uninstall_from DESTDIR SCOPE
uninstall_from() {
  case $2 in
    configured) DESTDIR=$1 "$source/scripts/uninstall" --build "$build" ;;
    per-user) HOME=$home DESTDIR=$1 "$source/scripts/uninstall" --per-user ;;
    *) DESTDIR=$1 "$source/scripts/uninstall" --prefix "$2" ;;
  esac
}

for scope in "${scopes[@]}"; do
  dest=$work/${scope//\//_}
  folders "$scope"
  mkdir -p "$dest$vst3/Other.vst3/Contents/x86_64-linux" "$dest$lv2/other.lv2" "$dest$doc/other"
  touch "$dest$vst3/Other.vst3/Contents/x86_64-linux/Other.so" "$dest$lv2/other.lv2/manifest.ttl" \
    "$dest$doc/other/copyright" "$dest$vst3/notes.txt"
  before=$(tree "$dest")
  install_into "$dest" "$scope"

  said=$(uninstall_from "$dest" "$scope")
  [ "$(tree "$dest")" = "$before" ] || fail "$scope: the uninstall left or took other files: $(diff <(echo "$before") <(tree "$dest"))"
  for part in "$vst3/Tarnwick.vst3" "$lv2/Tarnwick.lv2" "$doc/tarnwick"; do
    grep -qF "Removed $dest$part" <<<"$said" || fail "$scope: the uninstall did not say it removed $part: $said"
  done

  said=$(uninstall_from "$dest" "$scope")
  grep -qF "Nothing of Tarnwick is installed under $dest" <<<"$said" || fail "$scope: a second run said: $said"
  [ "$(tree "$dest")" = "$before" ] || fail "$scope: a second run changed the tree"
done

folders per-user
dest=$work/linked
mkdir -p "$dest$vst3"
ln -s "$build/Tarnwick.vst3" "$dest$vst3/Tarnwick.vst3"
said=$(uninstall_from "$dest" per-user)
[ -L "$dest$vst3/Tarnwick.vst3" ] || fail "a linked bundle was removed"
[ -f "$build/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so" ] || fail "the uninstall reached through a link"
grep -qF "Left $dest$vst3/Tarnwick.vst3" <<<"$said" || fail "the uninstall did not say why it left the link: $said"

# What the Debian package installed is dpkg's to remove: a dpkg-query that says the package holds
# the VST3 bundle keeps it, and the rest goes.
folders /usr
dest=$work/packaged
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
case "\$2" in "$dest$vst3/Tarnwick.vst3") echo "tarnwick: \$2"; exit 0 ;; esac
exit 1
STUB
chmod +x "$work/bin/dpkg-query"
install_into "$dest" /usr
said=$(PATH=$work/bin:$PATH DESTDIR=$dest "$source/scripts/uninstall" --prefix /usr)
grep -qF "Left $dest$vst3/Tarnwick.vst3: the package tarnwick installed it" <<<"$said" ||
  fail "the uninstall did not say why it left the package's bundle: $said"
diff <(files "$dest") <(expected_files | grep -F "$vst3/Tarnwick.vst3/" | LC_ALL=C sort) ||
  fail "the uninstall took the package's bundle or left the rest"

# A per-user uninstall without a home folder to go by removes nothing.
if HOME= "$source/scripts/uninstall" --per-user >/dev/null 2>&1; then
  fail "a per-user uninstall without HOME succeeded"
fi
echo "ok"
