/*
 * Builds the conversion matrices between RGB and YUV for four colour spaces and hands them out by
 * pointer. The init step computes each matrix from its two luma weights, as doubles and as 16.16
 * fixed-point values, and publishes it in an atomic slot. GetYuvRgbMatrix reads the slots, so its
 * pointers hold until the term step or another init frees them.
 */
#include "media/yuv_rgb_matrix.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "media/library_init.h"
#include "yuv_matrices.h"

namespace media {

namespace {

// Indexed by YuvColorSpace, so the rows of kSpaces below must keep the order of that enum.
std::atomic<YuvRgbMatrix*> g_matrices[4] = {};

}  // namespace

void impl::InitYuvRgbMatrices() {
  static const struct {
    double kr, kb;
    bool full;
  } kSpaces[4] = {
      {0.299, 0.114, false}, {0.2126, 0.0722, false}, {0.2627, 0.0593, false}, {0.299, 0.114, true}};
  for (int i = 0; i < 4; ++i) {
    // A failed allocation stores null, which GetYuvRgbMatrix then returns.
    YuvRgbMatrix* m = new (std::nothrow) YuvRgbMatrix;
    if (m) m->Init(kSpaces[i].kr, kSpaces[i].kb, kSpaces[i].full);
    delete g_matrices[i].exchange(m);
  }
}

void impl::TermYuvRgbMatrices() {
  for (auto& m : g_matrices) delete m.exchange(nullptr);
}

namespace {

const impl::LibraryInitTerm g_libraryRef;

// Signed determinant of the 2x2 matrix left after dropping row a and column b.
double Cofactor(const double m[3][3], int a, int b) {
  int r[2], c[2];
  for (int i = 0, n = 0; i < 3; ++i)
    if (i != a) r[n++] = i;
  for (int i = 0, n = 0; i < 3; ++i)
    if (i != b) c[n++] = i;
  const double minor = m[r[0]][c[0]] * m[r[1]][c[1]] - m[r[0]][c[1]] * m[r[1]][c[0]];
  return (a + b) % 2 ? -minor : minor;
}

}  // namespace

bool YuvRgbMatrix::Invert3x3(double dst[3][3], const double m[3][3]) {
  const double det = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * m[0][0] -
                     (m[1][0] * m[2][2] - m[1][2] * m[2][0]) * m[0][1] +
                     (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * m[0][2];
  if (det == 0.0 || !std::isfinite(det)) return false;
  double out[3][3];
  // The indices are swapped because the inverse is the transposed cofactor matrix over the
  // determinant. Writing to a local copy lets dst and m be the same array.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out[i][k] = Cofactor(m, k, i) / det;
  std::memcpy(dst, out, sizeof out);
  return true;
}

// Works on a local matrix and assigns it at the end, so a refused call leaves the object
// unchanged.
bool YuvRgbMatrix::Init(double kr, double kb, bool fullRange) {
  YuvRgbMatrix m;
  m.Kr = kr;
  m.Kb = kb;
  m.lumaOffset = fullRange ? 0 : 16;
  m.lumaRange = fullRange ? 255 : 219;
  m.chromaRange = fullRange ? 255 : 224;
  const double kg = (1 - kr) - kb;
  const double e = 1 / (2 * (1 - kb));
  const double f = 1 / (2 * (1 - kr));
  const double forward[3][3] = {{kr, kg, kb}, {-kr * e, -kg * e, 0.5}, {0.5, -kg * f, -kb * f}};
  std::memcpy(m.forward, forward, sizeof forward);
  for (const auto& row : m.forward)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  if (!Invert3x3(m.inverse, m.forward)) return false;
  for (int i = 0; i < 3; ++i) {
    // Scales to the coded range and truncates: 0.299 * 219 * 65536 / 255 is about 16828.9 and is
    // stored as 16828.
    const double scale = (i == 0 ? m.lumaRange : m.chromaRange) * 65536.0 / 255;
    for (int k = 0; k < 3; ++k) m.forwardFixed[i][k] = static_cast<int32_t>(m.forward[i][k] * scale);
  }
  for (int k = 0; k < 3; ++k) {
    // 16711680 is 255 * 65536, so the inverse columns undo the range scaling of luma and chroma.
    const double scale = 16711680.0 / (k == 0 ? m.lumaRange : m.chromaRange);
    for (int i = 0; i < 3; ++i) {
      const double v = m.inverse[i][k] * scale;
      // Written as a negated compare so that NaN is refused too, before the cast to int32_t.
      if (!(std::fabs(v) < 2147483647.0)) return false;
      m.inverseFixed[i][k] = static_cast<int32_t>(v);
    }
  }
  *this = m;
  return true;
}

const YuvRgbMatrix* GetYuvRgbMatrix(YuvColorSpace space) {
  const int i = static_cast<int>(space);
  if (i < 0 || i > 3) return nullptr;
  return g_matrices[i].load();
}

}  // namespace media
