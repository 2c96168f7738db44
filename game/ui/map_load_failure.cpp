#include "game/core/game.h"

#include "game/core/actions.h"
#include "game/core/interface_texts.h"
#include "game/core/text.h"

namespace {
constexpr int ROW_LOAD_FAILED = 18;
} // namespace

int drawMapLoadFailure(int y)
{
    if (mapLoadFailedTimer <= 0)
        return 0;
    // The text opens with a line break: its words sit on the second line, at y.
    drawBox(8, y - 16, 28, 3, 1);
    drawText(interfaceText(ROW_LOAD_FAILED), 16, y - 8, 0, 0xFFFFFF, 0);
    return 1;
}

int mapLoadFailureHoldsKeys()
{
    if (mapLoadFailedTimer <= 0)
        return 0;
    if (actions.acceptPressed || actions.backPressed)
        mapLoadFailedTimer = 0;
    return 1;
}
