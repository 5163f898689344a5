#!/usr/bin/env bash
# debian_source.sh PACKAGE VERSION DIR: unpacks Debian's source package
# PACKAGE at exactly VERSION, with Debian's patches applied, into
# DIR/PACKAGE-VERSION (nothing is done when it is there already). apt-get
# checks the files against the archive's signed index; it needs a deb-src
# entry for the archive, which scripts/setup.sh adds.
set -euo pipefail
package=$1
version=$2
dir=$3
dest=$dir/$package-$version
[ -d "$dest" ] && exit 0

mkdir -p "$dir"
work=$(mktemp -d "$dir/.fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! apt-get source --only-source -q "$package=$version" >fetch.log 2>&1; then
  cat fetch.log >&2
  echo "debian_source.sh: cannot fetch the source of $package $version; the Windows build" \
    "needs deb-src entries for the Debian archive (scripts/setup.sh adds them)" >&2
  exit 1
fi
dsc=("${package}"_*.dsc)
fetched=$(sed -n 's/^Version: //p' "${dsc[0]}")
if [ "$fetched" != "$version" ]; then
  echo "debian_source.sh: fetched $package $fetched, not $version" >&2
  exit 1
fi
tree=$(find . -mindepth 1 -maxdepth 1 -type d)
if [ "$(wc -l <<<"$tree")" != 1 ] || [ ! -f "$tree/debian/changelog" ]; then
  echo "debian_source.sh: $package $version unpacked into no single source tree" >&2
  exit 1
fi
mv "$tree" "$dest"
