#include "media/gain_db.h"

#include <cmath>

namespace dsp {

float DbToGainF(float db) { return std::pow(10.0f, db * 0.05f); }

double DbToGain(double db) { return std::pow(10.0, db * 0.05); }

float GainToDb(float gain) {
  // The negated test also catches NaN.
  if (!(gain > 0.0f)) return kSilenceDb;
  return 20.0f * std::log10(gain);
}

}  // namespace dsp
