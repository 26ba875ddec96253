/*
 * Keeps the removal requests in order and counts the folder requests, signalling each change.
 */
#include "fake_app_window_area.h"

namespace orvqmltest {

QVariantList FakeAppWindowArea::removedWindows() const {
  QVariantList out;
  // A window destroyed since it was recorded stays as a null entry, so the list's length still
  // counts the requests.
  for (const auto& w : removed_) out.append(QVariant::fromValue(w.data()));
  return out;
}

void FakeAppWindowArea::removeDialerWindow(QObject* window) {
  removed_.append(window);
  emit removedWindowsChanged();
}

void FakeAppWindowArea::openAudioLogsSharedFolder() {
  ++openCalls_;
  emit openAudioLogsSharedFolderCallsChanged();
}

void FakeAppWindowArea::clear() {
  removed_.clear();
  openCalls_ = 0;
  emit removedWindowsChanged();
  emit openAudioLogsSharedFolderCallsChanged();
}

}  // namespace orvqmltest
