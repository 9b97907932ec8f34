#!/usr/bin/env bash
# Prints the folder of the Linux locales the Windows code-page tests run in (their LOCPATH),
# generating them the first time on a machine into its cache. Wine gives a process the ANSI
# code page of the Linux locale it starts in; generated into a folder of their own, they need
# no change to the system's locales.
set -euo pipefail
Locales=(en_US ru_RU el_GR ja_JP zh_CN)
Key=$( (dpkg-query -W -f='${Version}' locales; echo "${Locales[*]}") | sha256sum | cut -c1-12)
Folder=${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid/locales-$Key
if [[ ! -d $Folder ]]; then
  mkdir -p "$(dirname "$Folder")"
  (
    flock 9
    if [[ ! -d $Folder ]]; then
      rm -rf "$Folder.new"
      mkdir -p "$Folder.new"
      for Locale in "${Locales[@]}"; do
        localedef -i "$Locale" -f UTF-8 "$Folder.new/$Locale.UTF-8" >&2
      done
      mv "$Folder.new" "$Folder"
    fi
  ) 9>"$Folder.lock"
fi
echo "$Folder"
