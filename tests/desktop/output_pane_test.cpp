// The console's Output pane: a profile image's debug output shows in it, and it opens
// itself for the first output; a legacy image's OUT to port 0xE9 never reaches it. The
// About box names the profile.
#include <gtest/gtest.h>

#include <QAction>

#include "host/qt/desktop_commands.h"

#include "desktop_rig.h"
#include "profile/image_kit.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// mov al, 'H'; out 0xE9, al; mov al, 'i'; out 0xE9, al; mov al, 10; out 0xE9, al;
// mov dx, 0xE9; out dx, al; jmp $
const std::string SaysHi("\xB0H\xE6\xE9\xB0i\xE6\xE9\xB0\x0A\xE6\xE9\x66\xBA\xE9\x00\xEE\xEB\xFE", 19);

TEST(OutputPane, ShowsTheDebugOutputOfAProfileImage) {
  DesktopRig rig(TempFile("says_hi.bin", ProfileImage(SaysHi)));
  ASSERT_TRUE(rig.desktop.Start());
  OutputPane& pane = rig.desktop.Output();
  EXPECT_TRUE(DesktopRig::RunUntil([&] { return pane.Text().toPlainText() == QStringLiteral("Hi\n\n"); }))
      << pane.Text().toPlainText().toStdString();
  EXPECT_TRUE(pane.isVisible());
  EXPECT_TRUE(pane.Text().isReadOnly());
  EXPECT_TRUE(rig.desktop.Commands().AboutText().contains(QStringLiteral("Image profile: i386")));
}

TEST(OutputPane, StaysEmptyForALegacyImage) {
  DesktopRig rig(TempFile("legacy_e9.bin", ImageWithCode(std::string("\x66\xBA\xE9\x00\xB0H\xEE\xEB\xFE", 9))));
  ASSERT_TRUE(rig.desktop.Start());
  DesktopRig::RunUntil([&] { return rig.player.cpu.InstrCount > 4; });
  rig.desktop.Output().Refresh();
  EXPECT_TRUE(rig.desktop.Output().Text().toPlainText().isEmpty());
  EXPECT_FALSE(rig.desktop.Output().isVisible());
  EXPECT_TRUE(rig.desktop.Commands().AboutText().contains(QStringLiteral("Image profile: legacy")));
  // View > Output opens it all the same.
  for (QAction* action : rig.console().ViewMenu().actions())
    if (action->text() == QStringLiteral("Output")) action->trigger();
  EXPECT_TRUE(rig.desktop.Output().isVisible());
}

}  // namespace
}  // namespace zavik::test
