#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "import/StretchCells.h"

// A walk passes over a stretch's rows by what a scan of its cells tells; the vector forms must
// tell what the scan a byte at a time does.

namespace {

struct TForm {
  const char* Name;
  void (TStretchCells::*Scan)(const char*, std::size_t) noexcept;
};

std::vector<TForm> Forms() {
  std::vector<TForm> Made;
#if defined(ZELK_SSE2)
  Made.push_back({"SSE2", &TStretchCells::ScanSse2});
#endif
#if defined(ZELK_AVX512)
  if (Avx512::Runs()) Made.push_back({"AVX-512", &TStretchCells::ScanAvx512});
#endif
  return Made;
}

}  // namespace

// Random lines of printable ASCII (of every kind, or only of bytes below a comma, so that
// the highest in a cell is below the marks), commas and every kind of break, some with one
// byte that is not printable ASCII, cut at every length up to a stretch and a block more.
TEST(StretchCells, EveryFormTellsWhatTheScanAByteAtATimeTells) {
  const std::vector<std::string> Alphabets = {"a,b,,Wi 0.5\"q~", " !\"#,"};
  const std::string Odd = "\t\x7F\x80\xC3\xA9";
  std::mt19937 Random(3);
  for (int Round = 0; Round < 600; ++Round) {
    const std::size_t Size = Random() % (TTextLines::StretchUnits + 65);
    const std::string& Printable = Alphabets[Round % 2];
    std::string Text;
    while (Text.size() < Size) {
      if (Random() % 100 < 8)
        Text += "\r\n\n\r"[Random() % 4];
      else
        Text += Printable[Random() % Printable.size()];
    }
    if (Round % 3 == 0 && Size > 0) Text[Random() % Size] = Odd[Random() % Odd.size()];
    // A scan by SSE2 may read up to 15 bytes past the stretch.
    const std::string Held = Text + std::string(16, '\x80');
    TStretchCells Each;
    Each.ScanEach(Held.data(), Size);
    for (const TForm& Form : Forms()) {
      SCOPED_TRACE(testing::Message()
                   << Form.Name << ", round " << Round << ", " << Size << " bytes");
      TStretchCells Cells;
      (Cells.*Form.Scan)(Held.data(), Size);
      ASSERT_EQ(Cells.PrintableAscii, Each.PrintableAscii);
      if (!Each.PrintableAscii) continue;
      EXPECT_EQ(Cells.Low, Each.Low);
      EXPECT_EQ(Cells.High, Each.High);
      EXPECT_EQ(Cells.Units, Each.Units);
      EXPECT_EQ(Cells.InCell, Each.InCell);
    }
  }
}
