#pragma once
// Shared set-up of the QML benchmarks: an offscreen application and waits for a swapped frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGuiApplication;
class QObject;
class QQmlEngine;
class QQuickWindow;

namespace benchmark {
class State;
}

namespace bench {

// The program's application on the offscreen platform with the Basic controls style; the first
// call creates it.
QGuiApplication& OffscreenApp(const char* program_name);

// Creates qml's root item with the engine, importing from qrc:/qt/qml, and parents it to the window's
// content. Null, with the benchmark skipped with the component's errors, when the root is not an item.
std::unique_ptr<QObject> CreateInWindow(benchmark::State& state, QQmlEngine& engine, const char* qml,
                                        QQuickWindow& window);

// Shows the window and spins the event loop until it swapped its first frame (at most 10 s).
bool ShowToFrameSwapped(QQuickWindow& window);

// QML of the main window's area (desktop.gui's ApplicationWindowArea in a StackView with the id
// `stack`) under a root Item whose first lines are `root_head` (its size and functions); the area's
// property `viewport` is the grid's scrolling viewport.
std::string MainWindowAreaQml(const std::string& root_head);

// Sizes the window, creates qml's root in it (CreateInWindow) and shows it up to its first frame
// swapped. Null, with the benchmark skipped, when either fails.
std::unique_ptr<QObject> ShowInWindow(benchmark::State& state, QQmlEngine& engine, const char* qml,
                                      QQuickWindow& window, int width, int height);

// Runs change and asks the window for a frame, then spins the event loop until the window swapped
// a frame (at most 10 s).
bool UpdateToFrameSwapped(QQuickWindow& window, const std::function<void()>& change);

// UpdateToFrameSwapped with invoking call on root (when both are given) as the change.
bool CallToFrameSwapped(QQuickWindow& window, QObject* root, const char* call);

// Runs change and asks every window for a frame, then spins the event loop until each window swapped
// a frame (at most 10 s in all).
bool UpdateAllToFrameSwapped(const std::vector<QQuickWindow*>& windows, const std::function<void()>& change);

}  // namespace bench
