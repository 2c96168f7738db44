/*
 * Turns the frame's raw key and pad state into the per-frame action flags, through the key and pad
 * binding tables plus a few fixed key cells. The two repeat timers belong to the caller and carry
 * over between frames: one gives the pad fire button an auto-repeat, and the other repeats held
 * directions for menus, first after 0.25 s, then every 0.15 s.
 */
#include "game/core/actions.h"

#include "engine/util/tools.h"
#include "game/core/settings.h"

t_actions actions;

namespace {

struct Reader {
    const t_inputState& in;

    // Bindings come from the settings file: the engine's readers treat anything out of range as
    // not pressed.
    int keyHeld(int action) const { return in.keyHeld(keys[action]) != 0; }
    int keyPressed(int action) const { return in.keyPressed(keys[action]) != 0; }
    int padHeld(int action) const { return in.padButtonHeld(padButtons[action]) != 0; }
    int padPressed(int action) const { return in.padButtonPressed(padButtons[action]) != 0; }
    int held(int action) const { return keyHeld(action) || padHeld(action); }
    int pressed(int action) const { return keyPressed(action) || padPressed(action); }
    int cellHeld(int cell) const { return in.held[cell] != 0; }
    int cellPressed(int cell) const { return in.pressed[cell] != 0; }
};

} // namespace

void mapActions(const t_inputState& in, float& fireRepeat, float& moveRepeat, t_actions& out)
{
    const Reader r{in};
    out = t_actions{};

    out.firePressed = r.pressed(ACTION_FIRE);
    // Holding the pad fire button fires every 0.2 s; the keyboard fire key fires once per press,
    // and while it is held the pad does not add shots of its own.
    if (r.padPressed(ACTION_FIRE))
        fireRepeat = 0.2f;
    if (!r.padHeld(ACTION_FIRE))
        fireRepeat = 0;
    // While the pad timer runs, holding the keyboard fire key stops it and withdraws this frame's
    // shot, even one just pressed on the pad.
    if (fireRepeat != 0 && r.keyHeld(ACTION_FIRE)) {
        fireRepeat = 0;
        out.firePressed = 0;
    }
    // Example: pad fire pressed at time 0 shoots that frame and arms 0.2 s; if the button stays
    // held, the timer runs out near 0.2 s, shoots and rearms, so shots follow every 0.2 s.
    if (fireRepeat != 0 && tools.countDownDt(&fireRepeat)) {
        out.firePressed = 1;
        fireRepeat = 0.2f;
    }

    out.fireExtraPressed = r.pressed(ACTION_FIRE_EXTRA);
    // The arrow key cells count beside the bound keys, so the arrows always steer.
    out.leftHeld = r.cellHeld(KEY_LEFT) || r.held(ACTION_LEFT);
    out.rightHeld = r.cellHeld(KEY_RIGHT) || r.held(ACTION_RIGHT);
    out.upHeld = r.cellHeld(KEY_UP) || r.held(ACTION_UP);
    out.downHeld = r.cellHeld(KEY_DOWN) || r.held(ACTION_DOWN);
    out.jumpHeld = r.held(ACTION_JUMP);
    out.leftPressed = r.cellPressed(KEY_LEFT) || r.pressed(ACTION_LEFT);
    out.rightPressed = r.cellPressed(KEY_RIGHT) || r.pressed(ACTION_RIGHT);
    out.upPressed = r.cellPressed(KEY_UP) || r.pressed(ACTION_UP);
    out.downPressed = r.cellPressed(KEY_DOWN) || r.pressed(ACTION_DOWN);
    out.jumpPressed = r.pressed(ACTION_JUMP);
    out.itemsPressed = r.pressed(ACTION_ITEMS);
    // Menu, accept and back read only the pad binding of their action beside fixed keys; load
    // reads the pad only when config.loadFromPad is set.
    out.menuPressed = r.cellPressed(KEY_ESCAPE) || r.padPressed(ACTION_MENU);
    out.savePressed = r.pressed(ACTION_SAVE);
    out.loadPressed = r.keyPressed(ACTION_LOAD) || (config.loadFromPad && r.padPressed(ACTION_LOAD));
    out.acceptPressed = r.cellPressed(KEY_SPACE) || r.cellPressed(KEY_RETURN) ||
                        r.padPressed(ACTION_ACCEPT);
    out.backPressed = r.cellPressed(KEY_ESCAPE) || r.padPressed(ACTION_BACK);

    out.menuLeft = out.leftPressed;
    out.menuRight = out.rightPressed;
    out.menuUp = out.upPressed;
    out.menuDown = out.downPressed;
    if (out.leftPressed || out.rightPressed || out.upPressed || out.downPressed)
        moveRepeat = 0.25f;
    if (out.leftHeld || out.rightHeld || out.upHeld || out.downHeld) {
        if (tools.countDownDt(&moveRepeat)) {
            moveRepeat = 0.15f;
            out.menuLeft |= out.leftHeld;
            out.menuRight |= out.rightHeld;
            out.menuUp |= out.upHeld;
            out.menuDown |= out.downHeld;
        }
    }

    // Sideways presses from the keyboard only, with no pad.
    out.keyLeftPressed = r.cellPressed(KEY_LEFT) || r.keyPressed(ACTION_LEFT);
    out.keyRightPressed = r.cellPressed(KEY_RIGHT) || r.keyPressed(ACTION_RIGHT);
}
