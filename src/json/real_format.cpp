// Grisu2 (Loitsch 2010) in its 64-bit form with the cached powers 10^-348 .. 10^340 (step 8).
#include "real_format.h"

#include <cstdint>
#include <cstring>

namespace JSON::detail {

namespace {

struct DiyFp {
  uint64_t f;
  int e;
};

constexpr uint64_t kHiddenBit = 0x0010000000000000ull;
constexpr uint64_t kSignificandMask = 0x000FFFFFFFFFFFFFull;

inline DiyFp Normalize(DiyFp x) {
  // f must not be zero, for which __builtin_clzll is undefined; FormatReal handles 0.0 itself.
  const int shift = __builtin_clzll(x.f);
  return {x.f << shift, x.e - shift};
}

// High 64 bits of the product, rounded by the top bit of the low half.
inline DiyFp Multiply(DiyFp a, DiyFp b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a.f) * b.f;
  uint64_t h = static_cast<uint64_t>(p >> 64);
  const uint64_t l = static_cast<uint64_t>(p);
  // This cannot wrap: the high half of the product is at most 2^64 - 2.
  if (l & (1ull << 63)) ++h;
  return {h, a.e + b.e + 64};
}

// Normalised 64-bit approximations of 10^(-348 + 8 i), rounded to nearest.
constexpr DiyFp kCachedPowers[87] = {
    {0xFA8FD5A0081C0288ULL, -1220}, {0xBAAEE17FA23EBF76ULL, -1193}, {0x8B16FB203055AC76ULL, -1166},
    {0xCF42894A5DCE35EAULL, -1140}, {0x9A6BB0AA55653B2DULL, -1113}, {0xE61ACF033D1A45DFULL, -1087},
    {0xAB70FE17C79AC6CAULL, -1060}, {0xFF77B1FCBEBCDC4FULL, -1034}, {0xBE5691EF416BD60CULL, -1007},
    {0x8DD01FAD907FFC3CULL, -980},  {0xD3515C2831559A83ULL, -954},  {0x9D71AC8FADA6C9B5ULL, -927},
    {0xEA9C227723EE8BCBULL, -901},  {0xAECC49914078536DULL, -874},  {0x823C12795DB6CE57ULL, -847},
    {0xC21094364DFB5637ULL, -821},  {0x9096EA6F3848984FULL, -794},  {0xD77485CB25823AC7ULL, -768},
    {0xA086CFCD97BF97F4ULL, -741},  {0xEF340A98172AACE5ULL, -715},  {0xB23867FB2A35B28EULL, -688},
    {0x84C8D4DFD2C63F3BULL, -661},  {0xC5DD44271AD3CDBAULL, -635},  {0x936B9FCEBB25C996ULL, -608},
    {0xDBAC6C247D62A584ULL, -582},  {0xA3AB66580D5FDAF6ULL, -555},  {0xF3E2F893DEC3F126ULL, -529},
    {0xB5B5ADA8AAFF80B8ULL, -502},  {0x87625F056C7C4A8BULL, -475},  {0xC9BCFF6034C13053ULL, -449},
    {0x964E858C91BA2655ULL, -422},  {0xDFF9772470297EBDULL, -396},  {0xA6DFBD9FB8E5B88FULL, -369},
    {0xF8A95FCF88747D94ULL, -343},  {0xB94470938FA89BCFULL, -316},  {0x8A08F0F8BF0F156BULL, -289},
    {0xCDB02555653131B6ULL, -263},  {0x993FE2C6D07B7FACULL, -236},  {0xE45C10C42A2B3B06ULL, -210},
    {0xAA242499697392D3ULL, -183},  {0xFD87B5F28300CA0EULL, -157},  {0xBCE5086492111AEBULL, -130},
    {0x8CBCCC096F5088CCULL, -103},  {0xD1B71758E219652CULL, -77},   {0x9C40000000000000ULL, -50},
    {0xE8D4A51000000000ULL, -24},   {0xAD78EBC5AC620000ULL, 3},     {0x813F3978F8940984ULL, 30},
    {0xC097CE7BC90715B3ULL, 56},    {0x8F7E32CE7BEA5C70ULL, 83},    {0xD5D238A4ABE98068ULL, 109},
    {0x9F4F2726179A2245ULL, 136},   {0xED63A231D4C4FB27ULL, 162},   {0xB0DE65388CC8ADA8ULL, 189},
    {0x83C7088E1AAB65DBULL, 216},   {0xC45D1DF942711D9AULL, 242},   {0x924D692CA61BE758ULL, 269},
    {0xDA01EE641A708DEAULL, 295},   {0xA26DA3999AEF774AULL, 322},   {0xF209787BB47D6B85ULL, 348},
    {0xB454E4A179DD1877ULL, 375},   {0x865B86925B9BC5C2ULL, 402},   {0xC83553C5C8965D3DULL, 428},
    {0x952AB45CFA97A0B3ULL, 455},   {0xDE469FBD99A05FE3ULL, 481},   {0xA59BC234DB398C25ULL, 508},
    {0xF6C69A72A3989F5CULL, 534},   {0xB7DCBF5354E9BECEULL, 561},   {0x88FCF317F22241E2ULL, 588},
    {0xCC20CE9BD35C78A5ULL, 614},   {0x98165AF37B2153DFULL, 641},   {0xE2A0B5DC971F303AULL, 667},
    {0xA8D9D1535CE3B396ULL, 694},   {0xFB9B7CD9A4A7443CULL, 720},   {0xBB764C4CA7A44410ULL, 747},
    {0x8BAB8EEFB6409C1AULL, 774},   {0xD01FEF10A657842CULL, 800},   {0x9B10A4E5E9913129ULL, 827},
    {0xE7109BFBA19C0C9DULL, 853},   {0xAC2820D9623BF429ULL, 880},   {0x80444B5E7AA7CF85ULL, 907},
    {0xBF21E44003ACDD2DULL, 933},   {0x8E679C2F5E44FF8FULL, 960},   {0xD433179D9C8CB841ULL, 986},
    {0x9E19DB92B4E31BA9ULL, 1013},  {0xEB96BF6EBADF77D9ULL, 1039},  {0xAF87023B9BF0EE6BULL, 1066},
};

// Picks the power of ten that brings the product's binary exponent between -60 and -32, as
// DigitGen needs. For 1.0 the upper bound has e = -63: dk is 347.6, k becomes 348 and index 44.
// That entry is 10^4 with exponent -50, so the product gets -63 - 50 + 64 = -49.
DiyFp CachedPower(int e, int& decimalExponent) {
  const double dk = (-61 - e) * 0.30102999566398114 + 347;
  int k = static_cast<int>(dk);
  // Truncation plus one rounds up only while dk is positive, which holds for the exponents of
  // finite doubles.
  if (dk - k > 0.0) ++k;
  const unsigned index = static_cast<unsigned>((k >> 3) + 1);
  decimalExponent = 348 - static_cast<int>(index) * 8;  // the power is 10^-decimalExponent
  return kCachedPowers[index];
}

constexpr uint32_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Gives 1 for 0. A ten-digit n is stopped by the bound on d, before the table is read past its
// end.
inline int DecimalDigits(uint32_t n) {
  int d = 1;
  while (d < 10 && n >= kPow10[d]) ++d;
  return d;
}

// The digits so far lie rest below the upper bound, and the scaled value lies distance below it.
// Each step lowers the last digit by one while that stays within delta and lands nearer the value.
// With delta 50, rest 3, unit 10 and distance 20, rest goes to 13 and then 23, ending 3 away
// instead of 17.
void Round(char* digits, int len, uint64_t delta, uint64_t rest, uint64_t unit, uint64_t distance) {
  while (rest < distance && delta - rest >= unit &&
         (rest + unit < distance || distance - rest > rest + unit - distance)) {
    --digits[len - 1];
    rest += unit;
  }
}

// Writes the digits of the upper bound mp from the left and stops once the remainder fits in
// delta, so the number is short and still inside the interval. w and mp must share one exponent,
// or distance would be meaningless.
int DigitGen(DiyFp w, DiyFp mp, uint64_t delta, char* digits, int& k) {
  const DiyFp one{1ull << -mp.e, mp.e};
  const uint64_t distance = mp.f - w.f;
  // With mp.e between -60 and -32 the integer part fits in 32 bits, and the fraction stays below
  // 2^60, so p2 * 10 fits in 64.
  uint32_t p1 = static_cast<uint32_t>(mp.f >> -one.e);
  uint64_t p2 = mp.f & (one.f - 1);
  int kappa = DecimalDigits(p1);
  int len = 0;
  while (kappa > 0) {
    // Constant divisors, which the compiler turns into multiplications.
    uint32_t d;
    switch (kappa) {
      case 10:
        d = p1 / 1000000000;
        p1 %= 1000000000;
        break;
      case 9:
        d = p1 / 100000000;
        p1 %= 100000000;
        break;
      case 8:
        d = p1 / 10000000;
        p1 %= 10000000;
        break;
      case 7:
        d = p1 / 1000000;
        p1 %= 1000000;
        break;
      case 6:
        d = p1 / 100000;
        p1 %= 100000;
        break;
      case 5:
        d = p1 / 10000;
        p1 %= 10000;
        break;
      case 4:
        d = p1 / 1000;
        p1 %= 1000;
        break;
      case 3:
        d = p1 / 100;
        p1 %= 100;
        break;
      case 2:
        d = p1 / 10;
        p1 %= 10;
        break;
      default:
        d = p1;
        p1 = 0;
        break;
    }
    if (d || len) digits[len++] = static_cast<char>('0' + d);
    --kappa;
    const uint64_t rest = (static_cast<uint64_t>(p1) << -one.e) + p2;
    if (rest <= delta) {
      // The kappa digits not written go into the exponent. For 1.0, p1 starts as 10000 and k as
      // -4; after the digit 1, rest is 624 against a delta of 935, so k ends at 0.
      k += kappa;
      Round(digits, len, delta, rest, static_cast<uint64_t>(kPow10[kappa]) << -one.e, distance);
      return len;
    }
  }
  for (;;) {
    p2 *= 10;
    delta *= 10;
    const char d = static_cast<char>(p2 >> -one.e);
    if (d || len) digits[len++] = static_cast<char>('0' + d);
    p2 &= one.f - 1;
    --kappa;
    if (p2 < delta) {
      k += kappa;
      const int j = -kappa;
      // distance was not multiplied along with p2 and delta, so it catches up here. Past eight
      // fractional digits scale is 0, and Round leaves the digits as generated.
      const uint64_t scale = j <= 8 ? kPow10[j] : 0;
      Round(digits, len, delta, p2, one.f, distance * scale);
      return len;
    }
  }
}

}  // namespace

