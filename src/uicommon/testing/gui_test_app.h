#pragma once
// One offscreen QGuiApplication for a test program, made by the first call and kept to the end.
class QGuiApplication;

namespace testing_support {

QGuiApplication& EnsureGuiApplication();

// Runs the GUI thread's queued calls until pred holds or the bound passes; false on time-out.
template <class Pred>
bool ProcessEventsUntil(Pred pred, int timeoutMs = 20000);

}  // namespace testing_support

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace testing_support {

template <class Pred>
bool ProcessEventsUntil(Pred pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace testing_support
