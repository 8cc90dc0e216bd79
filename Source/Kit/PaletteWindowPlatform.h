// Where the kit's floating palettes can live. They are frameless tool windows placed at global
// screen positions next to the control that opened them, which X11 allows and Wayland does not
// (nor, without a compositor there, their translucency). So the application asks for the X11
// platform (XWayland on a Wayland desktop) unless the user chose one.
#pragma once

namespace Kit {

// Before the application object is made: chooses "xcb" when neither QT_QPA_PLATFORM nor a
// "-platform" argument names a platform and an X display is there to use.
void preferX11Platform(int argc, char** argv);

// Whether the running platform places frameless windows where they are asked to be (X11, and
// the headless platform of the tests); Wayland does not, so pictures that should float at the
// pointer take another way there.
bool canPlaceWindows();

} // namespace Kit