int Grisu2Digits(double v, char* digits, int& exponent) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t significand = bits & kSignificandMask;
  // Subnormals (biased 0) have no hidden bit and share the exponent -1074; 1075 is the bias 1023
  // plus 52 fraction bits.
  DiyFp x = biased ? DiyFp{significand + kHiddenBit, biased - 1075} : DiyFp{significand, -1074};

  DiyFp plus = Normalize(DiyFp{(x.f << 1) + 1, x.e - 1});
  // At a power of two the double below is usually half as far away as the one above, so the lower
  // bound moves a quarter unit instead of half.
  DiyFp minus = x.f == kHiddenBit ? DiyFp{(x.f << 2) - 1, x.e - 2} : DiyFp{(x.f << 1) - 1, x.e - 1};
  minus.f <<= minus.e - plus.e;
  minus.e = plus.e;

  int k = 0;
  const DiyFp c = CachedPower(plus.e, k);
  const DiyFp w = Multiply(Normalize(x), c);
  DiyFp wPlus = Multiply(plus, c);
  DiyFp wMinus = Multiply(minus, c);
  // The products are rounded, so both bounds move inwards by one to keep the digits within the
  // interval that reads back as v.
  ++wMinus.f;
  --wPlus.f;
  exponent = k;
  return DigitGen(w, wPlus, wPlus.f - wMinus.f, digits, exponent);
}

