#!/bin/sh
# Draws, from a --data file of hats, the experimental probability against the
# trial number, with the theoretical value for the run's number of friends as
# a line, into a PNG: the chart a class makes from a run.
#   scripts/plot_hats.sh RUN.csv CHART.png FRIENDS
# Needs gnuplot (Debian: gnuplot-nox, installed by scripts/install-deps.sh --tests).
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 RUN.csv CHART.png FRIENDS" >&2
  exit 2
fi
data=$1 chart=$2 friends=$3
# A trial succeeds when every friend gets his own hat back: 1 / n! in theory,
# as the program's screen shows it.
gnuplot <<GNUPLOT
set terminal pngcairo size 800,450
set output '$chart'
set datafile separator ','
set key top right
set xlabel 'trial'
set ylabel 'experimental probability'
set yrange [0:*]
theory = 1.0
do for [k = 1:$friends] { theory = theory / k }
plot '$data' using 1:4 skip 1 with lines title 'hats, $friends friends', \
     theory with lines dashtype 2 title sprintf('1/%d! = %.6f', $friends, theory)
GNUPLOT
