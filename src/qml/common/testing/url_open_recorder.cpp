/*
 * Creates the one shared recorder on first use.
 */
#include "url_open_recorder.h"

namespace orvqmltest {

UrlOpenRecorder& UrlOpenRecorder::instance() {
  static UrlOpenRecorder recorder;
  return recorder;
}

}  // namespace orvqmltest
