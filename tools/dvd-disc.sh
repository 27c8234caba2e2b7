#!/usr/bin/env bash
# Makes the DVD-Video test disc into FOLDER, as a user's disc is made: ffmpeg encodes the titles
# (-target pal-dvd), spumux adds a subtitle stream, dvdauthor authors the VIDEO_TS folder and
# genisoimage packs it into a disc image. lsdvd, an independent reader, lists what it sees.
#   tools/dvd-disc.sh FOLDER
# writes FOLDER/disc/VIDEO_TS/..., FOLDER/disc.iso and FOLDER/disc.lsdvd.xml. Does nothing when
# FOLDER already holds the disc this version of the script makes.
#
# The disc (PAL, 7.2 s):
#   title 1: 16:9, chapters at 0 and 1.2 s; audio English AC-3 stereo (440 Hz) and German
#            AC-3 mono (880 Hz); English subtitles: a white box (260..459, 440..499 of the
#            720 x 576 frame, a black border inside) from 0.2 s to 2.2 s.
#   title 2: 4:3, chapters at 0, 1.2, 2.4 and 3.6 s; audio French MPEG stereo (660 Hz).
# Chapter k of the disc (0..5) has its own colour (Cb, Cr at 60 degrees apart on the colour
# wheel, k x 60 degrees) and its brightness rises with the frame: Y = 40 + 5 x (frame within
# the chapter), 30 frames a chapter, so a pixel tells the chapter and the frame shown.
set -euo pipefail
out=${1:?usage: tools/dvd-disc.sh FOLDER}
stamp=$(sha1sum "${BASH_SOURCE[0]}" | cut -c1-40)
if [ -e "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
    exit 0
fi
for tool in ffmpeg spumux dvdauthor genisoimage lsdvd; do
    command -v "$tool" >/dev/null || { echo "dvd-disc: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/work"
cd "$out/work"

# chapter_picture FIRST SECONDS: the test picture of chapters FIRST.. over SECONDS.
chapter_picture() {
    local k="($1+trunc(N/30))"
    echo "color=c=black:s=720x576:r=25:d=$2,format=yuv420p,geq=lum='40+5*mod(N,30)':cb='128+60*cos(PI/3*$k)':cr='128+60*sin(PI/3*$k)'"
}
tone() { echo "sine=frequency=$1:sample_rate=48000:duration=$2"; }
encode=(-target pal-dvd -b:v 1500k -sc_threshold 1000000000)

ffmpeg -v error -y -f lavfi -i "$(chapter_picture 0 2.4)" -f lavfi -i "$(tone 440 2.4)" \
    -f lavfi -i "$(tone 880 2.4)" -map 0:v -map 1:a -map 2:a "${encode[@]}" -aspect 16:9 \
    -ac:a:0 2 -ac:a:1 1 title1.mpg
ffmpeg -v error -y -f lavfi -i "$(chapter_picture 2 4.8)" -f lavfi -i "$(tone 660 4.8)" \
    -map 0:v -map 1:a "${encode[@]}" -aspect 4:3 -c:a mp2 -b:a 192k -ac 2 title2.mpg

/usr/bin/convert -size 720x576 xc:none -fill white -draw 'rectangle 260,440 459,499' \
    -fill black -draw 'rectangle 270,450 449,489' PNG32:subtitle.png
cat >subtitles.xml <<'XML'
<subpictures format="PAL">
  <stream>
    <spu start="00:00:00.20" end="00:00:02.20" image="subtitle.png"/>
  </stream>
</subpictures>
XML
spumux -s 0 subtitles.xml <title1.mpg >title1-subtitled.mpg 2>spumux.log

cat >disc.xml <<'XML'
<dvdauthor dest="../disc">
  <vmgm/>
  <titleset>
    <titles>
      <video format="pal" aspect="16:9" widescreen="nopanscan"/>
      <audio lang="en"/>
      <audio lang="de"/>
      <subpicture lang="en"/>
      <pgc>
        <vob file="title1-subtitled.mpg" chapters="0,1.2"/>
      </pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3"/>
      <audio lang="fr"/>
      <pgc>
        <vob file="title2.mpg" chapters="0,1.2,2.4,3.6"/>
      </pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x disc.xml >dvdauthor.log 2>&1
cd ..
genisoimage -quiet -dvd-video -V QARNVOD_TEST -o disc.iso disc
# lsdvd's banner about a missing CSS library comes before the listing.
lsdvd -x -Ox disc 2>/dev/null | sed -n '/^<?xml/,$p' >disc.lsdvd.xml
rm -rf work
echo "$stamp" >stamp
