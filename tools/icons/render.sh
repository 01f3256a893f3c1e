#!/bin/sh
# Renders the logo and the UI's picture placeholders into the files the build ships:
# the web UI's favicons and images, and the host's bundle icons. Needs ImageMagick and Node.
# Run from anywhere; the results are committed, so this runs only after the drawings change.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
favicon="$root/ui/public/favicon"
images="$root/ui/public/images"
bundle="$root/host/icons"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render <svg> <size> <out.png>: draws at four times the resolution, then scales down.
render() {
  convert -background none -density $((96 * 4 * $2 / 512 + 1)) "$1" -resize "$2x$2" \
    -define png:exclude-chunks=date,time -strip "PNG32:$3"
}

mkdir -p "$favicon" "$images" "$bundle"
for size in 16 24 32 48 64 128 150 180 192 256 512; do
  render "$here/logo.svg" "$size" "$work/logo-$size.png"
done

cp "$work/logo-16.png" "$favicon/favicon-16x16.png"
cp "$work/logo-32.png" "$favicon/favicon-32x32.png"
cp "$work/logo-150.png" "$favicon/mstile-150x150.png"
cp "$work/logo-180.png" "$favicon/apple-touch-icon.png"
cp "$work/logo-192.png" "$favicon/android-chrome-192x192.png"
cp "$work/logo-512.png" "$favicon/android-chrome-512x512.png"
convert "$work/logo-16.png" "$work/logo-32.png" "$work/logo-48.png" "$favicon/favicon.ico"

cp "$work/logo-32.png" "$bundle/32x32.png"
cp "$work/logo-128.png" "$bundle/128x128.png"
cp "$work/logo-256.png" "$bundle/128x128@2x.png"
convert "$work/logo-16.png" "$work/logo-24.png" "$work/logo-32.png" "$work/logo-48.png" \
  "$work/logo-64.png" "$work/logo-128.png" "$work/logo-256.png" "$bundle/icon.ico"
node "$here/pack-icns.mjs" "$bundle/icon.icns" "$work/logo-128.png" "$work/logo-256.png" "$work/logo-512.png"

render "$here/loading.svg" 256 "$images/loading.png"
convert -density 96 "$here/corrupted-file.svg" -strip -quality 85 "$images/corrupted-file.jpg"