size_t FormatReal(double v, char* out) {
  char* p = out;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The sign bit is tested instead of v < 0 so that negative zero gives -0.0.
  if (bits >> 63) {
    *p++ = '-';
    v = -v;
  }
  if (v == 0.0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<size_t>(p + 3 - out);
  }
  char d[20];
  int k = 0;
  const int n = Grisu2Digits(v, d, k);
  const int kk = n + k;  // position of the decimal point
  // 0.000001 has kk = -5 and is the last power of ten written out here; 1e-7 takes the exponent
  // form.
  if (kk == 0 || (kk < 0 && kk >= -5)) {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -kk; ++i) *p++ = '0';
    std::memcpy(p, d, n);
    p += n;
  } else if (kk > 0 && k < 0) {
    std::memcpy(p, d, kk);
    p += kk;
    *p++ = '.';
    std::memcpy(p, d + kk, n - kk);
    p += n - kk;
  } else if (k == 0 || (k > 0 && kk <= 16)) {
    // 1e15 has kk = 16 and is written out, with .0 to keep it apart from an integer; 1e16 has kk =
    // 17 and takes the exponent form.
    std::memcpy(p, d, n);
    p += n;
    for (int i = 0; i < k; ++i) *p++ = '0';
    *p++ = '.';
    *p++ = '0';
  } else {
    *p++ = d[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, n - 1);
      p += n - 1;
    }
    *p++ = 'e';
    int e = kk - 1;
    if (e < 0) {
      *p++ = '-';
      e = -e;
    }
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    // The % 10 drops the hundreds digit already written: 308 gives 3, 0 and 8.
    if (e >= 10) *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
  }
  return static_cast<size_t>(p - out);
}

}  // namespace JSON::detail
