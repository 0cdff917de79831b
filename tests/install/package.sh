#!/usr/bin/env bash
# The Debian package as CPack makes it from the build: its fields, a dependency line that names
# exactly the packages of the libraries the binaries need (the C++ runtime is linked in), exactly
# the installed files under /usr with root's ownership and fixed modes; and dpkg, in a fresh root
# of its own whose database holds only this machine's entries for those packages, installs it
# without forcing anything and removes it leaving nothing behind.
#   package.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

said=$(cpack --config "$build/CPackConfig.cmake" -B "$work/package" 2>&1) || fail "cpack: $said"
deb=$work/package/tarnwick_1.0.0_amd64.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
for pair in Package=tarnwick Version=1.0.0 Architecture=amd64 Section=sound Priority=optional; do
  [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "${pair%%=*} is \"$(field "${pair%%=*}")\""
done
[[ "$(field Maintainer)" =~ ^Quillfen\ \<.+@.+\>$ ]] || fail "Maintainer is \"$(field Maintainer)\""
description=$(field Description)
[ "$(head -1 <<<"$description")" = "two-band distortion effect as VST3 and LV2 plug-ins" ] ||
  fail "the description's summary is \"$(head -1 <<<"$description")\""
long=$(tail -n +2 <<<"$description")
[ "$(wc -l <<<"$long")" -gt 2 ] || fail "the description has no long text"
! grep -vqE '^ .{1,79}$' <<<"$long" || fail "the long description has lines Debian does not take: $long"

# The libraries the shipped binaries need, by the package that holds each on this machine.
binaries=("$build/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so" "$build/Tarnwick.lv2/Tarnwick.so"
  "$build/Tarnwick.lv2/TarnwickUI.so")
needed=$(for so in "${binaries[@]}"; do readelf -dW "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
grep -q '^libxcb\.so' <<<"$needed" || fail "the binaries need no libxcb: $needed"
! grep -qE '^lib(stdc\+\+|gcc_s)\.so' <<<"$needed" || fail "the binaries need the C++ runtime: $needed"
owners=$(for lib in $needed; do
  dpkg -S "*/x86_64-linux-gnu/$lib" | sed 's/[:,].*//' | head -1
done | sort -u)
dependencies=$(field Depends | tr ',' '\n' | sed 's/^ *//')
names=$(sed 's/ .*//' <<<"$dependencies" | sort -u)
[ "$names" = "$owners" ] || fail "Depends names $(echo $names), the binaries need $(echo $owners)"
! grep -qvE '^[a-z0-9.+-]+ \(>= [^)]+\)$' <<<"$dependencies" || fail "a dependency without its version: $dependencies"

# Exactly the installed files and their folders, owned by root.
folders /usr
expectedListing=$( (
  expected_files | sed 's/^/-rw-r--r-- root\/root ./'
  expected_files | while read -r f; do
    d=$(dirname "$f")
    while [ "$d" != / ]; do echo "drwxr-xr-x root/root .$d/"; d=$(dirname "$d"); done
  done
) | LC_ALL=C sort -u)
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | LC_ALL=C sort)
diff <(echo "$listing") <(echo "$expectedListing") || fail "the package's files differ (< package, > expected)"

# dpkg in a fresh root. /sbin holds the programs dpkg looks for before it starts.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
dpkg-query -s $names >"$root/var/lib/dpkg/status"
for p in $(dpkg-query -W -f='${binary:Package}\n' $names); do touch "$root/var/lib/dpkg/info/$p.list"; done
dpkgIn() { PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --log=/dev/null "$@" >/dev/null; }
dpkgIn -i "$deb" || fail "dpkg did not install the package"
diff <(files "$root/usr" | sed 's|^|/usr|') <(expected_files | LC_ALL=C sort) || fail "dpkg installed other files"
dpkgIn -r tarnwick || fail "dpkg did not remove the package"
left=$(tree "$root" | grep -v '^/var\(/lib\(/dpkg\(/.*\)\?\)\?\)\?$' || true)
[ -z "$left" ] || fail "the removal left: $left"
echo "ok"
