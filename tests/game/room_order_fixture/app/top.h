#pragma once
// A header of the top room, included from below by core/upward.h.
