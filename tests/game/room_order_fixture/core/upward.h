#pragma once
// A ground-floor header that reaches up to the top room: the room check must refuse it.

#include "game/app/top.h"
