// Text on screen compared wherever its line breaks fall: a break stands for one space or for
// nothing, and for nothing else.
#include "tests/support/wrapped_text.h"

#include <gtest/gtest.h>

namespace {

// The notice has three '\r' breaks: two stand where spaces were (after RUN and after USER), and
// one splits TEST inside a word. Each case checks all four matchers against it.
TEST(WrappedText, ABreakStandsForASpaceOrForNothing)
{
    const std::string notice = "FRIENDS ARE OFF: DAMAGED PROFILE /HOME/A/SRC/LUMA-BROOK/BUILD/TE\r"
                               "ST-SCRATCH/1/STEAM/USERS/PLAYER/PROFILE (NO ACCOUNT ID): RUN\r"
                               "STEAMCTL USER\rREPAIR PLAYER";
    // The expected results of shows, showsFirst, showsLast and showsExactly, in that order.
    struct Case {
        const char* words;
        bool shown, first, last, exactly;
    } cases[] = {
        {"STEAMCTL USER REPAIR", true, false, false, false},
        {"RUN STEAMCTL", true, false, false, false},
        {"/BUILD/TEST-SCRATCH/1/", true, false, false, false},  // broken inside a word
        {"FRIENDS ARE OFF: DAMAGED PROFILE", true, true, false, false},
        {"REPAIR PLAYER", true, false, true, false},
        {"USER REPAIR PLAYER", true, false, true, false},
        {"FRIENDS ARE OFF: DAMAGED PROFILE /HOME/A/SRC/LUMA-BROOK/BUILD/TEST-SCRATCH/1/STEAM/USERS/PLAYER/PROFILE "
         "(NO ACCOUNT ID): RUN STEAMCTL USER REPAIR PLAYER",
         true, true, true, true},
        {"STEAMCTL USER REPAIRS", false, false, false, false},
        {"STEAMCTL USER  REPAIR", false, false, false, false},  // a break is one space at most
        {"STEAMCTL-USER REPAIR", false, false, false, false},   // and nothing else
        {"ARE OFF", true, false, false, false},
        {"REPAIR", true, false, false, false},
        {"PLAYER ", false, false, false, false},
        {"", true, true, true, false},
    };
    // Empty words match at every start, so shows, showsFirst and showsLast hold for "". showsLast
    // holds because it also tries the very end of shown. Only showsExactly fails, as the notice is
    // not empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(shows(notice, c.words), c.shown);
        EXPECT_EQ(showsFirst(notice, c.words), c.first);
        EXPECT_EQ(showsLast(notice, c.words), c.last);
        EXPECT_EQ(showsExactly(notice, c.words), c.exactly);
    }
}

TEST(WrappedText, LinesJoinedByNewlinesReadTheSame)
{
    EXPECT_TRUE(showsExactly("SETTINGS NOT SAVED\nCHOOSE QUIT AGAIN", "SETTINGS NOT SAVED CHOOSE QUIT AGAIN"));
    EXPECT_TRUE(showsExactly("SETTINGS NOT SAVED", "SETTINGS NOT SAVED"));
    // The trailing break may stand for a space, but then CHOOSE has nothing left to match, so the
    // match fails.
    EXPECT_FALSE(showsExactly("SETTINGS NOT SAVED\n", "SETTINGS NOT SAVED CHOOSE"));
    EXPECT_TRUE(showsExactly("", ""));
    EXPECT_FALSE(showsExactly("", "A"));
    // When shown runs out before the words do, no start gives a match.
    EXPECT_FALSE(shows("AB", "ABC"));
}

} // namespace
