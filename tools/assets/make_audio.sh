#!/usr/bin/env bash
# Generates the three looped ambient tracks of the web UI into OUT_DIR/audio/:
#   serene.mp3  MP3 256 kbit/s CBR, 44.1 kHz stereo,       ~114 s  (a soft drone)
#   ocean.mp3   MP3 256 kbit/s CBR, 48 kHz joint stereo,   ~71 s   (surf: swelling brown noise)
#   forest.wav  PCM WAV 16-bit, 44.1 kHz stereo,           ~152 s  (leaves and wind)
# sox runs in repeatable mode (-R), so the same script gives the same bytes every build.
# Each track fades in and out over a few seconds, so the loop seam is a soft breath, not a click.
set -euo pipefail

out=${1:?usage: make_audio.sh OUT_DIR}
mkdir -p "$out/audio"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Slow swells: the amplitude rises and falls with a period of `1/speed` seconds.
# sox's tremolo takes at least 0.1 Hz, so longer swells use a synth'd sine as the modulator.

serene() {
  local len=114
  # An open fifth on A with its octave, each voice wavering slowly against the others.
  sox -R -n -r 44100 -c 2 "$tmp/drone.wav" \
    synth $len sine 110 sine 164.81 \
    remix 1,2 1,2 gain -6
  sox -R -n -r 44100 -c 2 "$tmp/shimmer.wav" \
    synth $len sine 220.4 sine 329.2 \
    remix 1,2 1,2 tremolo 0.13 70 gain -14
  sox -R -n -r 44100 -c 2 "$tmp/air.wav" \
    synth $len pinknoise lowpass 900 lowpass 900 tremolo 0.1 60 gain -24
  sox -R -m "$tmp/drone.wav" "$tmp/shimmer.wav" "$tmp/air.wav" "$tmp/serene.wav" \
    tremolo 0.1 25 reverb 60 50 100 fade q 4 $len 4 gain -n -7
  lame --quiet -b 256 --cbr -m s "$tmp/serene.wav" "$out/audio/serene.mp3"
}

ocean() {
  local len=71.2
  # Surf: deep brown noise whose level swells like waves, with a brighter wash on top.
  sox -R -n -r 48000 -c 2 "$tmp/surf.wav" \
    synth $len brownnoise lowpass 500 tremolo 0.1 85 gain -3
  sox -R -n -r 48000 -c 2 "$tmp/wash.wav" \
    synth $len pinknoise bandpass 1500 1.2q tremolo 0.1 95 gain -20
  sox -R -m "$tmp/surf.wav" "$tmp/wash.wav" "$tmp/ocean.wav" \
    fade q 3 $len 3 gain -n -6
  lame --quiet -b 256 --cbr -m j "$tmp/ocean.wav" "$out/audio/ocean.mp3"
}

forest() {
  local len=151.56
  # Rustling leaves (pink noise in the upper mids), a low wind, both swelling at their own pace.
  sox -R -n -r 44100 -c 2 "$tmp/leaves.wav" \
    synth $len pinknoise gain -10 highpass 1800 lowpass 6000 tremolo 0.17 60
  sox -R -n -r 44100 -c 2 "$tmp/wind.wav" \
    synth $len brownnoise lowpass 350 tremolo 0.1 70 gain -4
  sox -R -m "$tmp/leaves.wav" "$tmp/wind.wav" -b 16 "$out/audio/forest.wav" \
    fade q 4 $len 4 gain -n -8
}

serene &
ocean &
forest &
fail=0
for _ in 1 2 3; do wait -n || fail=1; done
exit $fail
