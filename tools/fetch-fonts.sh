#!/usr/bin/env bash
# Fetches the embedded fonts into resources/fonts and renames them to the file names the font
# catalogues use. The Barlow cuts come from the npm packages of the Google Fonts family (SIL Open
# Font License 1.1); the symbol face is DejaVu Sans from Debian's fonts-dejavu-core.
# The results are committed; run this only to refresh them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/resources/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"

version="0.4.1"
cd "$work"
npm pack --silent "@expo-google-fonts/barlow@$version" "@expo-google-fonts/barlow-condensed@$version" >/dev/null

mkdir barlow condensed
tar xzf "expo-google-fonts-barlow-$version.tgz" -C barlow
tar xzf "expo-google-fonts-barlow-condensed-$version.tgz" -C condensed

cp barlow/package/400Regular/Barlow_400Regular.ttf   "$dest/Barlow-Regular.ttf"
cp barlow/package/600SemiBold/Barlow_600SemiBold.ttf "$dest/Barlow-SemiBold.ttf"
cp barlow/package/700Bold/Barlow_700Bold.ttf         "$dest/Barlow-Bold.ttf"
cp condensed/package/400Regular/BarlowCondensed_400Regular.ttf   "$dest/BarlowCondensed-Regular.ttf"
cp condensed/package/600SemiBold/BarlowCondensed_600SemiBold.ttf "$dest/BarlowCondensed-SemiBold.ttf"
cp condensed/package/700Bold/BarlowCondensed_700Bold.ttf         "$dest/BarlowCondensed-Bold.ttf"
cp condensed/package/900Black/BarlowCondensed_900Black.ttf       "$dest/BarlowCondensed-Black.ttf"
cp barlow/package/LICENSE_FONT "$dest/Barlow-OFL.txt"

dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$dejavu" ] || { echo "fonts-dejavu-core is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }
cp "$dejavu" "$dest/DejaVuSans.ttf"
cp /usr/share/doc/fonts-dejavu-core/copyright "$dest/DejaVuSans-LICENSE.txt"

ls -l "$dest"
