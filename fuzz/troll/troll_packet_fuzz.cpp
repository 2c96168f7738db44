// A packet as a friend's game sends it, received on one of the game's screens: the first byte
// picks the screen and whether the editor is on, the rest is the packet.
#include "engine/memory/fatal_test_hook.h"
#include "engine/render/gl_backend.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "game/core/game.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Minimal mob record that the link callbacks below read and write; a newly spawned mob starts with
// health 1.
struct Mob {
    int type;
    float x, y;
    int health;
};
// Kept across inputs, so mobs spawned by earlier packets can still be there when a later packet
// arrives; it is cleared only once it holds more than 64.
std::vector<Mob> mobs;
int editor = 0;

void installLinks()
{
    trollLinks.heroPosition = [](float* x, float* y) {
        *x = 120;
        *y = 40;
        return 1;
    };
    // Refuses a spawn once 128 mobs exist and returns -1; otherwise it returns the new mob's
    // index, e.g. 0 for the first.
    trollLinks.spawnMob = [](int type, int x, int y, int, float, float, const char*) {
        if (mobs.size() >= 128)
            return -1;
        mobs.push_back({type, float(x), float(y), 1});
        return int(mobs.size()) - 1;
    };
    trollLinks.mobCount = [] { return int(mobs.size()); };
    // Uses at(), so an index the game passes outside the list throws instead of reading past the
    // vector.
    trollLinks.mobAt = [](int i, int* type, float* x, float* y) {
        *type = mobs.at(size_t(i)).type;
        *x = mobs.at(size_t(i)).x;
        *y = mobs.at(size_t(i)).y;
        return 1;
    };
    trollLinks.mobHealth = [](int i) { return mobs.at(size_t(i)).health; };
    trollLinks.setMobHealth = [](int i, int h) { mobs.at(size_t(i)).health = h; };
    // Only the index is checked; the speed is dropped.
    trollLinks.setMobSpeedUp = [](int i, float) { (void)mobs.at(size_t(i)); };
    trollLinks.editorActive = [] { return editor; };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        installThrowingFatalHook();
        setGlBackend(&glBackendRecorder);
        viewport.windowWidth = 512;
        viewport.windowHeight = 384;
        viewport.apply(0, 0, 512, 384);
        viewport.set(0, 0, 512, 384);
        installLinks();
        ready = true;
    }
    // Skips inputs longer than one selector byte plus TROLL_MAX_PACKET, so packets up to the
    // maximum size reach handlePacket.
    if (size < 1 || size > size_t(TROLL_MAX_PACKET) + 1)
        return 0;
    // The low three bits pick the screen (0 to 7) and bit 3 sets the editor flag; e.g. 0x0B gives
    // screen 3 with the editor on.
    game.screen = data[0] & 7;
    editor = (data[0] >> 3) & 1;
    troll.friendCount = 1;
    // The one selected friend has id 1, the same sender id passed to handlePacket.
    troll.friendIds[0] = 1;
    troll.selectedFriend = 0;
    if (mobs.size() > 64)
        mobs.clear();
    // A copy of exactly the packet's bytes, so that any read past them is caught.
    std::vector<unsigned char> packet(data + 1, data + size);
    troll.handlePacket(packet.data(), int(packet.size()), 1);
    t_trollPacket parsed;
    // Parses the same bytes directly and reads the action with both values of the third argument.
    if (parseTrollPacket(packet.data(), int(packet.size()), &parsed)) {
        t_trollAction action;
        readTrollAction(parsed.payload, parsed.length, 1, &action);
        readTrollAction(parsed.payload, parsed.length, 0, &action);
    }
    // Draws whatever the packet queued, through the recording backend.
    drawSpriteBatch(SPRITE_NO_TEXTURE);
    return 0;
}
