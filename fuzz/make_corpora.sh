#!/usr/bin/env bash
# Seeds the fuzz corpora with small generated targets.
# Usage: make_corpora.sh MTF_TARGET OUTDIR
# OUTDIR/<harness>/ receives data files, PGM and TIFF images, and whole-run
# inputs (options, arguments, data length, data file, image) built from the
# generator's ground truth; mtf's reports and mtf-measure command lines.
set -euo pipefail
gen=$(realpath "$1")
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Copies image $1 to $2 with zero bytes after its end until its length
# leaves remainder $3 by 3: the stored-image harness reads an input of
# remainder 0 as a TIFF (or camera file), 1 as a PGM, 2 as raw.
stored_seed() {
  cp "$1" "$2"
  while [ $(($(stat -c %s "$2") % 3)) -ne "$3" ]; do printf '\0' >>"$2"; done
}
mkdir -p "$out"/{target_data,pgm_header,tiff_image,run,camera_image,stored_image,report,measure_options}

# name | generator options | standard input, '|' between answers
variants=(
  "sine8|--ppi 50 --compression deflate|a"
  "sine16|--ppi 60 --bits 16 --compression lzw --skew 1.5|ae"
  "turned|--ppi 50 --rotate 90 --compression packbits|b"
  "white|--ppi 50 --min-is-white --tone gamma --noise 0.01|e"
  "bar|--kind bar --ppi 50 --compression deflate|e"
  "barnl|--kind bar --nonlinear --ppi 50 --rotate 180 --compression deflate|a"
  "pgm|--ppi 40 --format pgm|ae"
  "printer|--printer 50 --compression deflate|pe|50"
)
for v in "${variants[@]}"; do
  IFS='|' read -r name opts run_opts <<<"$v" # run_opts keeps its own '|'
  # shellcheck disable=SC2086
  (cd "$work" && "$gen" -o "$name" $opts >/dev/null)
  image=$work/$name.tif
  [ -f "$image" ] || image=$work/$name.pgm
  cp "$work/$name.txt" "$out/target_data/$name.txt"
  case $image in
    *.pgm) cp "$image" "$out/pgm_header/$name.pgm"; stored_seed "$image" "$out/stored_image/$name.pgm" 1 ;;
    *) cp "$image" "$out/tiff_image/$name.tif"; stored_seed "$image" "$out/stored_image/$name.tif" 0 ;;
  esac
  # The arguments after the file names, as the ground truth states them.
  args=$(awk '
    $1 == "corner_ul" || $1 == "corner_ur" || $1 == "corner_ll" { c = c " " $2 " " $3 }
    $1 == "direction" { d = $2 }
    $1 == "rotation_argument" && $2 != "-" { r = " " $2 }
    END { print substr(c, 2) " " d r }' "$work/${name}_truth.txt")
  {
    printf '%s\n%s\n%s\n' "$run_opts" "$args" "$(stat -c %s "$work/$name.txt")"
    cat "$work/$name.txt" "$image"
  } >"$out/run/$name.run"
done
# Short PGM headers the reader must take apart: comments, odd spacing.
printf 'P5\n# comment\n3 2\n255\n\001\002\003\004\005\006' >"$out/pgm_header/comment.pgm"
printf 'P5 2 2 255 \001\002\003\004' >"$out/pgm_header/oneline.pgm"
# Camera images of the PGM target through netpbm: PNG gray (8 bits; 16 bits,
# interlaced, off the multiples of 257 so it stays 16-bit), colour, colour
# with alpha and palette; JPEG gray, colour and progressive colour.
cam=$out/camera_image
pgm=$work/pgm.pgm
pgmtoppm rgb:ff/c0/80 "$pgm" >"$work/colour.ppm" 2>/dev/null
pnmtopng "$pgm" >"$cam/gray8.png" 2>/dev/null
pamdepth 65535 "$pgm" 2>/dev/null | pamfunc -adder=1 2>/dev/null | pnmtopng -interlace >"$cam/gray16.png" 2>/dev/null
pnmtopng -force "$work/colour.ppm" >"$cam/rgb.png" 2>/dev/null
pnmtopng -force -alpha="$pgm" "$work/colour.ppm" >"$cam/rgba.png" 2>/dev/null
pnmtopng "$work/colour.ppm" >"$cam/palette.png" 2>/dev/null
pnmtojpeg -quality=90 "$pgm" >"$cam/gray.jpg" 2>/dev/null
pnmtojpeg "$work/colour.ppm" >"$cam/rgb.jpg" 2>/dev/null
pnmtojpeg -progressive "$work/colour.ppm" >"$cam/progressive.jpg" 2>/dev/null
# The stored-image reader takes camera files, and raw data of any length.
for f in "$cam"/gray8.png "$cam"/gray16.png "$cam"/gray.jpg; do
  stored_seed "$f" "$out/stored_image/$(basename "$f")" 0
done
stored_seed "$pgm" "$out/stored_image/raw" 2
# mtf's reports as the end-to-end tests expect them (dated), one of them as
# a camera run's and one with a line break in its image name.
expected=$(dirname "$0")/../tests/e2e/expected
for f in "$expected"/*.txt; do
  sed 's/^<date>/Mon Jan  4 12:00:00 2027/' "$f" >"$out/report/$(basename "$f")"
done
sed 's/^Scanner resolution.*/Target-to-image scale: 12.5 ()/' "$out/report/sample_ak.txt" >"$out/report/camera.txt"
sed 's/sample\.tif$/new\nline.tif/' "$out/report/sample_ak.txt" >"$out/report/newline.txt"
# mtf-measure command lines, a zero byte after each argument.
opts=$out/measure_options
printf '%s\0' --spec piv -j 4 --average a.tif b.png >"$opts/spec"
printf '%s\0' --corners 1,2,3,4.5,5,6e1 --direction V --rotation -9 --raw 10,20,0 x.raw >"$opts/corners"
printf '%s\0' --options abc --curve 7 --printer=300 --timeout 0 --out o --no-html s.tif >"$opts/letters"
printf '%s\0' --camera 50,120 --options g -j8 --data d.txt c.jpg >"$opts/camera"
printf '%s\0' --spec piv --spec appendix-f --unknown >"$opts/wrong"
