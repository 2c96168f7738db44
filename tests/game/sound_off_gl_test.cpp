// The real window under X with no sound device to be had: the game plays on unheard and its title
// says so, once, in the player's language, as it says a damaged file or friends being off.
#include "engine/audio/audio.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/ui/title_menu.h"
#include "tests/support/windowed_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int ROW_SOUND_OFF = 127;

TEST(SoundOff, TheTitleSaysItOnceInThePlayersLanguage)
{
    // SDL has no such driver: the device falls back to its silent output.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(startWindowedGame(), "");
    ASSERT_NE(vrxAudio.soundOffReason(), nullptr) << "the sound came on all the same";
    EXPECT_EQ(std::string(titleMenu.noticeText()), interfaceTextIn(ROW_SOUND_OFF, 0));

    // The first start's language page: the notice is said in the language chosen.
    language = 2;
    EXPECT_EQ(std::string(titleMenu.noticeText()), interfaceTextIn(ROW_SOUND_OFF, 2));
    EXPECT_NE(std::string(interfaceTextIn(ROW_SOUND_OFF, 2)), interfaceTextIn(ROW_SOUND_OFF, 0));

    // The sound is made again with the window on a switch to full screen: not said again.
    fullScreen = 1;
    recreateWindow = 1;
    mainLoopTurn();
    mainLoopTurn();
    EXPECT_EQ(recreateWindow, 0);
    EXPECT_EQ(std::string(titleMenu.noticeText()), interfaceTextIn(ROW_SOUND_OFF, 2));

    fullScreen = 0;
    language = 0;
    stopWindowedGame();
}

} // namespace
