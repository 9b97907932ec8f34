// Asks an X11 window to close the way a window manager's close button does, by sending it
// WM_DELETE_WINDOW, so that a program under test ends through its normal path. xdotool of
// Debian 12 can only destroy or kill a window, and the test display runs no window manager.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int ArgCount, char** Args) {
  if (ArgCount != 2) {
    std::fprintf(stderr, "usage: %s WINDOW-ID\n", Args[0]);
    return 2;
  }
  Display* Connection = XOpenDisplay(nullptr);
  if (!Connection) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window Target = std::strtoul(Args[1], nullptr, 0);
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Target;
  Event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  const Status Sent = XSendEvent(Connection, Target, False, NoEventMask, &Event);
  XCloseDisplay(Connection);
  return Sent ? 0 : 1;
}
