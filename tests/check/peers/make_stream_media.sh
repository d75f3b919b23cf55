#!/bin/sh
# Small streams for the probe tests and benchmarks: a 640x360 picture with sound, sound alone,
# and the same picture cut into an HLS playlist. Usage: make_stream_media.sh OUTPUT_DIR
set -eu
out="$1"
mkdir -p "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine -t 10 \
   -c:v libx264 -preset veryfast -b:v 150k -pix_fmt yuv420p -g 25 -c:a aac -b:a 32k -f mpegts "$out/valid.ts"
ff -f lavfi -i sine -t 10 -c:a aac -b:a 32k -f mpegts "$out/audio.ts"
ff -i "$out/valid.ts" -c copy -f hls -hls_time 2 -hls_list_size 0 \
   -hls_segment_filename "$out/hls%d.ts" "$out/hls.m3u8"
