#pragma once
// The program's window as an operator sees it, from outside the process: an X server of the test's
// own (Xvfb, on a display number it picks itself) and a client of it that reads window titles,
// grabs the screen, moves and clicks the pointer and asks a window to close, as a window manager
// would.
#include <QImage>

#include <string>
#include <vector>

#include "app_testing/spawned_program.h"

struct _XDisplay;

namespace app_testing {

class VirtualDisplay {
 public:
  // Xvfb's messages go to outputFile.
  bool Start(int width, int height, const std::string& outputFile);
  const std::string& Name() const { return name_; }  // ":N"
  // What a desktop session on this display gives a program: DISPLAY, a private runtime folder (made
  // here) and a session bus address in it where no bus listens, so that libdbus never forks
  // dbus-launch from the program's threads (docs/threads.md, "gui and app").
  std::vector<std::string> SessionEnvironment(const std::string& runtimeFolder) const;

 private:
  SpawnedProgram xvfb_;
  std::string name_;
};

class XScreen {
 public:
  explicit XScreen(const std::string& display);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;
  bool IsOpen() const { return display_ != nullptr; }

  // The first top-level window whose title (UTF-8) starts with `prefix`; 0 when none.
  unsigned long FindWindow(const std::string& prefix) const;
  // A window's title (UTF-8; empty when it has none or is gone).
  std::string Title(unsigned long window) const;
  // The whole screen (RGB32).
  QImage Grab() const;
  // Places and sizes a window as an operator's dragging would.
  void Place(unsigned long window, int x, int y, int width, int height) const;
  void MoveTo(int x, int y) const;
  void Click(int x, int y) const;
  // Turns the wheel at (x, y) by `notches`: positive down, negative up.
  void Wheel(int x, int y, int notches) const;
  // Asks the window to close (WM_DELETE_WINDOW), as a window manager does for the close button.
  bool Close(unsigned long window) const;

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace app_testing
