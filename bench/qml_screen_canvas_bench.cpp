// The emulator's screen canvas: a full 128 x 64 region update through the panel bridge's signal up to
// the swapped frame, beside a bare QML loop that unpacks the same bytes into canvas image data and
// draws it with one drawImage (offscreen, software scene graph); and ten canvases each taking a
// 128 x 8 row before one frame (a panel's screens refreshed together). The wall time includes the
// offscreen window's frame pacing; the CPU time is the work.
#include <benchmark/benchmark.h>

#include <QtCore/QVariantList>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

#include "support/qml_bench_support.h"
#include "uicommon/qml_vq5xx_bridge.h"

namespace {

const char kCanvases[] = R"(import QtQuick
import corvane_common.gui as CrvCommonUi
Grid {
  property var bridge: null
  columns: 5; spacing: 2
  Repeater {
    model: 10
    CrvCommonUi.ScreenCanvas { required property int index; screenId: index; bridgeObj: bridge; deviceObj: bridge }
  }
})";

// The baseline: the same unpacking into image data of a plain Canvas, then one drawImage.
const char kBareLoop[] = R"(import QtQuick
Item {
  width: 128; height: 64
  function update(data) {
    if (!canvas.store) return
    const px = canvas.store.data
    for (let y = 0; y < 64; ++y) {
      const page = (y >> 3) * 128
      const bit = y & 7
      let o = y * 512
      for (let x = 0; x < 128; ++x, o += 4) {
        const lit = ((data[page + x] >> bit) & 1) === 1
        px[o] = lit ? 211 : 0
        px[o + 1] = lit ? 211 : 0
        px[o + 2] = lit ? 211 : 0
      }
    }
    canvas.markDirty(Qt.rect(0, 0, 128, 64))
  }
  Canvas {
    id: canvas
    property var store: null
    anchors.fill: parent
    onPaint: {
      const ctx = getContext("2d")
      if (!store) {
        ctx.fillStyle = "black"
        ctx.fillRect(0, 0, width, height)
        store = ctx.getImageData(0, 0, width, height)
      }
      ctx.drawImage(store, 0, 0, 128, 64, 0, 0, 128, 64)
    }
  }
})";

QVariantList Pattern(int bytes, int seed) {
  QVariantList data;
  data.reserve(bytes);
  for (int i = 0; i < bytes; ++i) data.append((i * 37 + seed) & 0xff);
  return data;
}

struct Scene {
  // Before the engine: it needs the application.
  QGuiApplication& app = bench::OffscreenApp("bench_qml_screen_canvas");
  QQmlEngine engine;
  QQuickWindow window;
  Vq5xx::QmlVq5xxBridge bridge;
  std::unique_ptr<QObject> root;

  bool Start(benchmark::State& state, const char* qml) {
    window.resize(700, 160);
    root = bench::CreateInWindow(state, engine, qml, window);
    if (!root) return false;
    if (QQmlProperty(root.get(), QStringLiteral("bridge")).isValid())
      QQmlProperty::write(root.get(), QStringLiteral("bridge"), QVariant::fromValue<QObject*>(&bridge));
    if (!bench::ShowToFrameSwapped(window)) {
      state.SkipWithError("no first frame");
      return false;
    }
    // Lets every canvas create its store.
    bench::UpdateToFrameSwapped(window, [] {});
    return true;
  }
};

// One frame per iteration, the update alternating between two patterns of `bytes` bytes.
void AlternatingFrames(benchmark::State& state, const char* qml, int bytes,
                       const std::function<void(Scene&, const QVariantList&)>& send) {
  Scene scene;
  if (!scene.Start(state, qml)) return;
  const QVariantList data[2] = {Pattern(bytes, 0), Pattern(bytes, 1)};
  int n = 0;
  for (auto _ : state) {
    const QVariantList& d = data[n++ & 1];
    if (!bench::UpdateToFrameSwapped(scene.window, [&] { send(scene, d); })) {
      state.SkipWithError("no frame");
      break;
    }
  }
}

void BM_CanvasFullRegion(benchmark::State& state) {
  AlternatingFrames(state, kCanvases, 1024, [](Scene& scene, const QVariantList& d) {
    emit scene.bridge.screenRegionUpdated(QString(), 0, 0, 0, 128, 64, d);
  });
}

void BM_BareLoopFullRegion(benchmark::State& state) {
  AlternatingFrames(state, kBareLoop, 1024, [](Scene& scene, const QVariantList& d) {
    QMetaObject::invokeMethod(scene.root.get(), "update", Q_ARG(QVariant, QVariant(d)));
  });
}

void BM_TenCanvasesOneRowEach(benchmark::State& state) {
  AlternatingFrames(state, kCanvases, 128, [](Scene& scene, const QVariantList& d) {
    for (int screen = 0; screen < 10; ++screen)
      emit scene.bridge.screenRegionUpdated(QString(), screen, 0, 8 * (screen % 8), 128, 8, d);
  });
}

BENCHMARK(BM_CanvasFullRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoopFullRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenCanvasesOneRowEach)->Unit(benchmark::kMicrosecond);

}  // namespace
