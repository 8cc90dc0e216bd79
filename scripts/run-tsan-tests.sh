#!/bin/sh
# Builds the tests with ThreadSanitizer in build-tsan/ and runs under it the drawing and
# threading tests of the model, the canvas and its editors, text editing and the clipboard, the
# pictures the kit's grids, the style and theme browsers, the camera panel, the editing canvas
# and the export make off the main thread, and the imaging layer's tests (Qt's own libraries
# are suppressed, see tests/tsan-suppressions.txt).
# Usage: scripts/run-tsan-tests.sh [gtest filter of the source tests [of the platform tests]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-'ElementDrawing*:StyledObject*:DWLRUTable*:Element*:Sheet*:ImageStore*:*Thread*:*Render*:Overview*:ComicView*:TextEditing*:CompoundEditor*:Clipboard*:ComicImageView*:PanelEditor*:MultiEditor*:ShapeText*:Balloon*:IFLayerView*:IFDocument*:GridFixture*:PictureBrowser*:StyleBrowser*:ThemeBrowser*:SheetChooserItem*:CameraFixture*:Export*:FontWell*'}
platformFilter=${2:-'FilterImage*:Filter.*:BuiltInFilters*:RenderControl*:ImageAccumulator*'}
launcher=""
if command -v ccache >/dev/null; then launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build "$root/build-tsan" -j"${TSAN_BUILD_JOBS:-6}" --target SourceTests PlatformTests
export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan-suppressions.txt"
"$root/build-tsan/tests/PlatformTests" --gtest_filter="$platformFilter"
"$root/build-tsan/tests/SourceTests" --gtest_filter="$filter"
