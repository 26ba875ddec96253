/*
 * Puts a process-wide Qt message handler in front of the earlier one and finds the active recorder
 * through global pointers. The constructor claims the global slot before it installs the handler;
 * the destructor puts the earlier handler back before it clears the slot.
 */
#include "message_recorder.h"

#include <QtCore/QThread>

#include <atomic>

namespace orvqmltest {
namespace {

std::atomic<MessageRecorder*> g_recorder{nullptr};
std::atomic<QThread*> g_recorderThread{nullptr};
QtMessageHandler g_previous = nullptr;

}  // namespace

MessageRecorder::MessageRecorder(QObject* parent) : QObject(parent) {
  MessageRecorder* expected = nullptr;
  if (!g_recorder.compare_exchange_strong(expected, this)) {
    qWarning("MessageRecorder: another recorder is active");
    return;
  }
  g_recorderThread = thread();
  installed_ = true;
  g_previous = qInstallMessageHandler(&MessageRecorder::Handler);
}

MessageRecorder::~MessageRecorder() {
  // A refused recorder owns neither the handler nor the globals, so it must leave those of the
  // active one alone.
  if (!installed_) return;
  qInstallMessageHandler(g_previous);
  g_recorder = nullptr;
  g_recorderThread = nullptr;
}

void MessageRecorder::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Lines of other threads are only passed on: the recorder belongs to its thread.
  if (QThread::currentThread() == g_recorderThread.load()) {
    if (MessageRecorder* r = g_recorder.load()) {
      r->messages_.append(message);
      emit r->messagesChanged();
      if (type == QtDebugMsg) return;
    }
  }
  if (g_previous) g_previous(type, context, message);
}

void MessageRecorder::clear() {
  messages_.clear();
  emit messagesChanged();
}

}  // namespace orvqmltest
