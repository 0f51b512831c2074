#!/usr/bin/env bash
# The Debian package of a build tree (scripts/make-deb.sh): its name and control fields, the files it
# lists, the programs unpacked from it started from another folder, lintian and the AppStream validator.
#
# usage: deb_test.sh SOURCE_DIR BUILD_TREE WORK
set -uo pipefail
root=$1 tree=$2 work=$3
version=$(head -n 1 "$root/VERSION")
rm -rf "$work"
mkdir -p "$work/elsewhere"
passed=0 failed=0
check() {  # check NAME COMMAND...: passes when COMMAND succeeds; prints its output when it fails
  local name=$1
  shift
  if "$@" > "$work/check.log" 2>&1; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    sed 's/^/  /' "$work/check.log"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit
}

# Gzip instead of xz: the same package in a fraction of the time; `make deb` uses xz.
if ! deb=$(DEB_COMPRESSION=gzip "$root/scripts/make-deb.sh" "$tree" "$work" 2> "$work/make-deb.log"); then
  echo "FAIL the package builds"
  sed 's/^/  /' "$work/make-deb.log"
  failed=1
  finish
fi
check "the package builds as kestle2_${version}_amd64.deb" test "$deb" = "$work/kestle2_${version}_amd64.deb"

fields() {
  [[ $(dpkg-deb -f "$deb" Package) == kestle2 && $(dpkg-deb -f "$deb" Version) == "$version" &&
     $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || { dpkg-deb -f "$deb"; return 1; }
  # The run-time dependencies come from the libraries linked: SDL2, libopenmpt, the C++ library.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in libsdl2- libopenmpt0 libstdc++6 libc6; do
    [[ $depends == *"$library"* ]] || { echo "no $library"; return 1; }
  done
}
check "the control file names the package, its version and the libraries the programs link" fields

listed() {
  dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
  local missing=0
  for file in usr/bin/dkestle usr/bin/fskestle usr/bin/kestle-lib usr/bin/kestle-record usr/bin/kestle-forge \
              usr/lib/kestle2/libvktbase.so usr/lib/kestle2/libgamesrvr.so \
              usr/share/kestle2/SYSTEM.VFN usr/share/kestle2/tavrik.fli usr/share/kestle2/kestle.000 \
              usr/share/kestle2/kestle.003 usr/share/kestle2/MIXOLOG.MTM usr/share/kestle2/ZT-KEL.S3M \
              usr/share/applications/kestle2.desktop usr/share/icons/hicolor/32x32/apps/kestle2.png \
              usr/share/man/man1/dkestle.1.gz usr/share/man/man1/fskestle.1.gz usr/share/man/man1/kestle-lib.1.gz \
              usr/share/man/man1/kestle-record.1.gz usr/share/man/man1/kestle-forge.1.gz \
              usr/share/metainfo/org.kestle2.Kestle2.metainfo.xml \
              usr/share/doc/kestle2/copyright usr/share/doc/kestle2/changelog.gz; do
    grep -qx "\./$file" "$work/contents" || { echo "not listed: $file"; missing=1; }
  done
  return $missing
}
check "dpkg-deb -c lists the programs, libraries, data, desktop entry, icon, manual pages and metainfo" listed

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
cd "$work/elsewhere"
check "the unpacked dkestle names the version" \
  bash -c "[[ \"\$('$usr/bin/dkestle' --version)\" == 'dkestle (Kestle/2 Technology Demo) $version' ]]"
check "the unpacked fskestle answers --help" bash -c "'$usr/bin/fskestle' --help | grep -q -- '--data'"
check "the unpacked programs load the package's own libraries" \
  bash -c "ldd '$usr/bin/dkestle' | tee /dev/stderr | grep -qF 'libvktbase.so => $usr/bin/../lib/kestle2/libvktbase.so'"
check "the unpacked kestle-lib lists the unpacked data" \
  bash -c "'$usr/bin/kestle-lib' list '$usr/share/kestle2/kestle.000' | tee /dev/stderr | grep -q '^KESREND.GIF '"
check "the desktop entry starts the packaged program" \
  bash -c "desktop-file-validate '$usr/share/applications/kestle2.desktop' &&
           grep -qx 'Exec=/usr/bin/dkestle' '$usr/share/applications/kestle2.desktop'"
check "appstreamcli validates the metainfo" appstreamcli validate --no-net "$usr/share/metainfo/org.kestle2.Kestle2.metainfo.xml"
check "lintian finds no errors" lintian --fail-on error --no-tag-display-limit "$deb"
finish
