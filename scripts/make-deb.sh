#!/usr/bin/env bash
# Builds the Debian package of a built tree: installs it under /usr into a staging folder, puts there what
# Debian asks of every package (compressed manual pages, stripped programs, copyright and changelog), takes
# the run-time dependencies from the libraries the programs actually link (dpkg-shlibdeps) and writes
# OUT/kestle2_VERSION_ARCH.deb, VERSION from the file VERSION. Prints the package's path.
#
# usage: scripts/make-deb.sh BUILD_TREE OUT
#   BUILD_TREE: a configured and built tree whose forged data is there (make data, or the test build's
#   forge); OUT: where the package lands. DEB_COMPRESSION (xz by default) is dpkg-deb's -Z.
set -euo pipefail
tree=$(realpath "$1")
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(head -n 1 "$root/VERSION")
arch=$(dpkg --print-architecture)
package="$out/kestle2_${version}_${arch}.deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestle2-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/debian/kestle2"
if ! DESTDIR="$stage" cmake --install "$tree" --prefix /usr > "$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  exit 1
fi

# As Debian ships them: manual pages compressed, programs and libraries without symbols, files 644,
# programs and folders 755.
gzip -9n "$stage"/usr/share/man/man1/*.1
for program in "$stage"/usr/bin/*; do
  strip --remove-section=.comment --remove-section=.note "$program"
done
for library in "$stage"/usr/lib/kestle2/*.so; do
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$library"
done
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/usr/bin/*

# The changelog of this version, dated by the last commit (or SOURCE_DATE_EPOCH), so that the same sources
# make the same package.
when=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
maintainer=$(sed -n 's/^Maintainer: //p' "$root/packaging/debian/control")
cp "$root/packaging/debian/control" "$work/debian/control"
cat > "$work/debian/changelog" <<EOF
kestle2 ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(LC_ALL=C date -u -R -d "@$when")
EOF
docs="$stage/usr/share/doc/kestle2"
mkdir -p "$docs"
install -m 644 "$root/packaging/debian/copyright" "$docs/copyright"
gzip -9n < "$work/debian/changelog" > "$docs/changelog.gz"
chmod 644 "$docs/changelog.gz"

# The run-time dependencies: the shared libraries the programs and the two private libraries link, found
# through their run path ($ORIGIN/../lib/kestle2 for the private ones, which the package holds).
mkdir -p "$stage/DEBIAN"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/kestle2.substvars debian/kestle2/usr/bin/* debian/kestle2/usr/lib/kestle2/*.so
  dpkg-gencontrol -pkestle2 -Pdebian/kestle2 -Tdebian/kestle2.substvars
)
(cd "$stage" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) \
  > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/md5sums"

mkdir -p "$out"
SOURCE_DATE_EPOCH=$when dpkg-deb --root-owner-group -Z"${DEB_COMPRESSION:-xz}" --build "$stage" "$package" > /dev/null
echo "$package"
