#!/usr/bin/env bash
# Builds Qt for Windows (Core, Gui, Widgets, Test, the windows platform plugin and the Windows
# styles, as shared libraries) from Debian's own source of the qt6-base the Linux build uses,
# with the MinGW-w64 toolchain, once per machine, and keeps the source's licence texts with it.
# Prints the folder it is installed in; a second run with the same Qt version, options and
# toolchain finds it in the cache and builds nothing. Runs that need it at the same time wait
# for the one that builds it; a build that was cut short goes on where it stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
Toolchain=$Root/cmake/MinGW-w64.cmake

# The host tools (moc, uic, rcc) are Debian's, so the source is that of the very same version.
DebianVersion=$(dpkg-query -W -f='${Version}' qt6-base-dev)
QtVersion=${DebianVersion%%+*}
QtPaths=$(command -v qtpaths6 || command -v qtpaths)
HostPrefix=$("$QtPaths" --query QT_HOST_PREFIX)
HostLibs=$("$QtPaths" --query QT_HOST_LIBS)

Features=(
  # Not used by the program: no OpenGL, D-Bus, ICU, SQL, network or printing.
  opengl dbus icu sql network printsupport concurrent xml zstd vulkan jpeg androiddeployqt
  # Nor by the program or its tests, and each a good part of the build: the FreeType font
  # engine (the program draws through the system's, GDI), image formats, document writers and
  # readers, the MIME database, calendars, undo, and every widget and dialog the program does
  # not show.
  freetype gif movie pdf picture textodfwriter textmarkdownreader textmarkdownwriter
  imageformat_ppm imageformat_xbm systemtrayicon sessionmanager whatsthis
  undocommand undostack undogroup mimetype sharedmemory systemsemaphore
  jalalicalendar hijricalendar islamiccivilcalendar transposeproxymodel
  concatenatetablesproxymodel calendarwidget datetimeedit colordialog fontdialog filedialog
  fscompleter filesystemmodel errormessage progressdialog wizard undoview
  columnview datawidgetmapper treewidget listwidget tablewidget fontcombobox lcdnumber dial
  mdiarea dockwidget toolbox splashscreen keysequenceedit syntaxhighlighter textbrowser
  graphicsview commandlinkbutton
  # (The input dialog stays: the Windows styles include it whatever is configured.)
  # Debian's repacked source drops the wintab headers the tablet support needs.
  tabletevent
  # Without Direct2D the platform plugin still refers to the DirectWrite font database;
  # Qt 6.4 uses the GDI one anyway.
  direct2d directwrite3
  # Every third-party library is Qt's bundled copy.
  system_zlib system_png system_jpeg system_freetype system_harfbuzz system_pcre2
  system_doubleconversion system_libb2 system_textmarkdownreader
)
Options=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH="$HostPrefix" -DQT_HOST_PATH_CMAKE_DIR="$HostLibs/cmake"
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no -DFEATURE_testlib=ON
)
for Feature in "${Features[@]}"; do Options+=("-DFEATURE_$Feature=OFF"); done

Key=$( (printf '%s\n' "$DebianVersion" "${Options[@]}"; cat "$Toolchain") | sha256sum | cut -c1-12)
Cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid
Prefix=$Cache/qt-$QtVersion-windows-$Key
Work=$Cache/qt-$QtVersion-windows-$Key.build
Log=$Work/build.log
Failed() {
  echo "Building Qt for Windows failed: $*; the last lines of $Log:" >&2
  tail -n 60 "$Log" >&2
  exit 1
}

# Debian's source, fetched through source entries of its own, derived from the system's own
# package sources (scripts/source-list.sh), so that the system's apt stays as it is, and
# unpacked into $Work/source.
FetchSource() {
  rm -rf "$Work"
  mkdir -p "$Work/lists/partial" "$Work/apt-cache/archives/partial"
  "$Root/scripts/source-list.sh" "$Work/sources.list.d" >>"$Log" 2>&1 ||
    Failed "deriving source entries from the system's package sources"
  local Apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$Work/sources.list.d" -o "Dir::State::Lists=$Work/lists"
    -o "Dir::Cache=$Work/apt-cache" -o APT::Sandbox::User=root)
  # A source without source packages fails its part of the update; only the fetch decides.
  "${Apt[@]}" update >>"$Log" 2>&1 || true
  (cd "$Work" && "${Apt[@]}" source --download-only "qt6-base=$DebianVersion") >>"$Log" 2>&1 ||
    Failed "apt-get source qt6-base=$DebianVersion"
  (cd "$Work" && dpkg-source -x qt6-base_*.dsc source) >>"$Log" 2>&1 || Failed "dpkg-source -x"
  touch "$Work/source/.unpacked"
}

# The licence texts of the source, which the program's archive ships beside Qt's libraries:
# Qt's LICENSES folder and those of the third-party libraries bundled in it, in
# $Prefix/licenses (put in place whole; a run that finds it there already leaves it).
CopyLicences() {
  mkdir -p "$Work/licenses"
  cp -r "$Work/source/LICENSES" "$Work/licenses/" || Failed "copying the licence texts"
  (cd "$Work/source" && find src/3rdparty -type f \( -iname '*licen[cs]e*' -o -iname 'copying*' \
    -o -name qt_attribution.json \) -exec cp --parents -t "$Work/licenses" {} +) ||
    Failed "copying the licence texts of the bundled libraries"
  mv -T "$Work/licenses" "$Prefix/licenses" 2>/dev/null || [[ -d $Prefix/licenses ]] ||
    Failed "putting the licence texts in place"
}

# One run builds; any other waits here for it, then finds it built.
mkdir -p "$Cache"
exec 9>"$Prefix.lock"
flock 9

if [[ -f $Prefix/.complete ]]; then
  # A Qt built before the licence texts were kept gets them from its source, fetched into a
  # folder of this run's own.
  if [[ ! -d $Prefix/licenses ]]; then
    Work=$Prefix.licences.$$
    Log=$Work/fetch.log
    FetchSource
    CopyLicences
    rm -rf "$Work"
  fi
  echo "$Prefix"
  exit 0
fi

rm -rf "$Prefix"
# The source of a build that was cut short is kept, and its build goes on.
[[ -f $Work/source/.unpacked ]] || FetchSource

Started=$SECONDS
cmake -S "$Work/source" -B "$Work/build" "${Options[@]}" -DCMAKE_TOOLCHAIN_FILE="$Toolchain" \
  -DCMAKE_INSTALL_PREFIX="$Prefix" >>"$Log" 2>&1 || Failed "configure"
# At a niceness of 10 at least and on two cores: other builds share the machine.
Niceness=$(nice)
nice -n $((Niceness < 10 ? 10 - Niceness : 0)) cmake --build "$Work/build" --parallel 2 \
  >>"$Log" 2>&1 || Failed "build"
cmake --install "$Work/build" --strip >>"$Log" 2>&1 || Failed "install"
CopyLicences
touch "$Prefix/.complete"
rm -rf "$Work"
echo "Built Qt $QtVersion for Windows in $((SECONDS - Started)) s" >&2
echo "$Prefix"
