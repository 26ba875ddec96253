/*
 * Runs a private X server and acts on it as an ordinary client. VirtualDisplay starts Xvfb and
 * learns the display's name from its output; that name opens an XScreen, which keeps one
 * connection for its lifetime. Through it windows are found by title, the root window is copied
 * into a picture and pointer input is faked with XTest. Methods that change something end in
 * XSync, so the server has processed their requests on return. Without a connection they do
 * nothing or return an empty value.
 */
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "base_testing/wait_until.h"

namespace app_testing {

bool VirtualDisplay::Start(int width, int height, const std::string& outputFile) {
  // -displayfd: Xvfb takes the first free display number and prints it once it accepts clients.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Descriptor 1 is the output file, so the display number can be read back from there. With
  // -noreset the server keeps its state when its last client disconnects.
  if (!xvfb_.Start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-ac", "-noreset"},
                   outputFile))
    return false;
  // The number stands alone on its line; Xvfb's warnings may come before it.
  auto number = [&] {
    std::istringstream lines(xvfb_.Output());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) name_ = ":" + line;
    return !name_.empty();
  };
  testing_support::WaitUntil(number, std::chrono::seconds(60), std::chrono::milliseconds(20));
  return !name_.empty();
}

std::vector<std::string> VirtualDisplay::SessionEnvironment(const std::string& runtimeFolder) const {
  std::filesystem::create_directories(runtimeFolder);
  // The XDG base directory specification wants this folder open to its owner only (mode 0700).
  std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
  return {"DISPLAY=" + name_, "XDG_RUNTIME_DIR=" + runtimeFolder,
          "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtimeFolder + "/bus"};
}

XScreen::XScreen(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

XScreen::~XScreen() {
  if (display_) XCloseDisplay(display_);
}

std::string XScreen::Title(unsigned long window) const {
  if (!display_) return {};
  const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is in 32-bit units, so 1024 reads at most 4096 bytes of title. A property of
  // another type than UTF8_STRING yields a count of 0 and thus an empty title.
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return title;
}

unsigned long XScreen::FindWindow(const std::string& prefix) const {
  if (!display_) return 0;
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  // XQueryTree lists children in stacking order, bottom first, so the lowest of several matches
  // wins. Windows that are not viewable are passed over: a title alone does not make a window
  // found.
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (Title(children[i]).rfind(prefix, 0) == 0) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

QImage XScreen::Grab() const {
  if (!display_) return {};
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                            ZPixmap);
  if (!image) return {};
  // Rows are copied one by one because the two pictures may pad their lines differently; a
  // 1600-pixel row takes 6400 bytes.
  QImage out(attributes.width, attributes.height, QImage::Format_RGB32);
  // A 24-bit screen keeps 32-bit pixels in the server's byte order, which is ours on loopback.
  for (int y = 0; y < attributes.height; ++y)
    std::memcpy(out.scanLine(y), image->data + size_t(y) * size_t(image->bytes_per_line),
                size_t(attributes.width) * 4);
  XDestroyImage(image);
  return out;
}

void XScreen::Place(unsigned long window, int x, int y, int width, int height) const {
  if (!display_ || !window) return;
  XMoveResizeWindow(display_, window, x, y, unsigned(width), unsigned(height));
  XSync(display_, False);
}

void XScreen::MoveTo(int x, int y) const {
  if (!display_) return;
  // Screen -1 means the one the pointer is on; CurrentTime is 0, which here means no delay.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void XScreen::Click(int x, int y) const {
  if (!display_) return;
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  // A button event carries no position and lands where the pointer is, hence the motion first.
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void XScreen::Wheel(int x, int y, int notches) const {
  if (!display_) return;
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  // X reports the wheel as buttons 4 (up) and 5 (down).
  const unsigned button = notches < 0 ? 4 : 5;
  // -3 gives three presses and releases of button 4; 0 only moves the pointer.
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }
  XSync(display_, False);
}

bool XScreen::Close(unsigned long window) const {
  if (!display_ || !window) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. True means only
  // that it was sent: the program closes in its own time, so callers wait for its exit separately.
  const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
  XSync(display_, False);
  return sent;
}

}  // namespace app_testing
