#!/usr/bin/env bash
# Writes into the folder given (a Dir::Etc::SourceParts for apt) the source-package entries of
# the system's own package sources: every entry of /etc/apt/sources.list and of the .list and
# .sources files in /etc/apt/sources.list.d that gives binary packages, with the same address,
# suites, components, keys and options, as the source type. apt-get given only this folder
# then fetches sources from whatever mirror the machine installs from, and the system's own
# lists stay as they are. Fails when the system has no such entry.
set -euo pipefail
Out=$1
Etc=${APT_ETC:-/etc/apt}
mkdir -p "$Out"

Found=0
# One-line form: "deb [options] address suite components...".
OneLine() {  # file, output file
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1" >"$2"
  [[ -s $2 ]] && Found=1 || rm -f "$2"
}
# deb822 form: stanzas whose Types name deb become deb-src; other fields are kept as they are,
# so is Enabled, which apt itself honours.
Stanzas() {  # file, output file
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       {
         Lines = split($0, Line, "\n"); Kept = ""; Binary = 0
         for (I = 1; I <= Lines; I++) {
           if (Line[I] ~ /^[Tt]ypes:/) {
             Binary = Line[I] ~ /[: \t]deb([ \t]|$)/
             Line[I] = "Types: deb-src"
           }
           Kept = Kept (I > 1 ? "\n" : "") Line[I]
         }
         if (Binary) print Kept
       }' "$1" >"$2"
  [[ -s $2 ]] && Found=1 || rm -f "$2"
}

[[ -f $Etc/sources.list ]] && OneLine "$Etc/sources.list" "$Out/system.list"
shopt -s nullglob
for File in "$Etc"/sources.list.d/*.list; do
  OneLine "$File" "$Out/$(basename "$File")"
done
for File in "$Etc"/sources.list.d/*.sources; do
  Stanzas "$File" "$Out/$(basename "$File")"
done
((Found)) || { echo "source-list.sh: no package source in $Etc gives binary packages" >&2; exit 1; }
