#pragma once
#include "engine/platform/input.h"

// The 13 player actions: raw keys and pad buttons turned into per-frame flags, with the pad fire
// auto-repeat and the menu direction repeat.

enum t_actionId {
    ACTION_RIGHT = 0,
    ACTION_LEFT,
    ACTION_UP,
    ACTION_DOWN,
    ACTION_JUMP,
    ACTION_FIRE,
    ACTION_FIRE_EXTRA,
    ACTION_ITEMS,
    ACTION_SAVE,
    ACTION_LOAD,
    ACTION_ACCEPT,
    ACTION_BACK,
    ACTION_MENU,
    ACTION_COUNT
};

struct t_actions {
    int firePressed;
    int fireExtraPressed;
    int leftHeld, rightHeld, upHeld, downHeld;
    int jumpHeld;
    int leftPressed, rightPressed, upPressed, downPressed;
    int jumpPressed;
    int itemsPressed;
    int menuPressed;
    int savePressed;
    int loadPressed;
    int acceptPressed;
    int backPressed;
    int menuLeft, menuRight, menuUp, menuDown;
    int keyLeftPressed, keyRightPressed;
};

extern t_actions actions;

// Fills out from the input, the bindings (keys, padButtons, config.loadFromPad) and the two repeat timers
// (seconds), which count down by the frame clock of t_tools.
void mapActions(const t_inputState& in, float& fireRepeat, float& moveRepeat, t_actions& out);
