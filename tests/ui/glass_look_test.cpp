// The glass decisions over every state a system can be in: Windows before
// Vista, Vista and later without themes, with themes but no composition, and
// composited.
#include "ui/model/glass_look.h"

#include <gtest/gtest.h>

#include "page_test_support.h"

namespace qm::ui {
namespace {

const GlassSystem kXp{5, true, false, 96};
const GlassSystem kClassic{6, false, false, 96};
const GlassSystem kBasic{6, true, false, 96};       // themes, no composition
const GlassSystem kComposited{6, true, true, 96};

GlassFrame Band(int top) {
  GlassFrame frame;
  frame.enabled = true;
  frame.top = top;
  return frame;
}

TEST(GlassLook, DecisionsByState) {
  GlassFrame band = Band(40);
  GlassFrame off = band;
  off.enabled = false;
  GlassFrame sheet;
  sheet.enabled = sheet.sheetOfGlass = true;
  const struct {
    const char* what;
    GlassSystem system;
    GlassFrame frame;
    bool inEffect, withoutComposition, hidesCaption, themedFrame, paints, whiteToFace;
    std::optional<std::uint32_t> separator;
  } cases[] = {
      {"before Vista", kXp, band, false, false, true, false, false, true, 0xDFDFDF},
      {"no themes", kClassic, band, false, false, false, false, false, true, 0xDFDFDF},
      {"themes without composition", kBasic, band, false, true, true, true, true, false, 0xD6BFA9},
      {"composited", kComposited, band, true, true, true, false, false, false, 0xD6BFA9},
      {"glass switched off", kComposited, off, false, false, false, false, false, false, 0xD6BFA9},
      {"sheet of glass", kBasic, sheet, false, true, true, false, true, false, std::nullopt},
      {"no band", kBasic, Band(0), false, true, false, false, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GlassInEffect(c.system, c.frame), c.inEffect);
    EXPECT_EQ(GlassInEffectWithoutComposition(c.system, c.frame), c.withoutComposition);
    EXPECT_EQ(HidesCaption(c.system, c.frame), c.hidesCaption);
    EXPECT_EQ(TakesThemedFrame(c.system, c.frame, "bsSingle"), c.themedFrame);
    EXPECT_EQ(PaintsGlassParts(c.system, c.frame), c.paints);
    EXPECT_EQ(WhiteBecomesButtonFace(c.system), c.whiteToFace);
    EXPECT_EQ(SeparatorColor(c.system, c.frame), c.separator);
  }
  EXPECT_FALSE(TakesThemedFrame(kBasic, band, "bsDialog")) << "only a single border changes";
}

TEST(GlassLook, MarginsScaleToTheScreenWithHalvesToEven) {
  GlassFrame frame;
  frame.left = 1;
  frame.top = 40;
  frame.right = 3;
  frame.bottom = 5;
  GlassFrame at120 = ScaledGlassFrame(frame, 120);  // x 1.25
  EXPECT_EQ(at120.top, 50);
  EXPECT_EQ(at120.bottom, 6);  // 6.25
  GlassFrame at144 = ScaledGlassFrame(frame, 144);  // x 1.5
  EXPECT_EQ(at144.left, 2);    // 1.5 -> 2
  EXPECT_EQ(at144.right, 4);   // 4.5 -> 4
  EXPECT_EQ(at144.bottom, 8);  // 7.5 -> 8
  EXPECT_EQ(ScaledGlassFrame(frame, 96).top, 40);
}

TEST(GlassLook, TheGlassPartsDragTheWindow) {
  GlassFrame band = Band(40);
  band.bottom = 10;
  const struct {
    int x, y;
    bool onGlass;
  } points[] = {{5, 5, true}, {5, 39, true}, {5, 40, false}, {100, 189, false}, {100, 190, true}, {399, 100, false}};
  for (const auto& p : points) EXPECT_EQ(OnGlass(band, 400, 200, p.x, p.y), p.onGlass) << p.x << "," << p.y;
  GlassFrame sheet;
  sheet.enabled = sheet.sheetOfGlass = true;
  EXPECT_TRUE(OnGlass(sheet, 400, 200, 200, 100));
  band.enabled = false;
  EXPECT_FALSE(OnGlass(band, 400, 200, 5, 5));
}

TEST(GlassLook, TheFormsGlassFrame) {
  auto page = testing::MakePage("glass.dfm", {{"GlassFrame.Enabled", "True"},
                                              {"GlassFrame.Top", "40"},
                                              {"GlassFrame.SheetOfGlass", "False"},
                                              {"GlassFrame.Bottom", "7"}});
  GlassFrame frame = GlassFrameOf(page->Form());
  EXPECT_TRUE(frame.enabled);
  EXPECT_FALSE(frame.sheetOfGlass);
  EXPECT_EQ(frame.top, 40);
  EXPECT_EQ(frame.bottom, 7);
  EXPECT_EQ(frame.left, 0);
}

}  // namespace
}  // namespace qm::ui
