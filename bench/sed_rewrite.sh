#!/bin/sh
# What a user would otherwise write: the hour's entry from ZENTOR.INI, and its two limits set in
# HALYX.INI with sed, the file upper-cased on the way, then put in place.
set -eu
hour=$(date +%H)
entry=$(tr -d '\r' <ZENTOR.INI | grep -v '^#' | grep "^$hour" | head -n 1) || exit 0
upper=$(printf '%s' "$entry" | cut -c3)
lower=$(printf '%s' "$entry" | cut -c4)
tr a-z A-Z <HALYX.INI |
    sed -e "s/^MAXMAXFRAME=[^\r]*/MAXMAXFRAME=${upper:-0}/" -e "s/^MINMAXFRAME=[^\r]*/MINMAXFRAME=${lower:-0}/" >ZENTOR.SWP
mv ZENTOR.SWP HALYX.INI
