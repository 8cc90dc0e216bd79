#!/bin/sh
# Builds the source tests with ThreadSanitizer in build-tsan/ and runs the drawing and
# threading tests of the model, the canvas and its editors, text editing and the clipboard under it (Qt's own libraries are suppressed, see
# tests/tsan-suppressions.txt). Usage: scripts/run-tsan-tests.sh [gtest filter]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-'ElementDrawing*:StyledObject*:DWLRUTable*:Element*:Sheet*:ImageStore*:*Thread*:*Render*:Overview*:ComicView*:TextEditing*:CompoundEditor*:Clipboard*:ComicImageView*:PanelEditor*:MultiEditor*:ShapeText*:Balloon*'}
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build "$root/build-tsan" -j8 --target SourceTests
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan-suppressions.txt" \
  "$root/build-tsan/tests/SourceTests" --gtest_filter="$filter"
