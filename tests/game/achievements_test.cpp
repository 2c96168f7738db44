// Which achievements a run can still earn.
#include "game/actors/achievements.h"
#include "game/core/settings.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each case gives an achievement index, a run's facts and whether achievementFailed must report
// the achievement lost. The facts are state flags, play time, and the two fields the case comments
// call having an item and a custom map. Limits sit between neighbours: index 16 fails at time 1600
// but not at 1599, and index 18 at 270001 but not at 270000. Index 0 never fails, even with all
// flags set.
TEST(Achievements, FailureRules)
{
    struct Case {
        int index;
        t_runFacts run;
        int failed;
    } cases[] = {
        {0, {0xFFF, 999999, 0, 1}, 0},           // no rule
        {1, {RUN_DIED, 0, 1, 0}, 1},
        {1, {RUN_SAVED, 0, 1, 0}, 0},
        {12, {RUN_SAVED, 0, 1, 0}, 1},
        {12, {RUN_KILLED_ENEMY, 0, 1, 0}, 1},
        {12, {RUN_HIT_BY_ENEMY, 0, 1, 0}, 1},
        {12, {RUN_DIED, 0, 1, 0}, 0},
        {13, {RUN_HIT_BY_BOSS_1, 0, 1, 0}, 1},
        {14, {RUN_HIT_BY_BOSS_1, 0, 1, 0}, 0},
        {15, {RUN_HIT_BY_BOSS_3, 0, 1, 0}, 1},
        {16, {0, 1599, 1, 0}, 0},
        {16, {0, 1600, 1, 0}, 1},
        {16, {0, 10, 0, 0}, 1},                  // no item yet
        {16, {0, 10, 1, 1}, 1},                  // custom map
        {16, {RUN_SAVED, 10, 1, 0}, 1},
        {18, {0, 270000, 1, 0}, 0},
        {18, {0, 270001, 1, 0}, 1},
        {19, {RUN_USED_EXTRA, 0, 1, 0}, 1},
        {20, {RUN_HEALED, 0, 1, 0}, 1},
        {20, {RUN_DIED, 0, 1, 0}, 1},
        {20, {RUN_SAVED, 0, 1, 0}, 1},
        {20, {RUN_USED_EXTRA, 0, 1, 0}, 0},
        {21, {RUN_BOSS_1_NOT_ROCKET, 0, 1, 0}, 1},
        {22, {RUN_BOSS_2_NOT_LASER, 0, 1, 0}, 1},
        {23, {RUN_BOSS_3_NOT_MINE, 0, 1, 0}, 1},
        {23, {RUN_BOSS_2_NOT_LASER, 0, 1, 0}, 0},
    };
    // The flags and time are printed so a failing case can be told apart from others at the same
    // index.
    for (const Case& c : cases)
        EXPECT_EQ(achievementFailed(c.index, c.run), c.failed)
            << "index " << c.index << " flags " << c.run.stateFlags << " time " << c.run.playTime;
}

TEST(Achievements, RegistrationOrderNames)
{
    // Registration names are pinned at the first, a middle and the last index used here.
    EXPECT_STREQ(achievementApiNames[0], "LOGRO_HIDDEN_ROOM");
    EXPECT_STREQ(achievementApiNames[11], "LOGRO_GOOGLES");
    EXPECT_STREQ(achievementApiNames[23], "LOGRO_BOSS3_EXTRA");
}

TEST(Achievements, TextsInEveryLanguage)
{
    struct Case {
        int language, index;
        const char* name;
        const char* description;
    } cases[] = {
        {0, 17, "TROLL A FRIEND", "CHANGE A FRIEND'S CHARACTER\\WHILE HE/SHE IS PLAYING"},
        {1, 8, "A TOPE DE VIDA", "TODA LA BARRA DE VIDA\\DESBLOQUEADA"},
        {2, 17, "TROLLEUR D\x92" "AMIS", "CHANGER LE PERSONNAGE D\x92" "UN\\AMI PENDANT SA PARTIE"},
        {2, 5, "TERMIN\xC9", "TERMINER LE JEU."},
        {3, 23, "EXTRA BOSS 3", "DISTRUGGI IL BOSS DELLA\\ZONA 3 CON UNA MINA"},
        {4, 20, "1CC+", nullptr},
    };
    for (const Case& c : cases) {
        // language is a global that the text lookups read, so each case sets it before asking; a
        // null description means only the name is checked.
        language = c.language;
        EXPECT_STREQ(achievementName(c.index), c.name) << c.language << " " << c.index;
        if (c.description) {
            EXPECT_STREQ(achievementDescription(c.index), c.description) << c.language << " " << c.index;
        }
    }
    // Russian: look-alike capitals are Latin bytes, the other letters the font's own slots.
    language = 4;
    EXPECT_STREQ(achievementName(0), "CEKPET");
    EXPECT_STREQ(achievementName(7), "cfObEH");
    // Every description in language 4 must be longer than 5 bytes, across all ACHIEVEMENT_COUNT
    // entries.
    for (int i = 0; i < ACHIEVEMENT_COUNT; i++)
        EXPECT_GT(std::strlen(achievementDescription(i)), 5u) << i;
    language = 0;
    // Index 24, one past the last index checked above, gives an empty name rather than null;
    // language is reset to 0 first for the tests that follow.
    EXPECT_STREQ(achievementName(24), "");
}

} // namespace
