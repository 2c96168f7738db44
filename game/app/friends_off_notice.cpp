#include "game/app/friends_off_notice.h"

#include "game/app/friends_off_texts_table.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/ui/title_menu.h"

namespace {

constexpr int ROW_FRIENDS_OFF = 126;

// friends_off_texts.txt: a row for each of the client's reasons, in the order of their kinds, then
// the two ways to get a damaged identity file back.
constexpr int FIRST_REASON_KIND = k_ESteamFriendsOffPortTaken;
constexpr int LAST_REASON_KIND = k_ESteamFriendsOffIdentityLost;
constexpr int REPAIR_FROM_COPY = LAST_REASON_KIND - FIRST_REASON_KIND + 1;
constexpr int REPAIR_FROM_BACKUP = REPAIR_FROM_COPY + 1;
static_assert(sizeof friendsOffTextTable / sizeof friendsOffTextTable[0] == (REPAIR_FROM_BACKUP + 1) * LANGUAGES,
              "friends_off_texts.txt holds five lines for each reason and each way of repair");

const char* const* friendsOffText(int row) { return &friendsOffTextTable[row * LANGUAGES]; }

} // namespace

void noticeFriendsOff(const SteamFriendsOff& off, const char* reason)
{
    // A reason the client gives no parts for: its own words.
    if (off.kind < FIRST_REASON_KIND || off.kind > LAST_REASON_KIND) {
        titleMenu.setNotice(noticeLine({interfaceTextRow(ROW_FRIENDS_OFF)}, {reason}));
        return;
    }
    titleMenu.setNotice(noticeLine({interfaceTextRow(ROW_FRIENDS_OFF), friendsOffText(off.kind - FIRST_REASON_KIND)},
                                   {off.subject, off.detail}));
    // A damaged or missing identity file: how to get it back, on a line of its own.
    if (off.user && off.user[0])
        titleMenu.addNotice(off.copyKept ? noticeLine({friendsOffText(REPAIR_FROM_COPY)}, {off.user})
                                         : noticeLine({friendsOffText(REPAIR_FROM_BACKUP)}, {}));
}
