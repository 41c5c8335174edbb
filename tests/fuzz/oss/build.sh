#!/bin/bash -eu
# Builds the fuzz targets of tests/fuzz for a continuous-fuzzing service, with the flags it
# gives ($CC, $CXX, $CFLAGS, $CXXFLAGS; the engine in $LIB_FUZZING_ENGINE), and puts into
# $OUT each target, its seeds as <target>_seed_corpus.zip, its .options and .dict files,
# and what the targets read at run time: the examples and the font bitmap (in
# zavik-fuzz-data/), the Qt libraries that are not part of the runner's base system (in
# lib/, found through the targets' run path) and Qt's offscreen platform plugin (qt.conf).
#
# The repository is $SRC/zavik, or $SRC itself when that is the repository. To check it by
# hand with the local clang and libFuzzer:
#   CC=clang CXX=clang++ CFLAGS="-fsanitize=address,fuzzer-no-link" \
#   CXXFLAGS="-fsanitize=address,fuzzer-no-link" LIB_FUZZING_ENGINE=-fsanitize=fuzzer \
#   SRC=/path/to/repository OUT=/tmp/oss-out tests/fuzz/oss/build.sh

if [ -f "$SRC/zavik/CMakeLists.txt" ]; then
  repo=$SRC/zavik
else
  repo=$SRC
fi
fuzz=$repo/tests/fuzz
build=$OUT/.zavik-build
data=$OUT/zavik-fuzz-data
jobs=$(nproc)

# The targets are the zavik_fuzz_target(...) lines of tests/fuzz/CMakeLists.txt.
mapfile -t targets < <(sed -n 's/^zavik_fuzz_target(\([a-z_]*\).*/\1/p' "$fuzz/CMakeLists.txt")

# The fuzz targets' sources and the tests' support are built with the service's flags
# (they include its coverage instrumentation); warnings stay warnings, as its compiler may
# be newer than the project's. The targets' run path is an old-style one (DT_RPATH), which
# also serves the libraries' own dependencies and the plugin Qt opens.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVIK_WERROR=OFF -DZAVIK_FUZZERS=ON \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$CXXFLAGS -Wl,--disable-new-dtags" -DCMAKE_SHARED_LINKER_FLAGS="$CXXFLAGS" \
  -DCMAKE_BUILD_RPATH='$ORIGIN/lib' -DZAVIK_FUZZING_ENGINE="$LIB_FUZZING_ENGINE"
cmake --build "$build" -j "$jobs" --target font_bitmap examples $(printf 'fuzz_%s ' "${targets[@]}")

mkdir -p "$data/examples" "$OUT/lib/qt6/plugins/platforms"
cp "$build/zavik.bmp" "$data/"
cp "$build"/examples/*.bin "$data/examples/"

for target in "${targets[@]}"; do
  cp "$build/tests/fuzz/fuzz_$target" "$OUT/$target"
  # The seeds: those in the repository and those the build wrote or assembled.
  seeds=$(mktemp -d "$OUT/.seeds-XXXXXX")
  for dir in "$fuzz/seeds/$target" "$build/fuzz/seeds/$target"; do
    if [ -d "$dir" ]; then
      find "$dir" -type f ! -name '*.asm' ! -name '*.md' -exec cp {} "$seeds/" \;
    fi
  done
  rm -f "$OUT/${target}_seed_corpus.zip"
  if [ -n "$(ls -A "$seeds")" ]; then
    (cd "$seeds" && zip -q -r "$OUT/${target}_seed_corpus.zip" .)
  fi
  rm -rf "$seeds"
  for extra in "$fuzz/$target.options" "$fuzz/$target.dict"; do
    if [ -f "$extra" ]; then cp "$extra" "$OUT/"; fi
  done
done

# The shared libraries the runner's base image lacks (Qt and what it needs beyond the C
# library), beside the targets; and the platform plugin the targets start Qt with.
base_libs='^(libc|libm|libdl|libpthread|librt|libgcc_s|libstdc\+\+|ld-linux.*)\.so'
ldd "$OUT/${targets[0]}" | awk '$3 ~ /^\// {print $3}' | while read -r lib; do
  if ! basename "$lib" | grep -Eq "$base_libs"; then cp -L "$lib" "$OUT/lib/"; fi
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
cp -L "$plugins/platforms/libqoffscreen.so" "$OUT/lib/qt6/plugins/platforms/"
ldd "$plugins/platforms/libqoffscreen.so" | awk '$3 ~ /^\// {print $3}' | while read -r lib; do
  if ! basename "$lib" | grep -Eq "$base_libs"; then cp -L "$lib" "$OUT/lib/"; fi
done
printf '[Paths]\nPlugins = lib/qt6/plugins\n' > "$OUT/qt.conf"

rm -rf "$build"
